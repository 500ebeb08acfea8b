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

#include "test_processes.h"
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
class Child : public test_support::ChildProcess {
 public:
  explicit Child(const std::vector<std::string>& args)
      : ChildProcess(test_support::bin_dir() / "client_kx_child", args, {}, true) {}
};

}  // namespace client_test
