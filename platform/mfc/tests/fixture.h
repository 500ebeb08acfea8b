// Test helpers: one temporary machine for the whole test program (the
// window table and the registry of a process belong to one machine), and a
// clean message queue for each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afxwin.h"
#include "machine.h"
#include "shared_machine.h"
#include "dialog_templates.h"
#include "resource_templates.h"

namespace mfc_test {

// The machine every test of the library runs in.
inline test_support::TempMachine& shared_machine() { return test_support::shared_machine("mfc-test"); }

// Takes every message waiting for this thread, WM_QUIT included.
inline void drain_queue() {
  MSG msg;
  for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message != WM_QUIT) DispatchMessageA(&msg);
  }
}

// The text of a machine log channel.
inline std::string read_log(const char* channel) {
  std::ifstream in(shared_machine().root() / "log" / (std::string(channel) + ".log"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every test of the library runs in the shared machine with an empty queue.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_machine();
    drain_queue();
  }
  void TearDown() override {
    drain_queue();
    AfxUnlockTempMaps();
  }
};

}  // namespace mfc_test

// ---- dialog templates written in code ----

namespace mfc_test {

namespace res = user32::res;
using test_support::item;
using test_support::Template;

}  // namespace mfc_test
