// Text conversions for the narrow forms of the calls.
#pragma once

#include <windows.h>

#include <cstddef>

namespace winmm {

// UTF-16 into at most `size` bytes of UTF-8, terminated, cut between whole characters.
void narrow_copy(const WCHAR* from, size_t from_length, char* to, size_t size);

}  // namespace winmm
