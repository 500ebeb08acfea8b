// simpc boot: starts the machine. Its clock is set running or stopped as
// machine.ini's [machine] clock says, and the renames and deletions left for
// the next boot are carried out first; then the kernel host starts (when it is built)
// and is waited for, then the service manager, which starts the auto-start
// services; once they are up the user logs on (the run-once commands run),
// and boot returns.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "clock.h"
#include "commands.h"
#include "files.h"
#include "machine.h"
#include "machine_processes.h"
#include "process_identity.h"
#include "scm/protocol.h"

namespace simpc {
namespace {

namespace fs = std::filesystem;

// Each auto-start service has its own time-out in the manager; this bounds them all.
constexpr int kBootWaitMs = 600000;

}  // namespace

int cmd_boot(const Args& args) {
  std::optional<pid_t> owner;
  if (args.size() == 2 && args[0] == "--owner") {
    owner = owner_from_words(args[1], "").pid;
  } else if (!args.empty()) {
    throw UsageError("boot takes no arguments but --owner PID");
  }
  if (auto scm = running_from_pid_file("services"))
    throw Failure("the machine is running already (service manager pid " + std::to_string(scm->pid) + ")");
  fs::create_directories(machine::run_dir());
  fs::path bin = build_dir() / "bin";
  fs::path self = fs::read_symlink("/proc/self/exe");
  if (owner) {
    // First of all, so that a boot cut short with its owner is ended too.
    const uint64_t start = k32::process_start_time(*owner);
    if (start == 0) throw Failure("no process " + std::to_string(*owner) + " to own the machine");
    start_machine_program(self, "owner", {"end-with", std::to_string(*owner), std::to_string(start)});
  }
  // Programs of the machine that shut it down (ExitWindowsEx) do it through this tool.
  std::ofstream(machine::run_dir() / "simpc-path") << self.string() << '\n';

  // The clock as machine.ini says the machine starts: running, or stopped for a test to step.
  bool manual = false;
  try {
    manual = k32::clock::configured_manual();
  } catch (const std::runtime_error& e) {
    throw Failure(e.what());
  }
  k32::clock::set_manual(manual);

  size_t renamed = k32::run_pending_renames();
  if (renamed) std::printf("carried out %zu rename(s) left for this boot\n", renamed);

  // The kernel host comes first: services open its devices.
  fs::path kernel = bin / "ntoskrnl";
  if (fs::exists(kernel)) {
    MachineProcess k = start_machine_program(kernel, "kernel");
    write_pid_file("kernel", k);
    wait_until_serving(k, machine::run_dir() / "kernel.sock", SOCK_STREAM, "the kernel host");
    std::printf("kernel host running (pid %d)\n", k.pid);
  }

  fs::path manager = bin / "services";
  if (!fs::exists(manager)) throw Failure("the service manager is not built: " + manager.string());
  MachineProcess m = start_machine_program(manager, "services");
  write_pid_file("services", m);
  fs::path socket = machine::run_dir() / scm::kSocketName;
  wait_until_serving(m, socket, SOCK_SEQPACKET, "the service manager");
  int fd = scm::connect_to(socket);
  if (fd >= 0) scm::set_receive_timeout(fd, kBootWaitMs);
  std::optional<scm::Fields> reply;
  if (fd >= 0 && scm::send_packet(fd, {"boot-wait"})) reply = scm::recv_packet(fd);
  if (fd >= 0) ::close(fd);
  if (!reply || reply->empty() || (*reply)[0] != "ok")
    throw Failure("the service manager did not finish starting the services; see " +
                  (machine::log_dir() / "services.log").string());
  std::printf("service manager running (pid %d); auto-start services are up\n", m.pid);
  log_on();
  return 0;
}

}  // namespace simpc
