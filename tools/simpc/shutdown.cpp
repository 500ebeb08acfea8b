// simpc shutdown: stops the machine. A stopped clock is set running first;
// then the service manager stops the services in the reverse order of their
// start and exits; then the kernel host stops; then every other process still
// in the machine is ended (SIGTERM, then SIGKILL after a bounded wait), so
// nothing of the machine is left running.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <filesystem>
#include <string>

#include "clock.h"
#include "commands.h"
#include "machine.h"
#include "machine_processes.h"
#include "scm/protocol.h"

namespace simpc {
namespace {

namespace fs = std::filesystem;

// The manager stops each service within its own time-out; this bounds them all.
constexpr int kServicesStopMs = 300000;
constexpr int kManagerExitMs = 10000;
constexpr int kKernelGraceMs = 10000;
constexpr int kStragglerGraceMs = 5000;

// How long the machine's other processes get after SIGTERM: the services' stop time-out.
int straggler_grace_ms() {
  try {
    long long ms = machine::settings().get_int("services", "stop_timeout_ms", kStragglerGraceMs);
    return ms < 0 ? 0 : ms > kStragglerGraceMs ? kStragglerGraceMs : static_cast<int>(ms);
  } catch (const std::exception&) {
    return kStragglerGraceMs;
  }
}

}  // namespace

int cmd_shutdown(const Args& args) {
  if (!args.empty()) throw UsageError("shutdown takes no arguments");
  bool anything = false;
  // The services stop within time-outs of the machine's clock: a stopped one runs again, so it cannot hold them.
  k32::clock::set_manual(false);

  // The service manager stops the services itself, each within its time-out.
  auto manager = running_from_pid_file("services");
  if (int fd = scm::connect_to(machine::run_dir() / scm::kSocketName); fd >= 0) {
    anything = true;
    scm::set_receive_timeout(fd, kServicesStopMs);
    std::optional<scm::Fields> reply;
    if (scm::send_packet(fd, {"shutdown"})) reply = scm::recv_packet(fd);
    ::close(fd);
    if (!reply || reply->empty() || (*reply)[0] != "ok")
      std::fprintf(stderr, "simpc: the service manager did not stop the services; ending them\n");
  }
  if (manager) {
    anything = true;
    if (!wait_for_end(*manager, kManagerExitMs)) end_process(*manager, 1000);
    std::printf("service manager stopped\n");
  }

  if (auto kernel = running_from_pid_file("kernel")) {
    anything = true;
    end_process(*kernel, kKernelGraceMs);
    std::printf("kernel host stopped\n");
  }

  // Everything else started inside the machine gets one grace period in all.
  auto rest = processes_of_machine(machine::root());
  for (const auto& p : rest) signal_process(p, SIGTERM);
  auto grace_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(straggler_grace_ms());
  for (const auto& p : rest) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(grace_end - std::chrono::steady_clock::now());
    if (!wait_for_end(p, static_cast<int>(std::max<int64_t>(0, left.count()))) && signal_process(p, SIGKILL))
      wait_for_end(p, kStragglerGraceMs);
  }
  if (!rest.empty()) std::printf("ended %zu other process(es) of the machine\n", rest.size());
  anything = anything || !rest.empty();

  std::error_code ec;
  fs::remove(pid_file("services"), ec);
  fs::remove(pid_file("kernel"), ec);
  if (!anything) std::printf("the machine is not running\n");
  return 0;
}

}  // namespace simpc
