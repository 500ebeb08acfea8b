// The processes of a running machine: the ones boot starts (with pid files
// in ROOT/run), and every other process started inside the machine, known by
// the machine root in its environment.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace simpc {

struct MachineProcess {
  pid_t pid = 0;
  uint64_t start_time = 0;  // tells it from a later process with the same pid
};

// ROOT/run/<name>.pid: "pid start-time".
std::filesystem::path pid_file(const std::string& name);
void write_pid_file(const std::string& name, const MachineProcess& p);
// The process a pid file names, while it still runs.
std::optional<MachineProcess> running_from_pid_file(const std::string& name);

// Starts a program of the build as a process of the machine: its own session,
// no input, its output appended to ROOT/log/<log_name>-console.log. It runs
// as the logged-on user; the service manager gives its services their accounts.
MachineProcess start_machine_program(const std::filesystem::path& program, const std::string& log_name,
                                     const std::vector<std::string>& args = {});

bool alive(const MachineProcess& p);
// Sends `sig` to the process, and to no other that has since been given its
// pid; false when it is gone.
bool signal_process(const MachineProcess& p, int sig);
// Waits until the process has ended or `timeout_ms` passed; true when it ended.
bool wait_for_end(const MachineProcess& p, int timeout_ms);
// Ends a process: SIGTERM, and SIGKILL when it is still there after `grace_ms`.
void end_process(const MachineProcess& p, int grace_ms);

// Waits until the socket (of `type`) accepts a connection; throws Failure
// naming `what` when the process ends first or the time runs out.
void wait_until_serving(const MachineProcess& p, const std::filesystem::path& socket, int type,
                        const std::string& what);

// Every running process whose environment places it in the machine at `root`,
// except this process and its ancestors.
std::vector<MachineProcess> processes_of_machine(const std::filesystem::path& root);

// The process named by the words PID and START (its start time, optional:
// empty gives 0); throws UsageError.
MachineProcess owner_from_words(const std::string& pid, const std::string& start);

// Kills every process of the running machine at once (the service manager
// first, so that it starts nothing more), and waits until they are gone.
// For a machine whose owner is gone: nothing is asked to stop.
void kill_machine();

}  // namespace simpc
