// Wide (UTF-16) text of the W calls and the narrow text the A calls and the
// host use (UTF-8), converted both ways. Unpaired surrogates and bytes that
// are no UTF-8 become U+FFFD.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace k32 {

std::string narrow(std::u16string_view wide);
// A NUL-terminated wide string; empty for a null pointer.
std::string narrow(const WCHAR* wide);
std::u16string widen(std::string_view text);

// The W form of copy_out: the value and its NUL when `size` (in characters)
// holds both, returning the length; otherwise the size needed, NUL included.
DWORD copy_out_wide(std::u16string_view value, LPWSTR buffer, DWORD size);

}  // namespace k32
