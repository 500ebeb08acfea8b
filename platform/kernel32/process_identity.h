// Telling live processes of the machine from dead ones, robust to pid reuse.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace k32 {

// The start time of a process (clock ticks since boot, from /proc), 0 when it is gone.
uint64_t process_start_time(pid_t pid);
// True while the process that had `start_time` under `pid` is still running.
bool process_alive(pid_t pid, uint64_t start_time);

}  // namespace k32
