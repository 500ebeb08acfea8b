// Windows: creation and destruction, their attributes in the machine-wide
// table, visibility, z-order and the foreground window, and FindWindowA.
#include <windows.h>
#include <winuser.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "handles.h"
#include "machine.h"
#include "menu.h"
#include "state.h"
#include "window_layer.h"
#include "system_classes.h"
#include "window_tree.h"

namespace user32 {
namespace {

// Generations run from 1 to 0x7FFF and then start again at 1, so the highest handle has 0x7FFF in
// its upper half.
constexpr uint32_t kMaxGeneration = 0x7FFF;  // handles stay below 0x80000000
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// Cuts src to size - 1 bytes and always ends dst with a NUL; a null src gives an empty string.
// size must be at least 1, as size - 1 would wrap around at 0.
void copy_text(char* dst, size_t size, const char* src) {
  size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// The window's extra bytes at `index` (not negative) read as a T, replaced
// by `*value` when one is given; ERROR_INVALID_INDEX when they hold no whole T.
template <class T>
T extra_value(WindowRecord& w, int index, const T* value = nullptr) {
  if (static_cast<size_t>(index) + sizeof(T) > w.extra_size) return k32::fail(ERROR_INVALID_INDEX, T(0));
  T old;
  std::memcpy(&old, w.extra + index, sizeof old);
  if (value != nullptr) std::memcpy(w.extra + index, value, sizeof *value);
  return old;
}

// A window attribute's value before it is set to `value`.
template <class Field>
LONG_PTR exchange_field(Field& field, LONG_PTR value) {
  auto old = static_cast<LONG_PTR>(field);
  field = static_cast<Field>(value);
  return old;
}

// A free window slot, lock held; nullptr when the table is full.
WindowRecord* take_slot() {
  Table& t = table();
  // The second pass runs only when the first found nothing, after the sweep has had a chance to
  // free slots of processes that died.
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (uint32_t n = 0; n < kMaxWindows; ++n) {
      // Searching starts behind the slot taken last, so a slot just freed is not reused at once.
      uint32_t i = (t.header.window_hint + n) % kMaxWindows;
      WindowRecord& w = t.windows[i];
      if (w.handle != 0) continue;
      t.header.window_hint = (i + 1) % kMaxWindows;
      // The generation outlives the window in its slot and is saved before the memset clears the
      // record. A stale handle therefore does not match the slot's next window: slot 4 gives
      // 0x00010005 first and 0x00020005 next.
      uint32_t generation = w.generation % kMaxGeneration + 1;
      std::memset(static_cast<void*>(&w), 0, sizeof w);
      w.generation = generation;
      // The lower half is the index plus one, so it is never 0. kMaxWindows has to stay below
      // 0x10000, or the index would run into the generation.
      w.handle = (generation << 16) | (i + 1);
      return &w;
    }
    sweep_dead_processes();
  }
  return nullptr;
}

// Returns handles, not records, because destroy_tree lets go of the lock before using them, and a
// window procedure may destroy some meanwhile. The match is a plain function pointer and cannot
// capture, hence arg. The caller holds the lock.
std::vector<uint32_t> windows_where(bool (*match)(const WindowRecord&, uint32_t), uint32_t arg) {
  std::vector<uint32_t> out;
  for (const WindowRecord& w : table().windows)
    if (w.handle != 0 && match(w, arg)) out.push_back(w.handle);
  return out;
}

// Tears down a window that its caller has already marked kWindowDestroying, on the thread that
// owns it. The lock is taken only for short looks at the table and never held while a window
// procedure runs, so records are looked up again by handle after each call.
void destroy_tree(uint32_t hwnd) {
  ProcessState& ps = ProcessState::get();
  std::vector<uint32_t> owned, children;
  {
    Lock lock;
    // Owned top-level windows go first, through the full DestroyWindow, before this window hears
    // WM_DESTROY.
    owned = windows_where([](const WindowRecord& w, uint32_t h) { return !(w.flags & kWindowChild) && w.owner == h; },
                          hwnd);
  }
  for (uint32_t o : owned) DestroyWindow(to_hwnd(o));
  call_window_proc(hwnd, WM_DESTROY, 0, 0);
  {
    Lock lock;
    // Collected after WM_DESTROY, so children that the handler made or destroyed are accounted
    // for.
    children = windows_where([](const WindowRecord& w, uint32_t h) { return (w.flags & kWindowChild) && w.parent == h; },
                             hwnd);
    for (auto it = children.begin(); it != children.end();) {
      WindowRecord* c = find_window(*it);
      if (c && owned_by_this_thread(*c) && !(c->flags & kWindowDestroying)) {
        // Marked under the same lock that found them: if a handler calls DestroyWindow on one of
        // these children, it returns TRUE at once and no second teardown starts.
        c->flags |= kWindowDestroying;
        ++it;
      } else {
        // A child of another thread (or one already going) is dropped from the table.
        if (c && !owned_by_this_thread(*c)) free_window(*c);
        it = children.erase(it);
      }
    }
  }
  // Direct recursion, because DestroyWindow would see the mark set above and do nothing.
  for (uint32_t c : children) destroy_tree(c);
  call_window_proc(hwnd, WM_NCDESTROY, 0, 0);
  // Comes after the last message, so timers set by the handlers go too. Clearing this thread's
  // list is enough, since SetTimer refuses windows of other threads.
  kill_window_timers(hwnd);
  menus::window_destroyed(hwnd);
  forget_scroll_bars(hwnd);
  bool top_level = false;
  {
    Lock lock;
    // Read while the record still exists; it is freed only after the layer has been told.
    if (WindowRecord* w = find_window(hwnd)) top_level = !(w->flags & kWindowChild);
  }
  layer::window_destroyed(hwnd, top_level);
  {
    Lock lock;
    if (WindowRecord* w = find_window(hwnd)) free_window(*w);
  }
  // The process's own entry has its own mutex, apart from the lock on the machine-wide table.
  std::lock_guard local(ps.mutex);
  ps.windows.erase(hwnd);
}

// A window of any process, with its owner alive; the lock is held.
WindowRecord* live_window(HWND hwnd) {
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr) return nullptr;
  // The check on the owner is skipped for this process, which is plainly running. For a dead owner
  // the sweep may clear the record, so the pointer must not be returned.
  if (w->owner_pid != ProcessState::get().pid && !owner_alive(*w)) {
    sweep_dead_processes();
    return nullptr;
  }
  return w;
}

}  // namespace

