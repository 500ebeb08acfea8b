// Device access from user mode: CreateFileA on "\\.\NAME" hands the name here;
// DeviceIoControl and CloseHandle on the handle cross into the kernel host.
#pragma once

#include <windows.h>

namespace k32 {

// Opens the device whose DOS name is `name` (the part after "\\.\").
// Returns INVALID_HANDLE_VALUE with the last error set when there is none.
HANDLE open_device(const char* name, DWORD desired_access, DWORD share_mode);

}  // namespace k32
