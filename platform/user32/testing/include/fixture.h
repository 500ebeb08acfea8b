// Test helpers: a temporary machine shared by the test process and its
// children, and helper programs started in it with their output read back.
#pragma once

#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared_machine.h"
#include "test_processes.h"
#include "machine.h"

extern char** environ;

namespace user32_test {

// Generous bound for waits that end on real events.
inline constexpr DWORD kLongWait = 30000;

// A fresh machine folder with a machine.ini.
class TempMachine : public test_support::TempMachine {
 public:
  explicit TempMachine(const std::string& machine_section = "clock_rate = 1\n")
      : test_support::TempMachine("user32-test", machine_section) {}
};

// The machine every test of the binary runs in.
inline test_support::TempMachine& shared_machine() { return test_support::shared_machine("user32-test"); }

// user32_window_child with `args`, in `root` (the shared machine by default);
// its standard output is read line by line.
class Child : public test_support::ChildProcess {
 public:
  explicit Child(const std::vector<std::string>& args, const std::filesystem::path& root = {})
      : ChildProcess(test_support::bin_dir() / "user32_window_child", args,
                     {{machine::kRootVariable, (root.empty() ? shared_machine().root() : root).string()}}, true) {}

  // A window handle the child printed as "hwnd=<number>".
  HWND read_hwnd() {
    std::string line = read_line();
    EXPECT_EQ(line.rfind("hwnd=", 0), 0u) << "child said: " << line;
    if (line.rfind("hwnd=", 0) != 0) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoul(line.substr(5), nullptr, 0)));
  }
};

}  // namespace user32_test