// Changes the stored title without sending a message; an unknown handle is ignored.
void set_window_title(uint32_t hwnd, const char* text) {
  Lock lock;
  if (WindowRecord* w = find_window(hwnd)) copy_text(w->title, sizeof w->title, text);
}

int get_window_title(uint32_t hwnd, char* buffer, int size) {
  // Also guards the size - 1 below, which would become a huge count for a size of 0.
  if (buffer == nullptr || size <= 0) return 0;
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  size_t n = strnlen(w->title, sizeof w->title);
  // Leaves room for the NUL: a title of 12 characters in a buffer of 7 gives 6.
  n = std::min(n, static_cast<size_t>(size - 1));
  std::memcpy(buffer, w->title, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

int get_window_title_length(uint32_t hwnd) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  return static_cast<int>(strnlen(w->title, sizeof w->title));
}

}  // namespace user32

using namespace user32;

extern "C" {

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  register_system_classes();
  ProcessState& ps = ProcessState::get();
  WindowClass cls;
  {
    std::lock_guard local(ps.mutex);
    const WindowClass* c = find_class(ps, lpClassName);
    if (c == nullptr) return k32::fail(ERROR_CANNOT_FIND_WND_CLASS, HWND(nullptr));
    cls = *c;
  }
  if (hWndParent == GetDesktopWindow()) hWndParent = nullptr;
  bool message_only = hWndParent == HWND_MESSAGE;
  bool child = (dwStyle & WS_CHILD) && !message_only;
  if (child && hWndParent == nullptr) return k32::fail(ERROR_TLW_WITH_WSCHILD, HWND(nullptr));

  uint32_t handle;
  {
    Lock lock;
    if (my_queue(lock) == nullptr) return nullptr;
    uint32_t parent = 0, owner = 0;
    if (child || (hWndParent != nullptr && !message_only)) {
      WindowRecord* p = find_window(hWndParent);
      if (p == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
      if (child)
        parent = p->handle;
      else if (WindowRecord* top = layer::top_of(*p))
        owner = top->handle;
    }
    WindowRecord* w = take_slot();
    if (w == nullptr) return k32::fail(ERROR_NO_SYSTEM_RESOURCES, HWND(nullptr));
    handle = w->handle;
    w->flags = (child ? kWindowChild : 0) | (message_only ? kWindowMessageOnly : 0);
    w->owner_pid = ps.pid;
    w->owner_start = ps.start;
    w->owner_tid = static_cast<uint32_t>(current_tid());
    w->queue = my_queue_index();
    w->parent = parent;
    w->owner = owner;
    w->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);  // shown once created
    w->ex_style = dwExStyle;
    w->id = child ? reinterpret_cast<uintptr_t>(hMenu) : 0;
    w->instance = reinterpret_cast<uintptr_t>(hInstance);
    w->wndproc = reinterpret_cast<uintptr_t>(cls.info.lpfnWndProc);
    w->z_order = table().header.next_z++;
    w->class_atom = cls.atom;
    bool default_pos = X == CW_USEDEFAULT;
    bool default_size = nWidth == CW_USEDEFAULT;
    int x = default_pos ? 0 : layer::clamp_position(X), y = default_pos ? 0 : layer::clamp_position(Y);
    int cx = default_size ? (child ? 0 : kDefaultWidth) : layer::clamp_side(nWidth);
    int cy = default_size ? (child ? 0 : kDefaultHeight) : layer::clamp_side(nHeight);
    w->window_rect = RECT{x, y, x + cx, y + cy};
    w->client_rect = RECT{0, 0, cx, cy};
    w->extra_size = static_cast<uint32_t>(cls.info.cbWndExtra);
    copy_text(w->class_name, sizeof w->class_name, cls.name.c_str());
    copy_text(w->title, sizeof w->title, lpWindowName);
    layer::place_new_window(*w, X, Y, nWidth, nHeight, cls.info.style);
  }
  {
    std::lock_guard local(ps.mutex);
    ps.windows[handle] = LocalWindow{cls.info.lpfnWndProc, cls.atom, current_tid()};
  }
  menus::window_created(handle, child ? nullptr : hMenu,
                        cls.menu_name.empty() ? (IS_INTRESOURCE(cls.info.lpszMenuName) ? cls.info.lpszMenuName : nullptr)
                                              : cls.menu_name.c_str(),
                        hInstance, child);

  CREATESTRUCTA cs{};
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.x = X;
  cs.y = Y;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  HWND hwnd = to_hwnd(handle);
  if (!child && !message_only && ((dwStyle & WS_THICKFRAME) || !(dwStyle & WS_POPUP))) layer::send_minmax(handle);
  bool created = call_window_proc(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) != 0;
  if (created) layer::first_client(handle);
  if (!created || call_window_proc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  layer::window_created(handle);
  if (dwStyle & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  uint32_t handle = from_hwnd(hWnd);
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (!owned_by_this_thread(*w)) return k32::fail(ERROR_ACCESS_DENIED, FALSE);
    // Lets a handler call DestroyWindow on a window that is already going without starting over.
    if (w->flags & kWindowDestroying) return TRUE;
  }
  layer::window_destroying(handle);
  {
    // The lock was released for the layer call, so everything is checked again before the mark is
    // set.
    Lock lock;
    WindowRecord* w = find_window(handle);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (!owned_by_this_thread(*w)) return k32::fail(ERROR_ACCESS_DENIED, FALSE);
    if (w->flags & kWindowDestroying) return TRUE;
    // Setting the mark and clearing WS_VISIBLE under one lock means FindWindowA skips the window
    // and IsWindowVisible says FALSE before WM_DESTROY arrives.
    w->flags |= kWindowDestroying;
    w->style &= ~static_cast<uint32_t>(WS_VISIBLE);
  }
  destroy_tree(handle);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
  Lock lock;
  // Stays TRUE during the teardown, until destroy_tree frees the record.
  return live_window(hWnd) != nullptr;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  Lock lock;
  WindowRecord* w = live_window(hWnd);
  // The window and each ancestor up to the top level need WS_VISIBLE. A missing parent, or links
  // that never reach a top-level window, give FALSE.
  for (uint32_t steps = 0; w != nullptr && steps < kMaxWindows; ++steps) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->flags & kWindowChild)) return TRUE;
    w = find_window(w->parent);
  }
  return FALSE;
}

