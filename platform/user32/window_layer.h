// The window layer inside user32: where windows are, what of them shows,
// the framebuffers they draw into, their update regions, the device contexts
// handed out on them, activation and focus, and turning mouse and keyboard
// events into messages. Shared by geometry.cpp, framebuffer.cpp, paint.cpp,
// nonclient.cpp, activation.cpp, mouse.cpp and keyboard.cpp.
//
// Coordinates: a top-level window's window_rect is in screen coordinates, a
// child's in its parent's client coordinates; client_rect is relative to the
// window's own top-left corner. Each top-level window has one framebuffer the
// size of the window (its non-client area included) that it and all its
// children draw into; "framebuffer coordinates" are pixels of that buffer.
#pragma once

#include <windows.h>
#include <winuser.h>

#include <cstdint>
#include <vector>

#include "region.h"
#include "table.h"

namespace user32::layer {

// Windows that are larger than this on a side are made this size; negative sizes are 0.
inline constexpr int kMaxWindowSide = 16384;
// Positions stay where sums with a size cannot overflow.
inline constexpr int kMaxPosition = 1 << 24;
inline int clamp_side(long long v) { return static_cast<int>(v < 0 ? 0 : v > kMaxWindowSide ? kMaxWindowSide : v); }
inline int clamp_position(long long v) {
  return static_cast<int>(v < -kMaxPosition ? -kMaxPosition : v > kMaxPosition ? kMaxPosition : v);
}
// A framebuffer holds at most this much of a window on a side.
inline constexpr int kMaxFramebufferSide = 8192;

// Messages a thread sends to the thread that owns a window, so that the owner
// carries out the call (with its messages) itself. Answered inside
// call_window_proc; never reach a window procedure.
inline constexpr UINT kCallShowWindow = 0x03F8;    // wParam: the command
inline constexpr UINT kCallSetWindowPos = 0x03F9;  // see pack_window_pos
inline constexpr UINT kCallSetParent = 0x03FA;     // wParam: the new parent
bool is_layer_call(UINT msg);

// WINDOWPOS flags the system adds for WM_WINDOWPOSCHANGED: the client area
// kept its size / its place (DefWindowProcA then sends no WM_SIZE / WM_MOVE).
inline constexpr UINT kNoClientSize = 0x0800;
inline constexpr UINT kNoClientMove = 0x1000;
LRESULT answer_layer_call(uint32_t hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// ---- the window tree (lock held) ----

// Links `child` as the topmost child of `parent` / takes it out of its parent's list.
void link_child(WindowRecord& parent, WindowRecord& child);
void unlink_child(WindowRecord& child);
// Children bottom first; stale links end the walk.
std::vector<WindowRecord*> children(const WindowRecord& parent);
WindowRecord* parent_of(const WindowRecord& w);  // children only
WindowRecord* top_of(WindowRecord& w);           // the top-level window (w itself for one)

// ---- geometry (lock held) ----

// The non-client parts around the client area: the frame, the caption, the
// menu bar of `menu_height` pixels, client and static edges.
RECT nc_insets(uint32_t style, uint32_t ex_style, bool child, int menu_height);
// The menu bar of a top-level window: its height (0 without one), and where
// it lies in window coordinates. The menu code gives the height.
int menu_bar_height(uint32_t hwnd, int window_width);
POINT window_screen_origin(const WindowRecord& w);
POINT client_screen_origin(const WindowRecord& w);
// Where the window's top-left corner lies in its top-level window's framebuffer.
POINT framebuffer_origin(const WindowRecord& w);
// Visible itself and every window above it, and its top-level window not minimized.
bool is_shown(const WindowRecord& w);
bool is_enabled(const WindowRecord& w);  // it and its ancestors
// What of the window (its client area, or all of it) can be seen, in framebuffer coordinates.
gdi::Region visible_region(const WindowRecord& w, bool client);
// The topmost shown top-level window at a screen point, or 0.
uint32_t top_level_at(POINT screen);
RECT client_rect_of(const WindowRecord& w);  // {0, 0, width, height}
bool is_overlapped(const WindowRecord& w);   // neither a child nor a pop-up

// ---- framebuffers (framebuffer.cpp) ----

struct Pixels {
  uint32_t* base = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  explicit operator bool() const { return base != nullptr; }
};
// The framebuffer of a top-level window, mapped into this process (made, or
// remade at a new size, by the window's own process). No lock held.
Pixels framebuffer(uint32_t top);
void framebuffer_drawn(uint32_t top);  // presenters look again
// The owner makes its framebuffer match the window's size (no lock held).
void fit_framebuffer(uint32_t top);
// Starts the machine's screen server when the machine wants one (once per process).
void start_screen_if_wanted();
// Unmaps and deletes what the process holds for a window that is gone.
void drop_framebuffer(uint32_t top);
// 1 x 1 pixels that DCs of gone windows draw into.
uint32_t* scratch_pixel();

// ---- painting (paint.cpp) ----

// Adds to the update region (client coordinates; null: the whole client area);
// children that the window does not clip take their part (lock held).
void invalidate(WindowRecord& w, const RECT* rect, bool erase, bool children);
void invalidate_frame(WindowRecord& w);
// Empties the update region (lock held).
void validate_all(WindowRecord& w);
bool needs_paint(const WindowRecord& w);
// Windows the calling thread made are looked at for painting.
void note_window_of_thread(uint32_t hwnd);
// The WM_PAINT due for a window of the calling thread that matches the filter.
bool take_paint(Lock& lock, uint32_t hwnd_filter, bool thread_only, UINT min, UINT max, MSG* out);
// DCs handed out on windows of this tree see their new place (no lock held).
void refresh_dcs(uint32_t top);
void detach_dcs(uint32_t hwnd);
// The default handling of WM_PAINT, WM_ERASEBKGND, WM_NCPAINT (DefWindowProcA).
LRESULT default_paint(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// ---- the non-client area (nonclient.cpp) ----

LRESULT default_nonclient(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, bool* handled);
UINT hit_test(HWND hwnd, POINT screen);
// Where a window's own scroll bar (SB_HORZ, SB_VERT) lies, in window
// coordinates; false when its style has none.
bool scroll_bar_box(uint32_t hwnd, int bar, RECT* box);
// Its scroll bars, into a DC on the whole window (scrollbar.cpp).
void paint_scroll_bars(uint32_t hwnd, HDC window_dc);
// The mouse pressed on a scroll bar at a screen point, until it is let go (scrollbar.cpp).
void track_scroll_bar(uint32_t hwnd, int bar, POINT screen);
void title_changed(uint32_t hwnd);  // the caption shows the new title

// ---- activation, focus and input (activation.cpp, mouse.cpp, keyboard.cpp) ----

// Makes a top-level window of the calling thread the active and foreground one.
void activate(uint32_t top, bool by_click);
// This thread's windows are no longer in front (another thread's window is).
void deactivate_thread(uint32_t new_foreground, DWORD new_thread);
// When `hwnd` (being hidden, minimized or destroyed) is or holds the active
// window, the focus, or the capture, they move on.
void window_leaving(uint32_t hwnd, bool activate_next);
uint32_t active_window();
// The thread's next message made from its input, if any matches.
bool take_input(Lock& lock, QueueRecord*& queue, uint32_t hwnd_filter, bool thread_only, UINT min, UINT max,
                bool remove, MSG* out);
bool translate_key(const MSG& msg);  // TranslateMessage
LRESULT default_input(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, bool* handled);
LRESULT default_activation(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, bool* handled);
// DefWindowProcA for everything the window layer answers; *handled false otherwise.
LRESULT default_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, bool* handled);
// The deepest shown and enabled window under a screen point, from a top-level window down.
uint32_t window_at(uint32_t top, POINT screen);

// Raw input kinds (MessageRecord::message of a kInput record).
enum RawKind : UINT {
  kRawMove = 1,
  kRawButtonDown,
  kRawButtonUp,
  kRawWheel,
  kRawKeyDown,
  kRawKeyUp,
  kRawActivate,
  kRawDeactivate,  // wParam: the new foreground window, lParam: its thread
};
// Queues a raw event for the thread of `hwnd` (lock held). False when it has no queue.
bool queue_raw(Lock& lock, uint32_t hwnd, RawKind kind, POINT pt, WPARAM wparam, LPARAM lparam, DWORD time);

// ---- the window's lifetime (geometry.cpp) ----

// Styles, place and size of a window being made (lock held); the class
// style comes with it.
void place_new_window(WindowRecord& w, int x, int y, int cx, int cy, uint32_t class_style);
// Before WM_NCCREATE: WM_GETMINMAXINFO (overlapped and sizable windows).
void send_minmax(uint32_t hwnd);
// After WM_NCCREATE: the client area from WM_NCCALCSIZE.
void first_client(uint32_t hwnd);
// After WM_CREATE: the size messages owed by children and pop-ups.
void window_created(uint32_t hwnd);
// Before WM_DESTROY: hidden, the activation and focus moved on.
void window_destroying(uint32_t hwnd);
// After WM_NCDESTROY, before the slot is freed: DCs on it draw nowhere, the
// process lets go of its framebuffer.
void window_destroyed(uint32_t hwnd, bool top_level);

// Sends to a window of this thread directly, or to its thread.
LRESULT send(uint32_t hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

}  // namespace user32::layer
