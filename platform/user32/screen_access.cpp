// The windows of the machine as a screen sees them, input put into them from
// outside, and the cursor: its position, ClipCursor, SetCursor and ShowCursor.
#include "screen_access.h"

#include <windows.h>
#include <winuser.h>

#include <algorithm>
#include <cstring>

#include "clock.h"
#include "handles.h"
#include "icons.h"
#include "input_state.h"
#include "machine.h"
#include "metrics.h"
#include "state.h"
#include "wait.h"
#include "window_layer.h"

namespace user32::layer {
namespace {

// The modifier and button state of the moment, as raw events carry it (lock held).
LPARAM raw_state() {
  // Bit 0x80 of a key's byte is its down bit, the one set_down writes. Shift and Control set both
  // an MK_ flag and a raw flag; Alt has no MK_ flag, so it travels in the raw flag alone.
  const uint8_t* k = table().header.keys_down;
  LPARAM s = 0;
  if (k[VK_LBUTTON] & 0x80) s |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) s |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) s |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) s |= MK_SHIFT | input::kRawShift;
  if (k[VK_CONTROL] & 0x80) s |= MK_CONTROL | input::kRawControl;
  if (k[VK_MENU] & 0x80) s |= input::kRawAlt;
  return s;
}

// Where the cursor may go (lock held).
POINT clamp_cursor(POINT p) {
  // Right and bottom are exclusive, so on a screen 800 wide x ends up in 0..799. The inner max
  // keeps the upper bound from dropping below the lower one, which std::clamp does not allow: with
  // left and right both 5, x becomes 5.
  Header& h = table().header;
  metrics::Screen s = metrics::screen();
  RECT r{0, 0, s.width, s.height};
  if (h.cursor_clipped) r = h.cursor_clip;
  p.x = std::clamp<LONG>(p.x, r.left, std::max(r.left, r.right - 1));
  p.y = std::clamp<LONG>(p.y, r.top, std::max(r.top, r.bottom - 1));
  return p;
}

// Puts the cursor at `p`, or as near as it may go (lock held); where it is now.
POINT move_cursor(Header& h, POINT p) {
  p = clamp_cursor(p);
  h.cursor_x = p.x;
  h.cursor_y = p.y;
  return p;
}

// Marks a key or mouse button of the key state as down or up.
void set_down(uint8_t& key, bool down) {
  // The other bits of the byte survive: 0x01 becomes 0x81 on a press and 0x01 again on release.
  key = down ? static_cast<uint8_t>(key | 0x80) : static_cast<uint8_t>(key & ~0x80);
}

// A mouse event goes to the window that has the mouse captured, else to the
// top-level window it was meant for (lock held).
uint32_t mouse_target(uint32_t top) {
  // The capture handle is looked up before use, because it may name a window that no longer
  // exists; the event then falls back to `top`.
  uint32_t capture = table().header.capture;
  if (capture && find_window(capture)) return capture;
  return top;
}

// The record of a top-level window, or null for a child, a message-only window, or a window of
// another process whose owner is gone. Call it with the lock held and use the record only while
// holding it.
WindowRecord* top_level(HWND hwnd) {
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr || (w->flags & (kWindowChild | kWindowMessageOnly))) return nullptr;
  if (w->owner_pid != ProcessState::get().pid && !owner_alive(*w)) return nullptr;
  return w;
}

// A time of 0 stands for the present moment, so callers without a time of their own pass 0.
DWORD stamp(DWORD time) { return time ? time : message_time(); }

screen::WindowInfo describe(const WindowRecord& w) {
  screen::WindowInfo i;
  i.hwnd = to_hwnd(w.handle);
  // The length is bounded by the field, so a title that fills it without a terminating 0 is still
  // read correctly.
  i.title.assign(w.title, strnlen(w.title, sizeof w.title));
  i.window = w.window_rect;
  POINT c = client_screen_origin(w);
  // Only the size comes from client_rect; the place comes from the screen origin. An origin of
  // (110, 130) with a client area of 200 by 100 gives {110, 130, 310, 230}.
  i.client = RECT{c.x, c.y, c.x + w.client_rect.right - w.client_rect.left, c.y + w.client_rect.bottom - w.client_rect.top};
  i.visible = (w.style & WS_VISIBLE) != 0;
  i.minimized = (w.style & WS_MINIMIZE) != 0;
  i.topmost = (w.ex_style & WS_EX_TOPMOST) != 0;
  i.foreground = table().header.foreground == w.handle;
  i.process = static_cast<DWORD>(w.owner_pid);
  i.framebuffer = w.framebuffer;
  return i;
}

}  // namespace
}  // namespace user32::layer

