// The kernel's view of the machine's registry: \Registry\Machine\... names
// over advapi32, with kernel handles for open keys.
#pragma once

#include <windows.h>

#include <string>

#include "internal.h"

namespace ntos::registry {

// A kernel handle for a key the kernel opened itself (ZwClose closes it).
HANDLE insert_key(HKEY key);
NTSTATUS status_of(LONG error);

inline constexpr const char* kServices = "SYSTEM\\CurrentControlSet\\Services";

}  // namespace ntos::registry
