// A simulated PC of one test's own with the persistence service installed
// and booted as `simpc boot` boots one: a kernel host (one that writes down
// what each DSP takes), then the service manager, which starts the service.
// The test process joins the machine, so it can be a client of the service.
// The machine's folder goes with the object; QUENALTO_KEEP_MACHINE=1 keeps it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>
#include <winsvc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "dsp_messages.h"
#include "eventually.h"
#include "machine.h"
#include "process_identity.h"
#include "quen/client_protocol.h"
#include "quen/driver_ioctl.h"
#include "scm/protocol.h"
#include "spawn_words.h"

namespace quenalto_test {

namespace fs = std::filesystem;
using test_support::bin_dir;
using test_support::Environment;

// Starts bin/<program> in its own session, its output appended to `output`.
inline pid_t spawn(const std::string& program, const std::vector<std::string>& args, const Environment& changes,
                   const fs::path& output = "/dev/null") {
  test_support::SpawnWords words(bin_dir() / program, args, changes);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  if (posix_spawn(&pid, words.path(), &actions, &attributes, words.argv(), words.envp()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Waits for a child to end: its exit code, or 128 + the signal.
inline int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

using test_support::eventually;

// One line of a card's DSP trace.
struct DspEntry {
  std::string firmware;          // set for a firmware line
  std::vector<uint32_t> words;   // set for a message line
};

struct PcOptions {
  // The [cardN] sections of machine.ini; empty: the default machine's four cards.
  std::string cards;
  double clock_rate = 10;
  // Extra lines for the [machine] section.
  std::string machine;
  // Boot at once.
  bool boot = true;
  // Boot the kernel host alone, without the service manager and the service.
  bool kernel_only = false;
  // The process whose end kills the machine however it ends; 0: this one.
  pid_t owner = 0;
};

class QuenaltoPc {
 public:
  static constexpr const char* kService = "Quenaltopm";  // the service key; "Quenalto Persistence Manager" is its display name

  explicit QuenaltoPc(const PcOptions& options = {}) {
    char dir[] = "/tmp/quenalto-test.XXXXXX";
    if (!mkdtemp(dir)) {
      error_ = "no temporary folder";
      return;
    }
    dir_ = dir;
    root_ = dir_ / "pc";
    if (wait_for(spawn("simpc", {"create", root_.string()}, outside(), dir_ / "simpc.log")) != 0) {
      error_ = "simpc create failed";
      return;
    }
    std::ifstream in(root_ / "machine.ini");
    std::stringstream given;
    given << in.rdbuf();
    std::string cards = options.cards;
    if (cards.empty()) {
      const std::string text = given.str();
      cards = text.substr(std::min(text.find("[card"), text.size()));
    }
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = " << options.clock_rate << "\n"
                                         << options.machine << "\n[services]\nstart_timeout_ms = 120000\n\n"
                                         << cards;
    // The machine's clock starts with its first process: forget the one of `simpc create`.
    std::error_code ignored;
    fs::remove(root_ / "run" / "objects", ignored);
    fs::remove_all(root_ / "run" / "mappings", ignored);
    kernel_only_ = options.kernel_only;
    owner_ = options.owner > 0 ? options.owner : ::getpid();
    if (options.boot) boot();
  }

  ~QuenaltoPc() {
    if (device_ != INVALID_HANDLE_VALUE) CloseHandle(device_);
    shutdown();
    machine::set_root({});
    std::error_code ignored;
    if (!dir_.empty() && !std::getenv("QUENALTO_KEEP_MACHINE")) fs::remove_all(dir_, ignored);
  }
  QuenaltoPc(const QuenaltoPc&) = delete;
  QuenaltoPc& operator=(const QuenaltoPc&) = delete;

  const std::string& error() const { return error_; }
  const fs::path& root() const { return root_; }

  // Starts the kernel host and the service manager, which starts the
  // service; returns once the auto-start services are up. The test process
  // then belongs to the machine.
  bool boot() {
    fs::create_directories(root_ / "run");
    // First of all, as `simpc boot --owner` does: a test stopped for its
    // time (or killed) takes its machine with it.
    if (watch_pid_ <= 0) {
      watch_pid_ = spawn("simpc",
                         {"--root", root_.string(), "end-with", std::to_string(owner_),
                          std::to_string(k32::process_start_time(owner_))},
                         inside(true), root_ / "log" / "owner-console.log");
      if (watch_pid_ <= 0) {
        error_ = "the owner's watch did not start";
        return false;
      }
    }
    kernel_ = start("quenalto_test_kernel", "kernel");
    if (!kernel_ || !eventually([&] { return fs::exists(root_ / "run" / "kernel.sock"); })) {
      error_ = "the kernel host did not come up: " + log("kernel");
      return false;
    }
    if (kernel_only_) {
      machine::set_root(root_);
      booted_ = true;
      return true;
    }
    manager_ = start("services", "services");
    if (!manager_ || !eventually([&] {
          int fd = scm::connect_to(root_ / "run" / scm::kSocketName);
          if (fd >= 0) ::close(fd);
          return fd >= 0;
        })) {
      error_ = "the service manager did not come up";
      return false;
    }
    std::optional<scm::Fields> reply = manager_request({"boot-wait"}, 600000);
    if (!reply || reply->empty() || (*reply)[0] != "ok") {
      error_ = "the services did not start: " + log("services");
      return false;
    }
    machine::set_root(root_);
    booted_ = true;
    return true;
  }

  void shutdown() {
    if (!booted_ && !kernel_ && watch_pid_ <= 0) return;
    wait_for(spawn("simpc", {"--root", root_.string(), "shutdown"}, outside(), dir_ / "simpc.log"));
    for (pid_t* p : {&manager_pid_, &kernel_pid_, &watch_pid_})
      if (*p > 0) {
        wait_for(*p);
        *p = 0;
      }
    booted_ = false;
    kernel_ = manager_ = false;
  }

  // The service's state through the service manager, and its control.
  std::optional<SERVICE_STATUS> query() { return status_of(manager_request({"query", kService})); }
  std::optional<SERVICE_STATUS> stop_service() {
    return status_of(manager_request({"control", kService, std::to_string(SERVICE_CONTROL_STOP)}));
  }
  std::optional<SERVICE_STATUS> wait_service(DWORD state) {
    return status_of(manager_request({"wait", kService, std::to_string(state), "120000"}, 130000));
  }
  std::optional<SERVICE_STATUS> start_service() { return status_of(manager_request({"start", kService}, 130000)); }
  bool service_running() {
    auto s = query();
    return s && s->dwCurrentState == SERVICE_RUNNING;
  }

  // The machine's clock, stopped so that only steps move it, or running again.
  void stop_clock(bool stop) { k32::clock::set_manual(stop); }

  // With the clock stopped: moves it on a millisecond at a time until the
  // service has run one tick more. A ring request for no card shows it: a
  // tick answers it (refused) and then looks at every card. So a test counts
  // the service's ticks, however slowly the machine runs them; a tick that
  // comes late skips the periods that went by, never the count. False when
  // no tick answered in far more steps than one tick needs.
  bool service_tick() {
    constexpr uint32_t kNoCard = 99;
    constexpr int kMostSteps = 5000;  // half of the driver's own wait for the service
    if (device_ == INVALID_HANDLE_VALUE)
      device_ = CreateFileA(quen::DRIVER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (device_ == INVALID_HANDLE_VALUE) return false;
    auto answered = std::async(std::launch::async, [device = device_] {
      uint32_t in[3] = {kNoCard, 0, 0}, out = 0;
      DWORD got = 0;
      return DeviceIoControl(device, quen::IOCTL_RING_REQUEST_7, in, sizeof in, &out, sizeof out, &got, nullptr) != 0;
    });
    // Without an answer the driver gives up after its own wait, in steps too.
    // Each step is a period of its own, in which the service runs one tick.
    int steps = 0;
    do {
      k32::clock::advance_us(1000);
      ++steps;
    } while (answered.wait_for(std::chrono::microseconds(200)) != std::future_status::ready);
    return answered.get() && steps <= kMostSteps;
  }

  // Makes (or removes) the stall file that stops a card's MIBs.
  void stall(unsigned slot, bool on) {
    const fs::path file = root_ / "run" / ("stall-slot" + std::to_string(slot));
    if (on) std::ofstream{file};
    else fs::remove(file);
  }

  std::string log(const std::string& channel) const {
    std::ifstream in(root_ / "log" / (channel + ".log"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // How often `text` occurs in a log.
  size_t count_in_log(const std::string& channel, const std::string& text) const {
    const std::string all = log(channel);
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }

  // What the DSP of the card in `slot` took so far.
  std::vector<DspEntry> dsp(unsigned slot) const {
    std::vector<DspEntry> entries;
    std::ifstream in(root_ / "log" / ("dsp-slot" + std::to_string(slot) + ".log"));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string kind;
      words >> kind;
      DspEntry e;
      if (kind == "firmware") {
        words >> e.firmware;
      } else if (kind == "message") {
        uint64_t time = 0;
        words >> time >> std::hex;
        for (uint32_t w; words >> w;) e.words.push_back(w);
        if (e.words.empty()) continue;
      } else {
        continue;
      }
      entries.push_back(std::move(e));
    }
    return entries;
  }
  // The messages since the last firmware line.
  std::vector<std::vector<uint32_t>> messages_since_start(unsigned slot) const {
    std::vector<std::vector<uint32_t>> messages;
    for (const DspEntry& e : dsp(slot)) {
      if (!e.firmware.empty()) messages.clear();
      else messages.push_back(e.words);
    }
    return messages;
  }

  // The environment of a process started from outside the machine, and of one inside it.
  static Environment outside() { return {{"SIMPC_ROOT", std::nullopt}, {"SIMPC_ACCOUNT", std::nullopt}}; }
  Environment inside(bool system) const {
    return {{"SIMPC_ROOT", root_.string()}, {"SIMPC_ACCOUNT", system ? std::optional<std::string>("SYSTEM") : std::nullopt}};
  }

 private:
  bool start(const std::string& program, const std::string& name) {
    pid_t pid = spawn(program, {}, inside(true), root_ / "log" / (name + "-console.log"));
    if (pid <= 0) return false;
    std::ofstream(root_ / "run" / (name + ".pid")) << pid << ' ' << k32::process_start_time(pid) << '\n';
    (name == "kernel" ? kernel_pid_ : manager_pid_) = pid;
    return true;
  }

  std::optional<scm::Fields> manager_request(const scm::Fields& request, int timeout_ms = 60000) {
    int fd = scm::connect_to(root_ / "run" / scm::kSocketName);
    if (fd < 0) return std::nullopt;
    scm::set_receive_timeout(fd, timeout_ms);
    std::optional<scm::Fields> reply;
    if (scm::send_packet(fd, request)) reply = scm::recv_packet(fd);
    ::close(fd);
    return reply;
  }
  static std::optional<SERVICE_STATUS> status_of(const std::optional<scm::Fields>& reply) {
    SERVICE_STATUS s{};
    if (!reply || reply->size() < 8 || (*reply)[0] != "ok" || !scm::parse_status(*reply, 1, &s)) return std::nullopt;
    return s;
  }

  fs::path dir_;
  fs::path root_;
  std::string error_;
  bool kernel_ = false, manager_ = false, booted_ = false, kernel_only_ = false;
  pid_t kernel_pid_ = 0, manager_pid_ = 0, watch_pid_ = 0;
  pid_t owner_ = 0;
  HANDLE device_ = INVALID_HANDLE_VALUE;
};

}  // namespace quenalto_test
