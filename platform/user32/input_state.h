// What a thread's input holds: its active window and focus, the key state
// its messages have shown it (GetKeyState), the last click for double
// clicks, and its cursor.
#pragma once

#include <windows.h>
#include <winuser.h>

#include <cstdint>

namespace user32::input {

struct ThreadInput {
  uint32_t active = 0;
  uint32_t focus = 0;
  uint8_t keys[256] = {};  // 0x80 down, 0x01 toggled
  // The last button press, for double clicks.
  uint32_t click_hwnd = 0;
  UINT click_button = 0;
  DWORD click_time = 0;
  POINT click_at{0, 0};
  bool alt_alone = false;  // Alt is down and no other key was pressed since (Alt alone opens the menu)
  HCURSOR cursor = nullptr;
  int cursor_count = 0;  // ShowCursor
};

ThreadInput& thread_input();

// Modifier bits kept with each raw event, beside the MK_ flags in its lParam.
inline constexpr LPARAM kRawShift = 1 << 8;
inline constexpr LPARAM kRawControl = 1 << 9;
inline constexpr LPARAM kRawAlt = 1 << 10;
// wParam bits of raw key events.
inline constexpr WPARAM kRawRepeat = 1 << 8;
inline constexpr WPARAM kRawExtended = 1 << 9;

// The generic key (VK_SHIFT) for a left or right one (VK_LSHIFT).
inline int generic_key(int vk) {
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// The keyboard layout (US English): scan codes and characters of keys.
UINT scan_code(UINT vk);
bool is_extended(UINT vk);
// The character a key gives with the shift and control state, 0 for none.
int key_char(UINT vk, bool shift, bool caps, bool control);

// The system cursor a cursor handle stands for (its IDC_ number), 0 otherwise.
uint32_t system_cursor_id(HCURSOR cursor);

}  // namespace user32::input
