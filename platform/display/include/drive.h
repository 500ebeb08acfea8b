// Driving a window of the machine from outside as a person at the screen
// would: clicks, drags and keys, put into the window's input through the
// same path the screen uses, each waited for until the window's thread has
// dealt with it.
//
// Keys are written as words:
//   NAME          a key pressed and let go: a letter or digit, a punctuation
//                 character, or Enter, Tab, Space, Escape (Esc), Backspace,
//                 Delete, Insert, Home, End, PageUp, PageDown, Left, Right,
//                 Up, Down, F1..F12, Shift, Ctrl, Alt, CapsLock, NumLock,
//                 ScrollLock, Win, Apps, Pause, Num0..Num9, Add, Subtract,
//                 Multiply, Divide, Decimal (any case)
//   MOD+..+NAME   with Shift, Ctrl or Alt held around it (Shift+Tab, Ctrl+A)
//   NAME*N        held down for N key-downs: the first, then N-1 repeats,
//                 and one key-up (Right*5)
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace display {

struct Stroke {
  std::vector<BYTE> modifiers;  // held around the key, pressed in order
  BYTE vk = 0;
  int downs = 1;  // 1 + the repeats
};

// Nullopt with the reason for a word that names no key.
std::optional<Stroke> parse_stroke(std::string_view word, std::string* error = nullptr);
std::optional<std::vector<Stroke>> parse_strokes(const std::vector<std::string>& words, std::string* error = nullptr);
// The strokes that type a text (letters with Shift where they need it).
std::optional<std::vector<Stroke>> text_strokes(std::string_view text, std::string* error = nullptr);

// The top-level window with this whole title, waited for up to `timeout_ms`.
std::optional<HWND> find_window(std::string_view title, DWORD timeout_ms);

struct ClickOptions {
  int button = 1;  // 1 left, 2 right, 3 middle
  bool twice = false;
  bool shift = false;
  bool control = false;
  bool window_coordinates = false;  // the point is relative to the window's corner, not its client area
};

// Each returns false with the reason when the window is gone or does not
// become idle within `timeout_ms`.
bool click(HWND top, POINT at, const ClickOptions& options, DWORD timeout_ms, std::string* error = nullptr);
// A drag goes from the first point of `path` through each of the others in
// turn, in `steps` moves to each, and lets go at the last.
bool drag(HWND top, const std::vector<POINT>& path, int steps, const ClickOptions& options, DWORD timeout_ms,
          std::string* error = nullptr);
inline bool drag(HWND top, POINT from, POINT to, int steps, const ClickOptions& options, DWORD timeout_ms,
                 std::string* error = nullptr) {
  return drag(top, std::vector<POINT>{from, to}, steps, options, timeout_ms, error);
}
bool press(HWND top, const std::vector<Stroke>& strokes, DWORD timeout_ms, std::string* error = nullptr);

}  // namespace display