HWND WINAPI GetParent(HWND hWnd) {
  Lock lock;
  WindowRecord* w = live_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
  // Parent for a child, owner for a popup. An overlapped window gives null even if it has an
  // owner, and then without setting an error.
  if (w->flags & kWindowChild) return to_hwnd(w->parent);
  if (w->style & WS_POPUP) return to_hwnd(w->owner);
  return nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  Lock lock;
  WindowRecord* w = live_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, DWORD(0));
  if (lpdwProcessId) *lpdwProcessId = static_cast<DWORD>(w->owner_pid);
  return w->owner_tid;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  if (nIndex == GWL_WNDPROC) {
    {
      Lock lock;
      WindowRecord* w = live_window(hWnd);
      if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, LONG(0));
      if (w->owner_pid != ProcessState::get().pid) return static_cast<LONG>(w->wndproc);
    }
    return ProcessState::get().proc_handle(ProcessState::get().proc_of(from_hwnd(hWnd)));
  }
  if (nIndex >= 0) {
    Lock lock;
    WindowRecord* w = live_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, LONG(0));
    return extra_value<LONG>(*w, nIndex);
  }
  return static_cast<LONG>(GetWindowLongPtrA(hWnd, nIndex));
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
  Lock lock;
  WindowRecord* w = live_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR(0));
  if (nIndex >= 0) return extra_value<LONG_PTR>(*w, nIndex);
  switch (nIndex) {
    case GWL_WNDPROC:
      return static_cast<LONG_PTR>(w->wndproc);
    case GWL_HINSTANCE:
      return static_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
      return (w->flags & kWindowChild) ? w->parent : w->owner;
    case GWL_ID:
      return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->ex_style);
    case GWL_USERDATA:
      return static_cast<LONG_PTR>(w->user_data);
    default:
      return k32::fail(ERROR_INVALID_INDEX, LONG_PTR(0));
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  SetLastError(0);  // a previous value of 0 is then told from a failure
  ProcessState& ps = ProcessState::get();
  Lock lock;
  WindowRecord* w = live_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR(0));
  if (nIndex >= 0) return extra_value(*w, nIndex, &dwNewLong);
  switch (nIndex) {
    case GWL_WNDPROC: {
      if (w->owner_pid != ps.pid) return k32::fail(ERROR_ACCESS_DENIED, LONG_PTR(0));
      WNDPROC proc = ps.resolve_proc(dwNewLong);
      if (proc == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, LONG_PTR(0));
      LONG_PTR old = exchange_field(w->wndproc, reinterpret_cast<LONG_PTR>(proc));
      uint32_t handle = w->handle;
      lock.unlock();
      std::lock_guard local(ps.mutex);
      auto it = ps.windows.find(handle);
      if (it != ps.windows.end()) {
        old = reinterpret_cast<LONG_PTR>(it->second.proc);
        it->second.proc = proc;
      }
      return old;
    }
    case GWL_HINSTANCE:
      return exchange_field(w->instance, dwNewLong);
    case GWL_HWNDPARENT:
      if (w->flags & kWindowChild) return k32::fail(ERROR_INVALID_PARAMETER, LONG_PTR(0));
      return exchange_field(w->owner, dwNewLong);
    case GWL_ID:
      return exchange_field(w->id, dwNewLong);
    case GWL_STYLE:
      return exchange_field(w->style, dwNewLong);
    case GWL_EXSTYLE:
      return exchange_field(w->ex_style, dwNewLong);
    case GWL_USERDATA:
      return exchange_field(w->user_data, dwNewLong);
    default:
      return k32::fail(ERROR_INVALID_INDEX, LONG_PTR(0));
  }
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (nIndex == GWL_WNDPROC) {
    // A 32-bit caller hands a procedure handle from GetWindowLongA (or an
    // address that fits 32 bits) and gets the previous one as a handle.
    ProcessState& ps = ProcessState::get();
    LONG_PTR old = SetWindowLongPtrA(hWnd, nIndex, static_cast<LONG_PTR>(static_cast<ULONG>(dwNewLong)));
    if (old == 0) return 0;
    return ps.proc_handle(reinterpret_cast<WNDPROC>(old));
  }
  if (nIndex >= 0) {
    SetLastError(0);
    Lock lock;
    WindowRecord* w = live_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, LONG(0));
    return extra_value(*w, nIndex, &dwNewLong);
  }
  return static_cast<LONG>(SetWindowLongPtrA(hWnd, nIndex, dwNewLong));
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (lpString == nullptr || nMaxCount <= 0) return 0;
  bool own;
  {
    Lock lock;
    WindowRecord* w = live_window(hWnd);
    if (w == nullptr) {
      lpString[0] = 0;
      return k32::fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    }
    // Only the answer is kept, so the lock is free when the procedure runs. The thread's own
    // windows are asked with WM_GETTEXT and may answer as they like; for others the stored title
    // is read, without waiting for their thread.
    own = owned_by_this_thread(*w);
  }
  if (own)
    return static_cast<int>(call_window_proc(from_hwnd(hWnd), WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                             reinterpret_cast<LPARAM>(lpString)));
  return get_window_title(from_hwnd(hWnd), lpString, nMaxCount);
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
  bool own;
  {
    Lock lock;
    WindowRecord* w = live_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    own = owned_by_this_thread(*w);
  }
  // A procedure that handles WM_GETTEXTLENGTH itself can report something other than the stored
  // title's length.
  if (own) return static_cast<int>(call_window_proc(from_hwnd(hWnd), WM_GETTEXTLENGTH, 0, 0));
  return get_window_title_length(from_hwnd(hWnd));
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  bool own;
  {
    Lock lock;
    WindowRecord* w = live_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    own = owned_by_this_thread(*w);
    if (!own) {
      // Another thread's or process's window: the title lives in the table.
      copy_text(w->title, sizeof w->title, lpString);
      // WS_CAPTION consists of two bits, and a window with only a border has one of them, so both
      // are compared.
      if ((w->style & WS_CAPTION) == WS_CAPTION) layer::invalidate_frame(*w);  // its owner draws the new caption
      return TRUE;
    }
  }
  return call_window_proc(from_hwnd(hWnd), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

// Top-level windows (hidden ones too, never message-only or child windows)
// of any process, by class and/or title; the title is matched whole, without
// regard to case as Windows does, never as a prefix. The topmost match wins.
HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  Lock lock;
  // Done first, so that windows left by dead processes cannot match.
  sweep_dead_processes();
  uint32_t atom = 0;
  if (lpClassName != nullptr) {
    // A small integer in place of the name is taken as the atom itself. A name without an atom
    // belongs to no class, so the search ends there.
    atom = IS_INTRESOURCE(lpClassName) ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lpClassName))
                                       : find_atom(lpClassName, false);
    if (atom == 0) return nullptr;
  }
  const WindowRecord* best = nullptr;
  for (const WindowRecord& w : table().windows) {
    if (w.handle == 0 || (w.flags & (kWindowChild | kWindowMessageOnly | kWindowDestroying))) continue;
    if (lpClassName != nullptr && w.class_atom != atom) continue;
    if (lpWindowName != nullptr && !machine::iequals(w.title, lpWindowName)) continue;
    // Slots are in no z-order, so the whole table is scanned. With both arguments null the topmost
    // window of all is returned.
    if (best == nullptr || w.z_order > best->z_order) best = &w;
  }
  return best ? to_hwnd(best->handle) : nullptr;
}

HWND WINAPI GetForegroundWindow(void) {
  Lock lock;
  // The table keeps a bare handle; looking it up turns one whose window is gone into null.
  WindowRecord* w = find_window(table().header.foreground);
  return w ? to_hwnd(w->handle) : nullptr;
}

}  // extern "C"
