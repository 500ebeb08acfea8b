// Keyboard accelerator tables and TranslateAcceleratorA. A table belongs to
// the process that makes it. A key matches an entry when its modifiers are
// exactly the entry's; the command goes to the window as WM_COMMAND with 1 in
// the high word (or WM_SYSCOMMAND when it is a system menu command), after
// the window's menu has been told it is about to be used, as if it opened.
#include <windows.h>
#include <winuser.h>

#include <memory>
#include <mutex>
#include <vector>

#include "handles.h"
#include "menu.h"
#include "resource_lookup.h"
#include "resource_templates.h"
#include "window_tree.h"

namespace {

constexpr uint32_t kHandleBase = 0x30000000u;
constexpr int kMaxEntries = static_cast<int>(user32::res::kMaxAccelerators);

struct Tables {
  std::mutex mutex;
  std::vector<std::unique_ptr<std::vector<ACCEL>>> slots;  // index + 1 is the handle's low part
};

Tables& tables() {
  static Tables* t = new Tables;
  return *t;
}

// The entries of a table (copied out under the lock); false when it is none.
bool entries_of(HACCEL h, std::vector<ACCEL>* out) {
  auto v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
  if ((v & 0xF0000000u) != kHandleBase) return false;
  uint32_t slot = v & 0x0FFFFFFFu;
  Tables& t = tables();
  std::lock_guard g(t.mutex);
  if (slot == 0 || slot > t.slots.size() || !t.slots[slot - 1]) return false;
  *out = *t.slots[slot - 1];
  return true;
}

HACCEL make_table(std::vector<ACCEL> entries) {
  Tables& t = tables();
  std::lock_guard g(t.mutex);
  size_t slot = 0;
  while (slot < t.slots.size() && t.slots[slot]) ++slot;
  if (slot == t.slots.size()) {
    if (t.slots.size() >= 0xFFFF) return k32::fail(ERROR_NOT_ENOUGH_MEMORY, HACCEL(nullptr));
    t.slots.emplace_back();
  }
  t.slots[slot] = std::make_unique<std::vector<ACCEL>>(std::move(entries));
  return reinterpret_cast<HACCEL>(static_cast<uintptr_t>(kHandleBase | (slot + 1)));
}

bool down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The entry a keyboard message stands for, if any.
const ACCEL* match(const std::vector<ACCEL>& table, const MSG& msg) {
  bool virt_message = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  bool char_message = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
  if (!virt_message && !char_message) return nullptr;
  bool alt = (msg.lParam & (1 << 29)) != 0 || down(VK_MENU);
  BYTE mods = (down(VK_SHIFT) ? FSHIFT : 0) | (down(VK_CONTROL) ? FCONTROL : 0) | (alt ? FALT : 0);
  for (const ACCEL& a : table) {
    if (a.fVirt & FVIRTKEY) {
      if (!virt_message || a.key != (msg.wParam & 0xFFFF)) continue;
      if ((a.fVirt & (FSHIFT | FCONTROL | FALT)) != mods) continue;
      return &a;
    }
    // A character entry: the character itself; Alt must agree.
    if (!char_message || a.key != (msg.wParam & 0xFF)) continue;
    if (((a.fVirt & FALT) != 0) != alt) continue;
    return &a;
  }
  return nullptr;
}

// Tells the window its menu is about to be used and says whether the
// command's item (if the menu has one) is enabled.
bool command_enabled(HWND hwnd, HMENU menu, WORD cmd) {
  if (menu == nullptr) return true;
  user32::menus::Place place;
  {
    std::lock_guard g(user32::menus::lock());
    if (!user32::menus::locate(menu, cmd, false, &place)) return true;
  }
  SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  if (place.handle != menu) {
    // The pop-up the item sits in opens as well, at its place in its parent.
    HMENU popup = place.handle;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
      if (GetSubMenu(menu, i) == popup)
        SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, FALSE));
  }
  UINT state = GetMenuState(menu, cmd, MF_BYCOMMAND);
  return state == static_cast<UINT>(-1) || !(state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace

extern "C" {

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel) {
  if (paccel == nullptr || cAccel <= 0 || cAccel > kMaxEntries) return k32::fail(ERROR_INVALID_PARAMETER, HACCEL(nullptr));
  return make_table(std::vector<ACCEL>(paccel, paccel + cAccel));
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) {
  auto v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hAccel));
  if ((v & 0xF0000000u) != kHandleBase) return k32::fail(ERROR_INVALID_ACCEL_HANDLE, FALSE);
  uint32_t slot = v & 0x0FFFFFFFu;
  Tables& t = tables();
  std::lock_guard g(t.mutex);
  if (slot == 0 || slot > t.slots.size() || !t.slots[slot - 1]) return k32::fail(ERROR_INVALID_ACCEL_HANDLE, FALSE);
  t.slots[slot - 1].reset();
  return TRUE;
}

int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
  std::vector<ACCEL> entries;
  if (!entries_of(hAccelSrc, &entries)) return k32::fail(ERROR_INVALID_ACCEL_HANDLE, 0);
  if (lpAccelDst == nullptr) return static_cast<int>(entries.size());
  int n = cAccelEntries < static_cast<int>(entries.size()) ? cAccelEntries : static_cast<int>(entries.size());
  for (int i = 0; i < n; ++i) lpAccelDst[i] = entries[static_cast<size_t>(i)];
  return n < 0 ? 0 : n;
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName) {
  const void* data = nullptr;
  size_t size = 0;
  if (!user32::find_resource_data(hInstance, lpTableName, RT_ACCELERATOR, &data, &size)) return nullptr;
  auto table = user32::res::decode_accelerators(data, size);
  if (!table || table->empty()) return k32::fail(ERROR_RESOURCE_DATA_NOT_FOUND, HACCEL(nullptr));
  std::vector<ACCEL> entries;
  for (const auto& a : *table) entries.push_back(ACCEL{a.virt, a.key, a.cmd});
  return make_table(std::move(entries));
}

int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
  if (lpMsg == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, 0);
  std::vector<ACCEL> entries;
  if (!entries_of(hAccTable, &entries)) return k32::fail(ERROR_INVALID_ACCEL_HANDLE, 0);
  const ACCEL* a = match(entries, *lpMsg);
  if (a == nullptr) return 0;
  user32::tree::Info info;
  if (!user32::tree::info(hWnd, &info) || !info.own_thread) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  WORD cmd = a->cmd;
  // A command of the system menu goes as a system command.
  HMENU system = (info.style & WS_SYSMENU) && !info.child ? GetSystemMenu(hWnd, FALSE) : nullptr;
  if (system && GetMenuState(system, cmd, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
    if (!(info.style & WS_DISABLED)) SendMessageA(hWnd, WM_SYSCOMMAND, cmd, 0);
    return 1;
  }
  if (info.style & WS_DISABLED) return 1;  // taken, but a disabled window gets no command
  HMENU menu = info.child ? nullptr : GetMenu(hWnd);
  bool minimized = (info.style & WS_MINIMIZE) != 0;
  if (!minimized && !command_enabled(hWnd, menu, cmd)) return 1;
  SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return 1;
}

}  // extern "C"
