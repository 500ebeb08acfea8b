// Icons and cursors inside user32.
#pragma once

#include <windows.h>

#include <cstdint>

namespace user32::icons {

// From a module's resources (shared), or the system's for a null instance.
// `cx` x `cy` picks the image nearest that size (0: the standard size).
HICON load(HINSTANCE instance, LPCSTR name, bool cursor, int cx, int cy);
// From an .ico or .cur file of the machine (not shared).
HICON load_file(const char* windows_path, bool cursor, int cx, int cy);
// The IDC_ number of a system cursor, 0 for any other handle.
uint32_t system_id(HICON cursor);
bool exists(HICON icon);

}  // namespace user32::icons
