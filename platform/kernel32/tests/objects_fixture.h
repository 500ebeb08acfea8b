// Test helpers for kernel objects across processes: a temporary machine the
// test process and its children share, and child programs started in it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_processes.h"
#include "machine.h"

extern char** environ;

namespace objects_test {

// A fresh machine folder with a machine.ini, made the process's machine.
class TempMachine : public test_support::TempMachine {
 public:
  explicit TempMachine(const std::string& machine_section = "clock_rate = 1\n")
      : test_support::TempMachine("k32-objects", machine_section) {
    machine::set_root(root());
  }
};

// A helper program next to the test binary, run in the test's machine
// (SIMPC_ROOT is inherited from machine::set_root).
class Child : public test_support::ChildProcess {
 public:
  explicit Child(const std::vector<std::string>& args, const std::string& program = "kernel32_sync_child")
      : ChildProcess(test_support::bin_dir() / program, args) {}
};

// Generous bounds for waits that end on real events.
inline constexpr DWORD kLongWait = 30000;

}  // namespace objects_test
