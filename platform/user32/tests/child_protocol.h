// The messages the helper program's window answers, shared with the tests.
#pragma once

#include <winuser.h>

namespace child_protocol {

inline constexpr UINT kEcho = WM_USER + 1;      // returns wParam * 2 + lParam
inline constexpr UINT kDie = WM_USER + 2;       // the process ends while the message is being answered
inline constexpr UINT kSendBack = WM_USER + 3;  // sends kEcho(lParam, 1) to window wParam; returns its answer + 1
inline constexpr UINT kNumbered = WM_USER + 10; // posted by "post": wParam = n, lParam = 0x123456789ABCDEF0 ^ n

}  // namespace child_protocol
