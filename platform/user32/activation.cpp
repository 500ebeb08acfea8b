// The active window, the foreground window and the keyboard focus, with
// WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS and WM_SETFOCUS as
// Windows sends them; enabled and disabled windows; the mouse capture.
//
// Each thread has its own active window and focus. The machine has one
// foreground window: when a thread activates a window, the thread that had
// the foreground before is told (by an event in its input) and deactivates
// its own windows in its own time.
#include <windows.h>
#include <winuser.h>

#include <algorithm>
#include <vector>

#include "handles.h"
#include "input_state.h"
#include "state.h"
#include "window_layer.h"

namespace user32::input {

// Each thread gets its own instance, built on its first call here. The reference stays good while
// window procedures run, but a handler may change the active window or the focus held in it, so
// callers read those values again after each message.
ThreadInput& thread_input() {
  static thread_local ThreadInput t;
  return t;
}

}  // namespace user32::input

namespace user32::layer {
namespace {

using input::thread_input;

// A window of this thread that is still there, or 0.
uint32_t live_own(uint32_t hwnd) {
  if (hwnd == 0) return 0;
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  // The lock ends on return, so callers get a handle and not a record pointer, and look the window
  // up again when they need its record.
  return w && owned_by_this_thread(*w) ? hwnd : 0;
}

// Top-level windows of the calling thread.
std::vector<uint32_t> thread_top_levels() {
  // The handles are copied out under the lock so that callers can send messages after it is
  // released. A handler may create or destroy windows, which would upset a walk over the table
  // itself.
  std::vector<uint32_t> out;
  Lock lock;
  QueueRecord* q = my_queue(lock);
  if (q == nullptr) return out;
  uint32_t mine = my_queue_index();
  for (const WindowRecord& w : table().windows)
    if (w.handle && w.queue == mine && !(w.flags & (kWindowChild | kWindowMessageOnly)) && owned_by_this_thread(w))
      out.push_back(w.handle);
  return out;
}

bool in_tree(uint32_t hwnd, uint32_t root) {
  if (hwnd == 0) return false;
  Lock lock;
  return is_self_or_descendant(hwnd, root);
}

void kill_focus() {
  auto& ti = thread_input();
  uint32_t old = ti.focus;
  // Cleared before the message goes out: a handler that calls GetFocus gets null, and a focus that
  // the handler sets is not wiped afterwards.
  ti.focus = 0;
  if (live_own(old)) call_window_proc(old, WM_KILLFOCUS, 0, 0);
}

// The window to activate when `leaving` stops being the active one: its
// owner when it can take it, else the topmost other window of the thread.
uint32_t next_to_activate(uint32_t leaving) {
  Lock lock;
  WindowRecord* w = find_window(leaving);
  if (w && w->owner) {
    WindowRecord* o = find_window(w->owner);
    // The owner wins whatever its place in the z order, but only while it is shown and enabled.
    // When a dialog closes before its owner is enabled again, the owner is passed over here and
    // the search below skips it too.
    if (o && owned_by_this_thread(*o) && is_shown(*o) && !(o->style & WS_DISABLED)) return o->handle;
  }
  const WindowRecord* best = nullptr;
  uint32_t mine = my_queue_index();
  for (const WindowRecord& c : table().windows) {
    if (c.handle == 0 || c.handle == leaving || c.queue != mine || (c.flags & (kWindowChild | kWindowMessageOnly))) continue;
    if (!owned_by_this_thread(c) || !is_shown(c) || (c.style & WS_DISABLED) || (c.flags & kWindowDestroying)) continue;
    // A higher z_order is nearer the front, since activate hands out rising numbers. Of windows at
    // 5, 9 and 7, the one at 9 is taken.
    if (best == nullptr || c.z_order > best->z_order) best = &c;
  }
  return best ? best->handle : 0;
}

}  // namespace

uint32_t active_window() {
  auto& ti = thread_input();
  // The stored handle is checked on each read, so a window that has been destroyed counts as no
  // active window and gets no deactivation messages.
  ti.active = live_own(ti.active);
  return ti.active;
}

// Works in two parts: under the lock it takes the foreground and the top of the z order, then
// without the lock it sends the messages. A handle that is not a visible top-level window of this
// thread changes nothing.
void activate(uint32_t top, bool by_click) {
  auto& ti = thread_input();
  uint32_t old_foreground = 0;
  DWORD old_thread = 0;
  bool minimized = false;
  {
    Lock lock;
    WindowRecord* w = find_window(top);
    if (w == nullptr || !owned_by_this_thread(*w) || (w->flags & (kWindowChild | kWindowMessageOnly))) return;
    if (!(w->style & WS_VISIBLE)) return;
    minimized = (w->style & WS_MINIMIZE) != 0;
    Header& h = table().header;
    old_foreground = h.foreground;
    h.foreground = top;
    // The counter only rises here: with next_z at 12 the window gets 12 and the next one raised
    // gets 13, so no other window has to be renumbered.
    w->z_order = h.next_z++;
    if (WindowRecord* f = find_window(old_foreground); f && f != w) {
      old_thread = f->owner_tid;
      // Only a window of another queue is told by an event, because its procedure has to run on
      // its own thread. Within the same queue, the direct calls below do the work.
      if (f->queue != w->queue) queue_raw(lock, f->handle, kRawDeactivate, POINT{0, 0}, top, current_tid(), message_time());
    }
  }
  uint32_t old = active_window();
  // The foreground and z order have been updated by now, so activating the active window again
  // still raises it, but sends no messages.
  if (old == top) return;
  if (old) {
    call_window_proc(old, WM_NCACTIVATE, FALSE, static_cast<LPARAM>(top));
    call_window_proc(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(top));
  } else {
    // No active window before means that the thread was inactive, so its top-level windows hear of
    // the application first. A switch between two windows of the thread skips this.
    for (uint32_t t : thread_top_levels()) call_window_proc(t, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(old_thread));
  }
  // The handlers just called may have destroyed the window.
  if (!live_own(top)) return;
  // Set before the messages: the default WM_ACTIVATE handling calls SetFocus, which would call
  // activate again if this window were not yet the active one.
  ti.active = top;
  call_window_proc(top, WM_NCACTIVATE, TRUE, static_cast<LPARAM>(old));
  call_window_proc(top, WM_ACTIVATE, MAKEWPARAM(by_click ? WA_CLICKACTIVE : WA_ACTIVE, minimized ? 1 : 0),
                   static_cast<LPARAM>(old));
}

void deactivate_thread(uint32_t new_foreground, DWORD new_thread) {
  auto& ti = thread_input();
  uint32_t old = active_window();
  if (old == 0) return;
  {
    // Stale news: this thread has taken the foreground again since.
    Lock lock;
    WindowRecord* f = find_window(table().header.foreground);
    // For example, if this thread lost the foreground and took it back before reading the event,
    // deactivating now would undo the newer activation.
    if (f && owned_by_this_thread(*f)) return;
  }
  call_window_proc(old, WM_NCACTIVATE, FALSE, static_cast<LPARAM>(new_foreground));
  call_window_proc(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(new_foreground));
  // With this at 0, the next activate on this thread knows that it has to send WM_ACTIVATEAPP with
  // TRUE.
  ti.active = 0;
  for (uint32_t t : thread_top_levels()) call_window_proc(t, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(new_thread));
  kill_focus();
}

// Takes the capture, the focus and the activation away, in that order. The capture and the focus
// are also taken when a window below this one has them; the activation only when it is this
// window's own.
void window_leaving(uint32_t hwnd, bool activate_next) {
  auto& ti = thread_input();
  {
    Lock lock;
    uint32_t capture = table().header.capture;
    if (capture && is_self_or_descendant(capture, hwnd)) {
      table().header.capture = 0;
      // Released first, so the lock is not held while the handler runs.
      lock.unlock();
      call_window_proc(capture, WM_CAPTURECHANGED, 0, 0);
    }
  }
  if (ti.focus && in_tree(ti.focus, hwnd)) {
    uint32_t parent = 0;
    {
      Lock lock;
      WindowRecord* w = find_window(hwnd);
      // A child passes the focus to its parent if that is shown and enabled; otherwise the focus
      // is dropped.
      if (w && (w->flags & kWindowChild)) {
        WindowRecord* p = parent_of(*w);
        if (p && is_shown(*p) && is_enabled(*p)) parent = p->handle;
      }
    }
    if (parent)
      SetFocus(to_hwnd(parent));
    else
      kill_focus();
  }
  // Read only now, because the focus change above may have activated another window.
  if (active_window() != hwnd) return;
  // Chosen before the deactivation messages, since they carry its handle in lParam.
  uint32_t next = activate_next ? next_to_activate(hwnd) : 0;
  call_window_proc(hwnd, WM_NCACTIVATE, FALSE, static_cast<LPARAM>(next));
  call_window_proc(hwnd, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(next));
  ti.active = 0;
  {
    Lock lock;
    // Another window may have come to the foreground during the messages, and that must not be
    // undone.
    if (table().header.foreground == hwnd) table().header.foreground = 0;
  }
  if (next) activate(next, false);
}

LRESULT default_activation(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) {
  *handled = true;
  switch (msg) {
    case WM_ACTIVATE:
      // The high word is the minimized flag set by activate, so a minimized window is activated
      // without getting the focus.
      if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE: {
      HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
      if (parent) {
        LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wparam, lparam);
        // Zero from the parent leaves the decision to this window. A parent whose procedure also
        // ends up here asks its own parent first.
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

}  // namespace user32::layer

using namespace user32;
using namespace user32::layer;
using user32::input::thread_input;

extern "C" {

HWND WINAPI GetActiveWindow(void) { return to_hwnd(active_window()); }

HWND WINAPI SetActiveWindow(HWND hWnd) {
  uint32_t top = 0;
  {
    Lock lock;
    WindowRecord* w = find_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    if (!owned_by_this_thread(*w)) return k32::fail(ERROR_ACCESS_DENIED, HWND(nullptr));
    // A child is accepted, but its top-level window is the one activated.
    WindowRecord* t = top_of(*w);
    top = t ? t->handle : 0;
  }
  uint32_t old = active_window();
  activate(top, false);
  return to_hwnd(old);
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  WindowRecord* top = top_of(*w);
  if (top == nullptr) return FALSE;
  if (!owned_by_this_thread(*top)) {
    // The owner activates it when it looks at its input.
    return queue_raw(lock, top->handle, kRawActivate, POINT{0, 0}, 0, 0, message_time()) ? TRUE : FALSE;
  }
  uint32_t handle = top->handle;
  if (!(top->style & WS_VISIBLE)) {
    // A hidden window comes to the front of the z order without activation.
    table().header.foreground = handle;
    top->z_order = table().header.next_z++;
    return TRUE;
  }
  // activate takes the lock itself and sends messages, so it gets the saved handle and not the
  // record pointer.
  lock.unlock();
  activate(handle, false);
  return TRUE;
}

HWND WINAPI GetFocus(void) {
  auto& ti = thread_input();
  if (ti.focus) {
    Lock lock;
    WindowRecord* w = find_window(ti.focus);
    if (w == nullptr || !owned_by_this_thread(*w)) ti.focus = 0;
  }
  return to_hwnd(ti.focus);
}

HWND WINAPI SetFocus(HWND hWnd) {
  auto& ti = thread_input();
  HWND old = GetFocus();
  if (hWnd == nullptr) {
    if (old) kill_focus();
    return old;
  }
  uint32_t handle = from_hwnd(hWnd), top = 0;
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    if (!owned_by_this_thread(*w)) return k32::fail(ERROR_ACCESS_DENIED, HWND(nullptr));
    // A window in a disabled or minimized window does not take the focus.
    for (WindowRecord* c = w; c != nullptr; c = parent_of(*c)) {
      if (c->style & (WS_DISABLED | WS_MINIMIZE)) return nullptr;
      // The top-level window is tested as well, but the walk stops there, so a disabled owner does
      // not matter.
      if (!(c->flags & kWindowChild)) break;
    }
    WindowRecord* t = top_of(*w);
    top = t ? t->handle : 0;
  }
  if (top && active_window() != top) {
    activate(top, false);
    // Activation may have moved the focus, for instance to the top-level window itself, so the
    // value read at the start is out of date.
    old = GetFocus();
  }
  if (GetFocus() == hWnd) return old;
  uint32_t previous = ti.focus;
  ti.focus = handle;
  if (previous && previous != handle) call_window_proc(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  // If the WM_KILLFOCUS handler moved the focus elsewhere, this window no longer has it and must
  // not be told that it does.
  if (ti.focus == handle) call_window_proc(handle, WM_SETFOCUS, static_cast<WPARAM>(previous), 0);
  return to_hwnd(previous);
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  bool was_disabled;
  {
    Lock lock;
    WindowRecord* w = find_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    was_disabled = (w->style & WS_DISABLED) != 0;
    if (bEnable && was_disabled) w->style &= ~static_cast<uint32_t>(WS_DISABLED);
  }
  if (bEnable && was_disabled) {
    SendMessageA(hWnd, WM_ENABLE, TRUE, 0);
  } else if (!bEnable && !was_disabled) {
    // Sent while the window is still enabled, so that it can end a press or drag in progress.
    SendMessageA(hWnd, WM_CANCELMODE, 0, 0);
    {
      Lock lock;
      // Looked up again because the WM_CANCELMODE handler may have destroyed the window.
      if (WindowRecord* w = find_window(hWnd)) w->style |= WS_DISABLED;
      uint32_t capture = table().header.capture;
      if (capture && is_self_or_descendant(capture, from_hwnd(hWnd))) table().header.capture = 0;
    }
    HWND focus = GetFocus();
    if (focus && in_tree(from_hwnd(focus), from_hwnd(hWnd))) SetFocus(nullptr);
    SendMessageA(hWnd, WM_ENABLE, FALSE, 0);
  }
  return was_disabled ? TRUE : FALSE;
}

HWND WINAPI SetCapture(HWND hWnd) {
  uint32_t old = 0;
  {
    Lock lock;
    WindowRecord* w = find_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    if (!owned_by_this_thread(*w)) return k32::fail(ERROR_ACCESS_DENIED, HWND(nullptr));
    Header& h = table().header;
    old = h.capture;
    h.capture = w->handle;
    // A capture window that no longer exists is reported as none and gets no message.
    if (find_window(old) == nullptr) old = 0;
  }
  if (old && old != from_hwnd(hWnd)) SendMessageA(to_hwnd(old), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return to_hwnd(old);
}

BOOL WINAPI ReleaseCapture(void) {
  uint32_t old = 0;
  {
    Lock lock;
    Header& h = table().header;
    WindowRecord* w = find_window(h.capture);
    if (w == nullptr) {
      h.capture = 0;
      return TRUE;
    }
    // Another thread's capture is left alone, and the call still succeeds.
    if (!owned_by_this_thread(*w)) return TRUE;
    old = h.capture;
    h.capture = 0;
  }
  call_window_proc(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) {
  Lock lock;
  WindowRecord* w = find_window(table().header.capture);
  return w && owned_by_this_thread(*w) ? to_hwnd(w->handle) : nullptr;
}

}  // extern "C"
