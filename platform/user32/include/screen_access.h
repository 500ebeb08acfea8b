// What a screen (the display) and the tools that drive windows from outside
// (simpc screenshot, click, drag, key) use of the window layer: the machine's
// top-level windows, their framebuffers, and input put into a window's
// thread as a mouse and keyboard would. Every call takes the machine-wide
// table's lock inside; none may be called from a window procedure of the
// window it drives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace user32::screen {

struct WindowInfo {
  HWND hwnd = nullptr;
  std::string title;
  RECT window{};         // screen coordinates
  RECT client{};         // screen coordinates
  bool visible = false;  // shown (not hidden), minimized ones included
  bool minimized = false;
  bool topmost = false;
  bool foreground = false;
  DWORD process = 0;
  uint32_t framebuffer = 0;  // serial of its framebuffer file (0: never shown)
};

// The machine's top-level windows (not message-only), topmost first.
std::vector<WindowInfo> windows();
std::optional<WindowInfo> info(HWND hwnd);
// The window whose whole title is `title`: the topmost of those with exactly
// this title, else of those that match without regard to case.
std::optional<WindowInfo> find(std::string_view title);

// Raw input for a top-level window, at screen coordinates. Buttons: 1 left,
// 2 right, 3 middle. `time` is in machine milliseconds; 0 means now. The
// machine's physical key state (GetAsyncKeyState) and the cursor position
// follow at once; the window's thread makes the messages.
bool mouse_move(HWND top, POINT screen, DWORD time = 0);
bool mouse_button(HWND top, POINT screen, int button, bool down, DWORD time = 0);
bool mouse_wheel(HWND top, POINT screen, int delta, DWORD time = 0);
bool key(HWND top, BYTE vk, bool down, bool repeat = false, bool extended = false, DWORD time = 0);
// Asks the window's thread to make it the active, foreground window.
bool activate(HWND top);

// Waits until the window's thread has taken every input event and waits for
// more with nothing left to paint first. False when the time runs out or
// the window is gone.
bool wait_idle(HWND top, DWORD timeout_ms);

// The system cursor to show (an IDC_ number: the arrow until a program sets
// one; 0 when the cursor is hidden).
uint32_t cursor_shape();
POINT cursor_position();
// The machine time in milliseconds, as messages carry it.
DWORD now();

}  // namespace user32::screen
