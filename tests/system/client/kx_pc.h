// A simulated PC of one test's own, made and booted by simpc with the
// persistence service, which the test process joins as a client; and client
// programs of that machine driven line by line.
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
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "machine.h"
#include "quenthk.h"
#include "test_processes.h"

namespace kx_system_test {

namespace fs = std::filesystem;

using test_support::eventually;

using test_support::bin_dir;

// Runs bin/simpc with `args` to its end, outside the test's own machine; its exit code.
inline int simpc(const std::vector<std::string>& args, const fs::path& output) {
  return test_support::run_to_end(bin_dir() / "simpc", args, {{machine::kRootVariable, std::nullopt}}, output);
}

// One card, the Vireo Kappa of the default machine: it comes up quickest.
inline const char* const kOneCard =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\ndsp_version = 0x0301\n"
    "external_rate = 44100\ninput1 = tone 3000 -18\n";

class KxPc {
 public:
  static constexpr const char* kService = "Quenaltopm";  // the service key; "Quenalto Persistence Manager" is its display name

  // `cards`: the [cardN] sections; empty: the default machine's four cards.
  // Machine time runs `clock_rate` times as fast as real time. `before_boot`:
  // simpc commands on the machine made before it boots (registry entries).
  explicit KxPc(const std::string& cards = kOneCard, int clock_rate = 2,
                const std::vector<std::vector<std::string>>& before_boot = {}) {
    char dir[] = "/tmp/kx-system-test.XXXXXX";
    if (!mkdtemp(dir)) {
      error_ = "no temporary folder";
      return;
    }
    dir_ = dir;
    root_ = dir_ / "pc";
    if (simpc({"create", root_.string()}, log_file()) != 0) {
      error_ = "simpc create failed";
      return;
    }
    std::ifstream in(root_ / "machine.ini");
    std::stringstream given;
    given << in.rdbuf();
    std::string sections = cards;
    if (sections.empty()) {
      const std::string text = given.str();
      sections = text.substr(std::min(text.find("[card"), text.size()));
    }
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = " << clock_rate
                                         << "\n\n[services]\nstart_timeout_ms = 300000\n\n" << sections;
    for (const auto& command : before_boot)
      if (run_simpc(command) != 0) {
        error_ = "simpc " + command.front() + " failed before the boot";
        return;
      }
    // The machine's clock starts with its first process: forget the one of `simpc create`.
    std::error_code ignored;
    fs::remove(root_ / "run" / "objects", ignored);
    fs::remove_all(root_ / "run" / "mappings", ignored);
    booted_ = true;  // shut down at the end, whatever came up
    if (run_simpc({"boot", "--owner", std::to_string(::getpid())}) != 0) {
      error_ = "simpc boot failed: " + log("services");
      return;
    }
    machine::set_root(root_);
  }

  ~KxPc() {
    shutdown();
    machine::set_root({});
    std::error_code ignored;
    if (!dir_.empty() && !::testing::Test::HasFailure()) fs::remove_all(dir_, ignored);
  }
  KxPc(const KxPc&) = delete;
  KxPc& operator=(const KxPc&) = delete;

  const std::string& error() const { return error_; }
  const fs::path& root() const { return root_; }

  // Leaves the machine as a client and shuts it down (once).
  void shutdown() {
    if (!booted_) return;
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    run_simpc({"shutdown"});
    booted_ = false;
  }

  // simpc on this machine, to its end: its exit code.
  int run_simpc(const std::vector<std::string>& args) {
    std::vector<std::string> all{"--root", root_.string()};
    all.insert(all.end(), args.begin(), args.end());
    return simpc(all, log_file());
  }
  bool stop_service() { return run_simpc({"sc", "stop", kService}) == 0; }
  bool start_service() { return run_simpc({"sc", "start", kService}) == 0; }

  std::string log(const std::string& channel) const {
    std::ifstream in(root_ / "log" / (channel + ".log"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  fs::path log_file() const { return dir_ / "simpc.log"; }

  fs::path dir_;
  fs::path root_;
  std::string error_;
  bool booted_ = false;
};

// bin/client_system_kx_window_child in the test's machine: commands go to
// its standard input, its answers come back a line at a time.
class WindowClient {
 public:
  WindowClient() : child_(bin_dir() / "client_system_kx_window_child", {}, {}, true, true) {
    const std::string first = read_line();
    if (first.rfind("client ", 0) == 0) client_ = std::atoi(first.c_str() + 7);
  }

  // Its client id; 0 when it did not connect.
  int client() const { return client_; }

  // Sends one command and returns the first line of its answer.
  std::string ask(const std::string& command) { return child_.send(command) ? read_line() : ""; }
  std::string read_line() { return child_.read_line(); }
  void kill_hard() { child_.kill_hard(); }

 private:
  test_support::ChildProcess child_;
  int client_ = 0;
};

}  // namespace kx_system_test
