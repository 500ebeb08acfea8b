// A program of the build run beside a test, talked to over its standard
// input and output, one line at a time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service_child.h"
#include "spawn_words.h"

namespace quenphys_test {

using test_support::bin_dir;

using test_support::Environment;

// Where a Child runs as a service of the machine's service manager, with the
// system account, as the machine's services do.
struct AsService {
  std::filesystem::path root;
};

class Child {
 public:
  // Starts bin/<program> as a service of the machine; standard error goes to `error_file`.
  Child(const AsService& machine, const std::string& program, const std::vector<std::string>& args,
        const std::filesystem::path& error_file = "/dev/null")
      : service_(std::make_unique<test_support::ServiceChild>(machine.root, program, args, "LocalSystem",
                                                              std::filesystem::path{}, error_file)) {
    if (!service_->error().empty()) std::fprintf(stderr, "%s\n", service_->error().c_str());
    pid_ = service_->pid();
  }
  // Starts bin/<program>; standard error goes to `error_file` (or is dropped).
  Child(const std::string& program, const std::vector<std::string>& args, const Environment& changes,
        const std::filesystem::path& error_file = "/dev/null") {
    test_support::SpawnWords words(bin_dir() / program, args, changes);

    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (posix_spawn(&pid_, words.path(), &actions, nullptr, words.argv(), words.envp()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
  }
  ~Child() {
    if (service_) return;  // the service child ends itself
    close_input();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  bool write_line(const std::string& line) {
    if (service_) return service_->write_line(line);
    std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      ssize_t n = ::write(in_, p, left);
      if (n <= 0) return false;
      p += n;
      left -= static_cast<size_t>(n);
    }
    return true;
  }

  // The next line, waiting at most `limit`; nothing at end of output or time-out.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    if (service_) return service_->read_line(limit);
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return std::nullopt;
      char chunk[4096];
      ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  void close_input() {
    if (service_) return service_->close_input();
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // Sends `signal` and waits for the end: the exit code, or 128 + the signal.
  int stop(int signal = SIGTERM) {
    if (service_) return service_->stop(signal);
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    return wait();
  }

  int wait() {
    if (service_) return service_->wait();
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Still running (an ended child is not reaped here).
  bool alive() const {
    if (service_) return service_->alive();
    if (pid_ <= 0) return false;
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::unique_ptr<test_support::ServiceChild> service_;
};

// Runs bin/<program> to its end: its exit code.
inline int run(const std::string& program, const std::vector<std::string>& args, const Environment& changes = {}) {
  Child child(program, args, changes);
  if (!child.started()) return -1;
  child.close_input();
  return child.wait();
}

}  // namespace quenphys_test
