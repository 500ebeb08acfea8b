// Telling live processes of the machine from dead ones, robust to pid reuse.
#pragma once

#include <sys/types.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace k32 {

// One process, told from a later one with the same pid.
struct ProcessRef {
  pid_t pid = 0;
  uint64_t start_time = 0;
};
// The process a handle stands for: GetCurrentProcess(), a child's handle from
// CreateProcessA or a handle from OpenProcess; nothing for any other handle.
std::optional<ProcessRef> process_of(HANDLE process);

// The start time of a process (clock ticks since boot, from /proc), 0 when it is gone.
uint64_t process_start_time(pid_t pid);
// The process that started `pid`, while it still runs (a process whose parent
// ended belongs to another parent then); nothing when either is gone.
std::optional<ProcessRef> process_parent(pid_t pid);
// True while the process that had `start_time` under `pid` is still running.
bool process_alive(pid_t pid, uint64_t start_time);
// A file of /proc/PID read whole; nothing when the process is gone, also
// when it ends between the open and the read (which then fails with ESRCH).
std::optional<std::string> read_process_file(pid_t pid, const char* name);
// The value of one variable in another process's environment; nothing when
// the variable is not set or the process is gone (also while it is read).
std::optional<std::string> process_environment_value(pid_t pid, std::string_view name);

}  // namespace k32
