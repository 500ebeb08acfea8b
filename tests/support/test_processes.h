// Helpers for tests that run programs in other processes: a temporary
// machine folder, and a child program whose output the test can read line by
// line, ended with the test however the test ends.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spawn_words.h"

namespace test_support {

// A fresh machine folder under /tmp with a machine.ini, removed at the end.
class TempMachine {
 public:
  explicit TempMachine(const std::string& prefix, const std::string& machine_section = "clock_rate = 1\n") {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    char* dir = ::mkdtemp(pattern.data());
    EXPECT_NE(dir, nullptr);
    if (dir != nullptr) root_ = dir;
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

// A program run with `args` in an environment of the test's own with
// `changes` made to it; with `read_output` its standard output comes back
// through read_line(), with `write_input` send() writes its standard input.
class ChildProcess {
 public:
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const Environment& changes = {}, bool read_output = false, bool write_input = false) {
    SpawnWords words(program, args, changes);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int out[2] = {-1, -1}, in[2] = {-1, -1};
    if (read_output) {
      EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    if (write_input) {
      EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
      posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    }
    int r = ::posix_spawn(&pid_, words.path(), &actions, nullptr, words.argv(), words.envp());
    posix_spawn_file_actions_destroy(&actions);
    if (out[1] >= 0) ::close(out[1]);
    if (in[0] >= 0) ::close(in[0]);
    out_ = out[0];
    in_ = in[1];
    EXPECT_EQ(r, 0) << "cannot start " << program;
    if (r != 0) pid_ = 0;
  }
  ~ChildProcess() {
    if (in_ >= 0) ::close(in_);
    kill_hard();
    if (out_ >= 0) ::close(out_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The next line the child writes into `line`; false once it has closed its
  // output without writing more.
  bool next_line(std::string& line) {
    line.clear();
    char c;
    bool any = false;
    while (out_ >= 0 && ::read(out_, &c, 1) == 1) {
      any = true;
      if (c == '\n') break;
      line.push_back(c);
    }
    return any;
  }
  // The same, "" once the child has closed its output.
  std::string read_line() {
    std::string line;
    next_line(line);
    return line;
  }
  // Writes `line` and a line end to the child's input; false when it could not.
  bool send(const std::string& line) {
    // A child that has ended makes the write fail with EPIPE instead of
    // ending the test program with SIGPIPE.
    static const bool pipe_signal_ignored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipe_signal_ignored;
    const std::string text = line + "\n";
    return in_ >= 0 && ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // The exit status (or 128 + the signal), after the child ends.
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
  int in_ = -1;
};

}  // namespace test_support
