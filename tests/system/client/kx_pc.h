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

extern char** environ;

namespace kx_system_test {

namespace fs = std::filesystem;

using test_support::eventually;

inline fs::path bin_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The environment without the test's own machine.
inline std::vector<std::string> outside_environment() {
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind(std::string(machine::kRootVariable) + "=", 0) != 0) entries.push_back(*e);
  return entries;
}

// Runs bin/simpc with `args` to its end; its exit code.
inline int simpc(const std::vector<std::string>& args, const fs::path& output) {
  std::vector<std::string> words{(bin_dir() / "simpc").string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries = outside_environment();
  std::vector<char*> env;
  for (auto& e : entries) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), env.data()) == 0)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One card, the Vireo Kappa of the default machine: it comes up quickest.
inline const char* const kOneCard =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\ndsp_version = 0x0301\n"
    "external_rate = 44100\ninput1 = tone 3000 -18\n";

class KxPc {
 public:
  static constexpr const char* kService = "Quenaltopm";  // the service key; "Quenalto Persistence Manager" is its display name

  // `cards`: the [cardN] sections; empty: the default machine's four cards.
  // Machine time runs twice as fast as real time.
  explicit KxPc(const std::string& cards = kOneCard) {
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
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = 2\n\n[services]\nstart_timeout_ms = 300000\n\n"
                                         << sections;
    // The machine's clock starts with its first process: forget the one of `simpc create`.
    std::error_code ignored;
    fs::remove(root_ / "run" / "objects", ignored);
    fs::remove_all(root_ / "run" / "mappings", ignored);
    booted_ = true;  // shut down at the end, whatever came up
    if (simpc({"--root", root_.string(), "boot", "--owner", std::to_string(::getpid())}, log_file()) != 0) {
      error_ = "simpc boot failed: " + log("services");
      return;
    }
    machine::set_root(root_);
  }

  ~KxPc() {
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    if (booted_) simpc({"--root", root_.string(), "shutdown"}, log_file());
    machine::set_root({});
    std::error_code ignored;
    if (!dir_.empty() && !::testing::Test::HasFailure()) fs::remove_all(dir_, ignored);
  }
  KxPc(const KxPc&) = delete;
  KxPc& operator=(const KxPc&) = delete;

  const std::string& error() const { return error_; }
  const fs::path& root() const { return root_; }

  bool stop_service() { return simpc({"--root", root_.string(), "sc", "stop", kService}, log_file()) == 0; }
  bool start_service() { return simpc({"--root", root_.string(), "sc", "start", kService}, log_file()) == 0; }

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
