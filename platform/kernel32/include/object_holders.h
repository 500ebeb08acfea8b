// Which processes of the machine hold a kernel object: how a server that
// shares named objects with its clients tells which process it is talking to.
#pragma once

#include <windows.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace k32 {

struct ObjectHolder {
  pid_t pid = 0;
  uint64_t start_time = 0;  // tells the process from a later one with the same pid
};

// The live processes holding the object behind `h` (an event, semaphore,
// mutex or mapping handle of this process, so this process is among them),
// in no particular order. Empty, with ERROR_INVALID_HANDLE, when `h` is not
// such a handle.
std::vector<ObjectHolder> object_holders(HANDLE h);

}  // namespace k32