namespace user32::screen {

using namespace user32::layer;

// Lists the top-level windows from front to back. The pointers gathered in `tops` lead into the
// shared table, so sorting and copying must both finish before the lock is released.
std::vector<WindowInfo> windows() {
  Lock lock;
  int32_t me = ProcessState::get().pid;
  std::vector<const WindowRecord*> tops;
  for (const WindowRecord& w : table().windows)
    if (w.handle != 0 && !(w.flags & (kWindowChild | kWindowMessageOnly | kWindowDestroying)) &&
        (w.owner_pid == me || owner_alive(w)))
      tops.push_back(&w);
  // Topmost windows come before all others whatever their z_order; within each group the higher
  // z_order is in front. A topmost window at 3 thus precedes an ordinary one at 9.
  std::sort(tops.begin(), tops.end(), [](const WindowRecord* a, const WindowRecord* b) {
    bool ta = a->ex_style & WS_EX_TOPMOST, tb = b->ex_style & WS_EX_TOPMOST;
    if (ta != tb) return ta;
    return a->z_order > b->z_order;
  });
  std::vector<WindowInfo> out;
  for (const WindowRecord* w : tops) out.push_back(describe(*w));
  return out;
}

std::optional<WindowInfo> info(HWND hwnd) {
  Lock lock;
  WindowRecord* w = top_level(hwnd);
  if (w == nullptr) return std::nullopt;
  return describe(*w);
}

// Searches a snapshot, since windows() releases the lock when it returns, so the window found may
// be gone by the time the caller uses it. An exact title wins over one differing in case, even if
// the latter is further in front; among equals the frontmost wins.
std::optional<WindowInfo> find(std::string_view title) {
  std::vector<WindowInfo> all = windows();
  for (const WindowInfo& w : all)
    if (w.title == title) return w;
  for (const WindowInfo& w : all)
    if (machine::iequals(w.title, title)) return w;
  return std::nullopt;
}

bool mouse_move(HWND top, POINT screen, DWORD time) {
  Lock lock;
  WindowRecord* w = top_level(top);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, false);
  Header& h = table().header;
  // The event carries the clamped point, so the window hears of the place where the cursor really
  // is.
  POINT p = move_cursor(h, screen);
  return queue_raw(lock, mouse_target(w->handle), kRawMove, p, 0, raw_state(), stamp(time));
}

bool mouse_button(HWND top, POINT screen, int button, bool down, DWORD time) {
  // Indexed by button number 1 to 3; entry 0 is a filler, and the range check below keeps the
  // index inside the table.
  static const BYTE kVk[] = {0, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  if (button < 1 || button > 3) return k32::fail(ERROR_INVALID_PARAMETER, false);
  Lock lock;
  WindowRecord* w = top_level(top);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, false);
  Header& h = table().header;
  POINT p = move_cursor(h, screen);
  uint8_t& k = h.keys_down[kVk[button]];
  // This must come before raw_state(), so that the event's state includes its own change: a left
  // press carries MK_LBUTTON and its release does not.
  set_down(k, down);
  return queue_raw(lock, mouse_target(w->handle), down ? kRawButtonDown : kRawButtonUp, p,
                   static_cast<WPARAM>(button), raw_state(), stamp(time));
}

// Unlike the other mouse events, the wheel neither moves the stored cursor nor follows the
// capture: the point is clamped for the event only, which goes to `top` itself.
bool mouse_wheel(HWND top, POINT screen, int delta, DWORD time) {
  Lock lock;
  WindowRecord* w = top_level(top);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, false);
  POINT p = clamp_cursor(screen);
  // The delta travels as 16 bits, so -120 becomes 0xFF88 and the reader has to sign-extend it.
  return queue_raw(lock, w->handle, kRawWheel, p, static_cast<WPARAM>(static_cast<WORD>(static_cast<SHORT>(delta))),
                   raw_state(), stamp(time));
}

bool key(HWND top, BYTE vk, bool down, bool repeat, bool extended, DWORD time) {
  if (vk == 0) return k32::fail(ERROR_INVALID_PARAMETER, false);
  Lock lock;
  WindowRecord* w = top_level(top);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, false);
  // State and event both use the code generic_key gives, so a press and its release meet in the
  // same byte even if the caller names a key's variants.
  uint8_t& k = table().header.keys_down[input::generic_key(vk)];
  set_down(k, down);
  // The repeat flag is dropped on a release, where it has no meaning.
  WPARAM wp = static_cast<WPARAM>(input::generic_key(vk)) | (repeat && down ? input::kRawRepeat : 0) |
              (extended ? input::kRawExtended : 0);
  Header& h = table().header;
  return queue_raw(lock, w->handle, down ? kRawKeyDown : kRawKeyUp, POINT{h.cursor_x, h.cursor_y}, wp, raw_state(),
                   stamp(time));
}

// Only queues the request; the activation itself has not happened yet when this returns.
bool activate(HWND top) {
  Lock lock;
  WindowRecord* w = top_level(top);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, false);
  return queue_raw(lock, w->handle, kRawActivate, POINT{0, 0}, 0, 0, message_time());
}

