// The menus of windows: a top-level window's menu bar, its system menu, and
// menus loaded from a module's resources.
#include <windows.h>
#include <winuser.h>

#include <unordered_map>

#include "handles.h"
#include "menu.h"
#include "resource_lookup.h"
#include "resource_templates.h"
#include "state.h"

namespace user32::menus {

HMENU make_menu(bool popup);
std::unordered_map<uint32_t, HMENU>& system_menu_map();
std::unordered_map<uint32_t, HMENU>& window_menu_map();

namespace {

// Whether `hwnd` is a live window of this process; `child` says whether it is a child.
bool own_window(HWND hwnd, bool* child) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr || w->owner_pid != ProcessState::get().pid) return false;
  *child = (w->flags & kWindowChild) != 0;
  return true;
}

HMENU build_system_menu() {
  HMENU m = CreatePopupMenu();
  if (m == nullptr) return nullptr;
  AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  SetMenuDefaultItem(m, SC_CLOSE, FALSE);
  std::lock_guard g(lock());
  if (Menu* menu = find(m)) menu->system = true;
  return m;
}

}  // namespace

// Greys the system menu's entries that do not apply to the window as it is
// now, as the system does before the menu opens.
void update_system_menu(HWND hwnd, HMENU menu) {
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  bool minimized = style & WS_MINIMIZE, maximized = style & WS_MAXIMIZE;
  auto set = [&](UINT cmd, bool enabled) { EnableMenuItem(menu, cmd, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)); };
  set(SC_RESTORE, minimized || maximized);
  set(SC_MOVE, !maximized);
  set(SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized);
  set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized);
  set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized);
}

}  // namespace user32::menus

using namespace user32;
using namespace user32::menus;

extern "C" {

HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
  const void* data = nullptr;
  size_t size = 0;
  if (!find_resource_data(hInstance, lpMenuName, RT_MENU, &data, &size)) return nullptr;
  if (res::template_size(data) == 0 || res::template_size(data) > size)
    return k32::fail(ERROR_RESOURCE_DATA_NOT_FOUND, HMENU(nullptr));
  return LoadMenuIndirectA(data);
}

HMENU WINAPI GetMenu(HWND hWnd) {
  bool child = false;
  if (!own_window(hWnd, &child) || child) return nullptr;
  return window_menu(from_hwnd(hWnd));
}

BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
  bool child = false;
  if (!own_window(hWnd, &child)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (child) return k32::fail(ERROR_CHILD_WINDOW_MENU, FALSE);
  {
    std::lock_guard g(lock());
    if (hMenu != nullptr && find(hMenu) == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, FALSE);
    if (hMenu == nullptr)
      window_menu_map().erase(from_hwnd(hWnd));
    else
      window_menu_map()[from_hwnd(hWnd)] = hMenu;  // the previous menu stays the caller's
  }
  // The client area gives the bar its room (or takes it back).
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hWnd) {
  bool child = false;
  if (!own_window(hWnd, &child)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (!child) RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
  bool child = false;
  if (!own_window(hWnd, &child)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HMENU(nullptr));
  uint32_t key = from_hwnd(hWnd);
  HMENU old = nullptr;
  {
    std::lock_guard g(lock());
    auto& map = system_menu_map();
    auto it = map.find(key);
    if (it != map.end() && find(it->second) == nullptr) map.erase(it), it = map.end();
    if (!bRevert) {
      if (it != map.end()) return it->second;
    } else if (it != map.end()) {
      old = it->second;
      map.erase(it);
    }
  }
  if (bRevert) {
    if (old) DestroyMenu(old);
    return nullptr;
  }
  HMENU m = build_system_menu();
  if (m == nullptr) return nullptr;
  std::lock_guard g(lock());
  system_menu_map()[key] = m;
  return m;
}

}  // extern "C"
