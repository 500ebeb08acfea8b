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

#include "machine.h"

extern char** environ;

namespace user32_test {

// Generous bound for waits that end on real events.
inline constexpr DWORD kLongWait = 30000;

// A fresh machine folder with a machine.ini.
class TempMachine {
 public:
  explicit TempMachine(const std::string& machine_section = "clock_rate = 1\n") {
    char pattern[] = "/tmp/user32-test-XXXXXX";
    char* dir = ::mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    root_ = dir;
    std::ofstream(root_ / "machine.ini") << "[machine]\n" << machine_section;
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

// The machine every test of the binary runs in (the window table of a
// process belongs to one machine).
inline TempMachine& shared_machine() {
  static TempMachine* m = [] {
    auto* t = new TempMachine;
    machine::set_root(t->root());
    return t;
  }();
  return *m;
}

// user32_window_child with `args`, in `root` (the shared machine by default);
// its standard output is read line by line.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args, const std::filesystem::path& root = {}) {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "user32_window_child";
    std::vector<std::string> all{exe.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind(std::string(machine::kRootVariable) + "=", 0) != 0) env_strings.push_back(*e);
    env_strings.push_back(std::string(machine::kRootVariable) + "=" +
                          (root.empty() ? shared_machine().root() : root).string());
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    int r = ::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
    EXPECT_EQ(r, 0) << "cannot start " << exe;
    if (r != 0) pid_ = 0;
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // The next line the child writes ("" once it has closed its output).
  std::string read_line() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1) {
      if (c == '\n') return line;
      line.push_back(c);
    }
    return line;
  }

  // A window handle the child printed as "hwnd=<number>".
  HWND read_hwnd() {
    std::string line = read_line();
    EXPECT_EQ(line.rfind("hwnd=", 0), 0u) << "child said: " << line;
    if (line.rfind("hwnd=", 0) != 0) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoul(line.substr(5), nullptr, 0)));
  }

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
  int out_ = -1;
};

}  // namespace user32_test
