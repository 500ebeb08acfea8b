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

#include "machine.h"

extern char** environ;

namespace objects_test {

// A fresh machine folder with a machine.ini, made the process's machine.
class TempMachine {
 public:
  explicit TempMachine(const std::string& machine_section = "clock_rate = 1\n") {
    char pattern[] = "/tmp/k32-objects-XXXXXX";
    char* dir = ::mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    root_ = dir;
    std::ofstream(root_ / "machine.ini") << "[machine]\n" << machine_section;
    machine::set_root(root_);
  }
  ~TempMachine() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// A helper program next to the test binary, run in the test's machine
// (SIMPC_ROOT is inherited from machine::set_root).
class Child {
 public:
  explicit Child(const std::vector<std::string>& args, const std::string& program = "kernel32_sync_child") {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / program;
    std::vector<std::string> all{exe.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int r = ::posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ);
    EXPECT_EQ(r, 0) << "cannot start " << exe;
    if (r != 0) pid_ = 0;
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // The exit status (or 128 + signal), after the child ends.
  int wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void kill_hard() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    wait();
  }

 private:
  pid_t pid_ = 0;
};

// Generous bounds for waits that end on real events.
inline constexpr DWORD kLongWait = 30000;

}  // namespace objects_test
