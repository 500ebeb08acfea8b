// Reading the window tree for the dialog manager and the controls: the
// children of a window in their order, and the attributes it asks of them.
#pragma once

#include <windows.h>
#include <winuser.h>

#include <cstdint>
#include <string>
#include <vector>

namespace user32::tree {

// What the dialog manager needs of one window, read from the table at once.
struct Info {
  uint32_t handle = 0;
  uint32_t parent = 0;  // child windows: their parent; others: 0
  uint32_t owner = 0;   // top-level windows: their owner
  uint32_t style = 0;
  uint32_t ex_style = 0;
  uint32_t id = 0;
  bool child = false;
  bool own_thread = false;  // the calling thread's window
  std::string class_name;
};

// False for a handle that names no window.
bool info(HWND hwnd, Info* out);
inline bool info(uint32_t hwnd, Info* out) { return info(reinterpret_cast<HWND>(static_cast<uintptr_t>(hwnd)), out); }

// The direct children of `parent`, first made first (the dialog's tab order).
std::vector<uint32_t> children(uint32_t parent);

// `hwnd`'s top-level window (itself when it is one); 0 when there is none.
uint32_t top_level(uint32_t hwnd);

// Whether `hwnd` is a descendant of `ancestor` (not `ancestor` itself).
bool is_descendant(uint32_t hwnd, uint32_t ancestor);

// Whether the window's class is `name` (case-insensitive).
bool has_class(HWND hwnd, const char* name);

// The window's client size (from the table).
SIZE client_size(HWND hwnd);

// Where a child window lies in its parent's client area (a top-level
// window: on the screen).
RECT rect_in_parent(HWND hwnd);

inline HWND hwnd_of(uint32_t h) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(h)); }
inline uint32_t value_of(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

}  // namespace user32::tree

namespace user32 {

// The ranges a window's own scroll bars kept go with the window (scrollbar.cpp).
void forget_scroll_bars(uint32_t hwnd);

}  // namespace user32
