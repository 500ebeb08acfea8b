// Test helpers: one machine for the test binary with its clock stopped (time
// moves only when a test advances it), a fake service per test, the library
// detached between tests, and client programs started in other processes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "fake_service.h"
#include "machine.h"
#include "quenthk.h"

extern char** environ;

namespace client_test {

// The machine every test of the binary runs in, removed at exit.
inline const std::filesystem::path& machine_root() {
  struct Machine {
    Machine() {
      char pattern[] = "/tmp/quenthk-test-XXXXXX";
      root = ::mkdtemp(pattern);
      std::ofstream(root / "machine.ini") << "[machine]\nclock_rate = 1\n";
      machine::set_root(root);
      k32::clock::set_manual(true);
    }
    ~Machine() {
      std::error_code ignored;
      std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
  };
  static const Machine machine;
  return machine.root;
}

// Moves the stopped clock on until `done` is ready: how a test lets a
// client's time-outs run out. Bounded by real time.
template <class T>
bool finish_with_clock(std::future<T>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    k32::clock::advance_us(20'000);
  }
  return true;
}

// A fake service answering from this process, and the library detached
// before and after, so each test connects afresh.
class WithService : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_root();
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    service_ = std::make_unique<fake_service::FakeService>();
    ASSERT_TRUE(service_->ready());
  }
  void TearDown() override {
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    service_.reset();
  }
  fake_service::FakeService& service() { return *service_; }
  // Stops the service (its objects live on while the library holds them).
  void stop_service() { service_.reset(); }
  void start_service() {
    service_ = std::make_unique<fake_service::FakeService>();
    ASSERT_TRUE(service_->ready());
  }

 private:
  std::unique_ptr<fake_service::FakeService> service_;
};

// bin/client_kx_child with `args` in the test's machine; its standard output
// is read line by line.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "client_kx_child";
    std::vector<std::string> all{exe.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    int r = ::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
    EXPECT_EQ(r, 0) << "cannot start " << exe;
    if (r != 0) pid_ = 0;
  }
  ~Child() {
    kill_hard();
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line the child writes ("" once its output is closed).
  std::string read_line() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1) {
      if (c == '\n') return line;
      line.push_back(c);
    }
    return line;
  }

  // The exit status, or 128 + the signal.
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

}  // namespace client_test
