// A machine of one test's own, made by `simpc create` (so the package is
// installed on it), with its kernel host running while the test talks to
// it from this process, which joins the machine.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "machine.h"
#include "eventually.h"
#include "spawn_words.h"
#include "test_processes.h"

namespace setup_test {

namespace fs = std::filesystem;
using test_support::bin_dir;

inline int simpc(const std::vector<std::string>& args) {
  test_support::ChildProcess p(bin_dir() / "simpc", args, {{"SIMPC_ROOT", std::nullopt}, {"SIMPC_ACCOUNT", std::nullopt}});
  return p.wait();
}

class MachineWithCards {
 public:
  MachineWithCards() {
    char dir[] = "/tmp/setup-test.XXXXXX";
    EXPECT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    root_ = dir_ / "pc";
    EXPECT_EQ(simpc({"create", root_.string()}), 0);
    machine::set_root(root_);
  }
  ~MachineWithCards() {
    stop_kernel();
    machine::set_root({});
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  MachineWithCards(const MachineWithCards&) = delete;
  MachineWithCards& operator=(const MachineWithCards&) = delete;

  const fs::path& root() const { return root_; }
  fs::path drive_c() const { return root_ / "drive_c"; }

  // The kernel host, as boot starts it: the cards on its bus, their drivers loaded.
  void start_kernel() {
    kernel_ = std::make_unique<test_support::ChildProcess>(bin_dir() / "ntoskrnl", std::vector<std::string>{},
                                                           test_support::Environment{{"SIMPC_ROOT", root_.string()}});
    ASSERT_TRUE(test_support::eventually([&] { return fs::exists(root_ / "run" / "kernel.sock"); }))
        << "the kernel host did not come up";
  }
  void stop_kernel() {
    if (!kernel_) return;
    ::kill(kernel_->pid(), SIGTERM);
    kernel_->wait();
    kernel_.reset();
  }

  // Replaces a section of machine.ini ([setup faults] and the like); empty text removes it.
  void set_section(const std::string& name, const std::string& body) {
    std::ifstream in(root_ / "machine.ini");
    std::stringstream out;
    std::string line;
    bool skipping = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') skipping = line == "[" + name + "]";
      if (!skipping) out << line << "\n";
    }
    if (!body.empty()) out << "[" << name << "]\n" << body << "\n";
    in.close();
    std::ofstream(root_ / "machine.ini") << out.str();
  }

  bool registry_key_exists(const std::string& path) const {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

 private:
  fs::path dir_;
  fs::path root_;
  std::unique_ptr<test_support::ChildProcess> kernel_;
};

}  // namespace setup_test
