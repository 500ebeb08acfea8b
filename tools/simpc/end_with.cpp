// simpc end-with PID START: waits until the process PID (which started at
// START, as the kernel counts it) has ended, then kills every process of the
// machine. `boot --owner PID` starts it inside the machine, so that a machine
// booted for a program (a test, say) does not outlive it however it ends.
// An orderly shutdown ends it with the machine's other processes.
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "commands.h"
#include "machine_processes.h"
#include "process_identity.h"

namespace simpc {

MachineProcess owner_from_words(const std::string& pid, const std::string& start) {
  MachineProcess p;
  try {
    size_t used = 0;
    p.pid = static_cast<pid_t>(std::stol(pid, &used));
    if (used != pid.size() || p.pid <= 0) throw UsageError("not a process id: " + pid);
    if (!start.empty()) {
      p.start_time = std::stoull(start, &used);
      if (used != start.size()) throw UsageError("not a start time: " + start);
    }
  } catch (const std::logic_error&) {
    throw UsageError("not a process id and start time: " + pid + " " + start);
  }
  return p;
}

int cmd_end_with(const Args& args) {
  if (args.size() != 2) throw UsageError("end-with takes a process id and its start time");
  const MachineProcess owner = owner_from_words(args[0], args[1]);
  // The pidfd holds the process that has the pid now: the owner only if it
  // started when the owner did; otherwise the owner is gone already.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, owner.pid, 0));
  if (fd >= 0 && k32::process_start_time(owner.pid) == owner.start_time) {
    pollfd ended{fd, POLLIN, 0};
    while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
  }
  if (fd >= 0) ::close(fd);
  std::printf("process %d, the machine's owner, has ended: killing the machine's processes\n", owner.pid);
  std::fflush(stdout);
  kill_machine();
  return 0;
}

}  // namespace simpc
