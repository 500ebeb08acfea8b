// Kernel objects by machine-wide identity, for the kernel host: a user process
// passes a handle value in an IOCTL; the host cannot use that value (handles
// belong to one process), so the device-access code sends the object's global
// id along and the host opens its own handle to the same object.
#pragma once

#include <windows.h>

#include <cstdint>

namespace k32 {

// The machine-wide identity of the kernel object (event, semaphore, mutex,
// mapping) behind `h`, a handle of this process; 0 when `h` is not one.
// An id is never reused for another object while the machine runs.
uint64_t object_global_id(HANDLE h);

// A new handle in this process to the object `id` names, while that object
// lives (close it with CloseHandle); nullptr with ERROR_INVALID_HANDLE when
// the object is gone or `id` never named one.
HANDLE open_by_global_id(uint64_t id);

}  // namespace k32
