// Menus inside user32: the process's menu objects, the menus of its windows,
// and what the menu bar, the pop-ups and the keyboard use of them.
#pragma once

#include <windows.h>
#include <winuser.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace user32::menus {

struct Item {
  UINT type = MFT_STRING;  // MFT_ bits
  UINT state = 0;          // MFS_ bits
  UINT id = 0;
  HMENU submenu = nullptr;
  std::string text;
  ULONG_PTR data = 0;
  HBITMAP bitmap = nullptr;  // MFT_BITMAP items
  HBITMAP checked = nullptr, unchecked = nullptr;
  bool is_separator() const { return (type & MFT_SEPARATOR) != 0; }
};

struct Menu {
  bool popup = false;  // made by CreatePopupMenu, or used as a pop-up
  bool system = false; // a window's system menu
  std::vector<Item> items;
};

// Every menu object of the process is reached under this lock.
std::mutex& lock();
Menu* find(HMENU menu);  // lock held; nullptr for a handle that is no menu

// Where an item is: its menu and position (lock held). By command the search
// goes into the pop-ups, depth first, as Windows does.
struct Place {
  Menu* menu = nullptr;
  HMENU handle = nullptr;
  size_t index = 0;
};
bool locate(HMENU menu, UINT item, bool by_position, Place* out);

// A copy of an item's state for the drawing and keyboard code (lock taken inside).
std::vector<Item> items_of(HMENU menu);

// Windows and their menus.
HMENU window_menu(uint32_t hwnd);
// Called as a window is made (a top-level window's menu, or its class's) and
// as it goes (its menu and system menu are destroyed with it).
void window_created(uint32_t hwnd, HMENU menu, const char* class_menu_name, HINSTANCE instance, bool child);
void window_destroyed(uint32_t hwnd);

// The position of the item whose mnemonic (the letter after '&') is `ch`,
// at or after `start`, wrapping; -1 when none.
int find_mnemonic(HMENU menu, char ch, int start);

// The window's system menu if it has been made (null otherwise); takes the lock.
HMENU existing_system_menu(uint32_t hwnd);

// Greys the system menu's entries that do not apply to the window as it is now.
void update_system_menu(HWND hwnd, HMENU menu);

}  // namespace user32::menus