// True once the window's thread is waiting, nothing has changed since it went idle and no input is
// queued. False on timeout, or when the window or its queue is gone. The state is checked before
// the deadline, so a timeout of 0 still makes one check.
bool wait_idle(HWND top, DWORD timeout_ms) {
  uint64_t deadline = k32::clock::now_us() + static_cast<uint64_t>(timeout_ms) * 1000;
  for (;;) {
    const uint32_t* word = nullptr;
    uint32_t seen = 0;
    {
      // The lock covers one look and is released before the wait, or the window's thread could not
      // get on with its work. The window is looked up afresh on every pass because it may vanish
      // in between.
      Lock lock;
      WindowRecord* w = top_level(top);
      if (w == nullptr || w->queue >= kMaxQueues) return false;
      QueueRecord& q = table().queues[w->queue];
      if (q.generation == 0) return false;
      if (load_word(q.waiting) && load_word(q.change) == q.idle_change && q.input.count == 0) return true;
      word = &q.waiting;
      seen = load_word(q.waiting);
    }
    uint64_t now = k32::clock::now_us();
    if (now >= deadline) return false;
    // The thread sets `waiting` when it runs out of work; look again then (or soon, in any case).
    uint64_t left_ms = (deadline - now + 999) / 1000;
    // The time left was rounded up, so 200 microseconds wait 1 ms instead of spinning with 0. The
    // cap of 50 ms bounds the delay when the state changes without `waiting` changing.
    k32::ExtraWord extra{word, seen};
    k32::wait_objects(0, nullptr, false, static_cast<DWORD>(std::min<uint64_t>(left_ms, 50)), &extra, 1);
  }
}

// Callers get 0 for a hidden cursor and otherwise a system cursor's number; show_shape writes the
// stored form, in which 1 means hidden.
uint32_t cursor_shape() {
  Lock lock;
  uint32_t v = table().header.cursor_shape;
  return v == 0 ? 32512 : v == 1 ? 0 : v;  // 0: nobody set one, the arrow; 1: hidden
}

POINT cursor_position() {
  Lock lock;
  return POINT{table().header.cursor_x, table().header.cursor_y};
}

DWORD now() { return message_time(); }

}  // namespace user32::screen

using namespace user32;
using namespace user32::layer;
using user32::input::thread_input;

namespace {

// What the screen shows: a system cursor by its number, 1 for none (hidden,
// or SetCursor(NULL)); a cursor of the program's own shows as the arrow.
void show_shape(HCURSOR cursor, int count) {
  // Stays 1, hidden, when the count is negative or the cursor is null. The shape is worked out
  // before the lock is taken, which then covers just the store.
  uint32_t id = 1;
  if (count >= 0 && cursor != nullptr) {
    id = user32::icons::system_id(cursor);
    if (id == 0) id = 32512;
  }
  Lock lock;
  table().header.cursor_shape = id;
}

}  // namespace

extern "C" {

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (lpPoint == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  *lpPoint = screen::cursor_position();
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  Lock lock;
  Header& h = table().header;
  POINT p = move_cursor(h, POINT{X, Y});
  // The window under it hears of the move.
  uint32_t target = mouse_target(top_level_at(p));
  // A captured window gets the move even when the cursor lies elsewhere. With no window to tell,
  // the cursor has still moved and the call succeeds.
  if (target) queue_raw(lock, target, kRawMove, p, 0, raw_state(), message_time());
  return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* lpRect) {
  Lock lock;
  Header& h = table().header;
  if (lpRect == nullptr) {
    h.cursor_clipped = 0;
    return TRUE;
  }
  metrics::Screen s = metrics::screen();
  RECT r = gdi::rect_intersect(gdi::rect_normalized(*lpRect), RECT{0, 0, s.width, s.height});
  // An empty area shrinks to one pixel at the given corner: {10, 10, 10, 10} becomes {10, 10, 11,
  // 11}, which pins the cursor at (10, 10).
  if (gdi::rect_empty(r)) r = RECT{lpRect->left, lpRect->top, lpRect->left + 1, lpRect->top + 1};
  h.cursor_clip = r;
  h.cursor_clipped = 1;
  // The new clip must be stored first, as clamp_cursor reads it from the header. This pulls the
  // cursor inside at once, without queuing a move event.
  POINT p = clamp_cursor(POINT{h.cursor_x, h.cursor_y});
  h.cursor_x = p.x;
  h.cursor_y = p.y;
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT lpRect) {
  if (lpRect == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  Lock lock;
  // The flag decides, not the rectangle: lifting a clip leaves the old cursor_clip in place.
  Header& h = table().header;
  metrics::Screen s = metrics::screen();
  *lpRect = h.cursor_clipped ? h.cursor_clip : RECT{0, 0, s.width, s.height};
  return TRUE;
}

// The cursor is remembered even while the count hides it, so a later ShowCursor can bring it back.
HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  auto& ti = thread_input();
  HCURSOR old = ti.cursor;
  ti.cursor = hCursor;
  show_shape(hCursor, ti.cursor_count);
  return old;
}

HCURSOR WINAPI GetCursor(void) { return thread_input().cursor; }

// Calls add up: from 0, two hides give -2, and one show leaves -1, still hidden; the cursor shows
// again at 0.
int WINAPI ShowCursor(BOOL bShow) {
  auto& ti = thread_input();
  ti.cursor_count += bShow ? 1 : -1;
  show_shape(ti.cursor, ti.cursor_count);
  return ti.cursor_count;
}

}  // extern "C"
