// A simulated PC of the test's own: a temporary machine root with its
// registry and logs, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "machine.h"

namespace quenalto::test {

class TestMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/service-test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    std::ofstream(root_ / "machine.ini") << "[machine]\n";
    machine::set_root(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string log_text(const char* channel) const {
    std::ifstream in(root_ / "log" / (std::string(channel) + ".log"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path root_;
};

}  // namespace quenalto::test
