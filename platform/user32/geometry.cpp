// Where windows are: the window tree and z-order, the non-client insets,
// SetWindowPos and everything built on it (MoveWindow, ShowWindow), and the
// coordinate conversions.
//
// A window's placement changes only in its own thread, with the messages
// Windows sends there (WM_WINDOWPOSCHANGING, WM_NCCALCSIZE,
// WM_WINDOWPOSCHANGED, and from DefWindowProcA WM_MOVE and WM_SIZE). A call
// from another thread or process is sent to the owner as a private message
// and carried out there.
#include <windows.h>
#include <winuser.h>

#include <algorithm>
#include <cstring>

#include "handles.h"
#include "menu.h"
#include "metrics.h"
#include "state.h"
#include "window_layer.h"

namespace user32::layer {
namespace {

// Walks along parent, sibling and owner links stop after this many steps, so a loop in the links
// cannot hang the caller.
constexpr uint32_t kMaxSteps = kMaxWindows;
constexpr int kMinimizedAt = -32000;  // where minimized windows go, off the screen
constexpr int kCascadeStep = 22;

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }
RECT offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

bool owned_here(const WindowRecord& w) { return owned_by_this_thread(w); }

// ---- calls carried out by the owner ----

// SetWindowPos's arguments in two message words, for a call from another
// thread: positions in 24 bits, sizes in 15, the flags in 16 and the
// insert-after handle split over the rest.
bool pack_window_pos(uint32_t after, int x, int y, int cx, int cy, UINT flags, WPARAM* wp, LPARAM* lp) {
  // 24 signed bits hold -8388608 to 8388607. A position outside that is refused, while sizes are
  // clamped below.
  auto fits24 = [](int v) { return v >= -(1 << 23) && v < (1 << 23); };
  if (!fits24(x) || !fits24(y)) return false;
  // The first word holds x in bits 0 to 23, y in 24 to 47 and the low half of the handle from 48.
  // The second holds cx in bits 0 to 14, cy in 15 to 29, the flags in 30 to 45 and the handle's
  // high half from 46. answer_layer_call takes them apart, so both must change together.
  uint64_t w = (static_cast<uint64_t>(x) & 0xFFFFFF) | ((static_cast<uint64_t>(y) & 0xFFFFFF) << 24) |
               (static_cast<uint64_t>(after & 0xFFFF) << 48);
  uint64_t l = static_cast<uint64_t>(clamp_side(cx)) | (static_cast<uint64_t>(clamp_side(cy)) << 15) |
               (static_cast<uint64_t>(flags & 0xFFFF) << 30) | (static_cast<uint64_t>(after >> 16) << 46);
  *wp = static_cast<WPARAM>(w);
  *lp = static_cast<LPARAM>(l);
  return true;
}

// Restores the sign of a packed position: -5 travels as 0xFFFFFB, whose bit 23 is set, and
// 0xFFFFFB - 0x1000000 is -5 again.
int sign24(uint64_t v) {
  v &= 0xFFFFFF;
  return static_cast<int>(v & 0x800000 ? static_cast<int64_t>(v) - 0x1000000 : static_cast<int64_t>(v));
}

// The 32-bit value is widened with its sign, so that HWND_TOPMOST, which is -1, is still -1 as a
// pointer after the trip through after_value.
HWND after_hwnd(uint32_t v) { return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(v))); }
uint32_t after_value(HWND h) { return static_cast<uint32_t>(reinterpret_cast<intptr_t>(h)); }

// ---- z-order ----

void renumber_children(WindowRecord& parent, const std::vector<WindowRecord*>& order) {
  // The order runs bottom first and must hold all the children, since a child left out drops off
  // the sibling chain. Fresh rising numbers keep z_order in step with the list, which
  // visible_region depends on when it compares siblings.
  parent.first_child = order.empty() ? 0 : order.front()->handle;
  for (size_t i = 0; i < order.size(); ++i) {
    order[i]->next_sibling = i + 1 < order.size() ? order[i + 1]->handle : 0;
    order[i]->z_order = table().header.next_z++;
  }
}

// Moves a window in the z order. `after` as SetWindowPos takes it.
void place_in_z_order(WindowRecord& w, HWND after) {
  Header& h = table().header;
  // Top-level windows have no list to relink. Their place is the topmost bit and z_order, which
  // top_levels_in_z_order sorts by, so moving one changes just its own record.
  if (!(w.flags & kWindowChild)) {
    if (after == HWND_TOPMOST) {
      w.ex_style |= WS_EX_TOPMOST;
      w.z_order = h.next_z++;
    } else if (after == HWND_NOTOPMOST) {
      w.ex_style &= ~static_cast<uint32_t>(WS_EX_TOPMOST);
      w.z_order = h.next_z++;
    } else if (after == HWND_BOTTOM) {
      w.ex_style &= ~static_cast<uint32_t>(WS_EX_TOPMOST);
      w.z_order = 1;
    } else if (after == HWND_TOP) {
      w.z_order = h.next_z++;
    } else if (WindowRecord* a = find_window(after); a && !(a->flags & kWindowChild) && a != &w) {
      // The window lands one number below the given one, so after a window at 40 it gets 39, and
      // the number does not go below 1. It also takes on that window's topmost bit, or it would
      // sort into the other group.
      w.z_order = a->z_order > 1 ? a->z_order - 1 : 1;
      w.ex_style = (w.ex_style & ~static_cast<uint32_t>(WS_EX_TOPMOST)) | (a->ex_style & WS_EX_TOPMOST);
    }
    return;
  }
  WindowRecord* parent = parent_of(w);
  if (parent == nullptr) return;
  std::vector<WindowRecord*> order = children(*parent);
  // The window is taken out first, so that it cannot appear twice when it is put back in its new
  // place.
  order.erase(std::remove(order.begin(), order.end(), &w), order.end());
  // The list runs bottom first; Windows' "top" is where new windows go, the end.
  if (after == HWND_BOTTOM) {
    order.insert(order.begin(), &w);
  } else if (WindowRecord* a = find_window(after); a && a != &w && a->parent == w.parent && (a->flags & kWindowChild)) {
    auto it = std::find(order.begin(), order.end(), a);
    // With children A, B, W from the bottom up and `after` naming B, the new order is A, W, B.
    order.insert(it, &w);  // just below `a`
  } else {
    order.push_back(&w);
  }
  renumber_children(*parent, order);
}

// The client rectangle WM_NCCALCSIZE gives for a window rectangle (both in
// the parent's coordinates); the default computes it from the styles.
RECT calc_client(uint32_t hwnd, const RECT& window, const RECT& old_window, const RECT& old_client, bool owner) {
  // Asks the procedure with three rectangles: the new window, the old window and the old client
  // area. The first is overwritten with the answer. Callers hold no Lock here, since the procedure
  // runs arbitrary window code that may call back into this layer.
  NCCALCSIZE_PARAMS p{};
  WINDOWPOS pos{};
  p.rgrc[0] = window;
  p.rgrc[1] = old_window;
  p.rgrc[2] = old_client;
  p.lppos = &pos;
  if (owner) call_window_proc(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
  RECT c = p.rgrc[0];
  // A procedure may answer nonsense: the client area stays inside the window.
  c.left = std::clamp(c.left, window.left, window.right);
  c.right = std::clamp(c.right, c.left, window.right);
  c.top = std::clamp(c.top, window.top, window.bottom);
  c.bottom = std::clamp(c.bottom, c.top, window.bottom);
  return c;
}

// The client area (relative to the window) that the styles give.
RECT default_client(const WindowRecord& w, int menu_height) {
  RECT in = nc_insets(w.style, w.ex_style, (w.flags & kWindowChild) != 0, menu_height);
  int cx = width(w.window_rect), cy = height(w.window_rect);
  RECT c{in.left, in.top, cx - in.right, cy - in.bottom};
  // A window smaller than its frame gets an empty client area: 10 pixels wide with insets of 8 on
  // both sides, right comes to 2 and is raised to left, 8.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// The rectangle a minimized or maximized top-level window takes.
RECT minimized_rect() {
  return RECT{kMinimizedAt, kMinimizedAt, kMinimizedAt + metrics::get(SM_CXMINIMIZED),
              kMinimizedAt + metrics::get(SM_CYMINIMIZED)};
}

// Maximized windows fill the screen with their frame just beyond its edges.
RECT maximized_rect(const WindowRecord& w) {
  metrics::Screen s = metrics::screen();
  // Just the frame is counted, without edges or menu. With a frame of 4 on a 1024 by 768 screen
  // the result runs from -4, -4 to 1028, 772. Only the style of the record is read, so show_window
  // can pass a mostly empty copy.
  int side = nc_insets(w.style, 0, false, 0).left;
  return RECT{-side, -side, s.width + side, s.height + side};
}

BOOL set_window_pos(uint32_t handle, HWND after, int x, int y, int cx, int cy, UINT flags);

// Carries out SetWindowPos in the owner's thread, or asks the owner to.
BOOL window_pos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  uint32_t handle = from_hwnd(hwnd);
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // The owner needs Lock to answer, so it is released before the message is sent; holding it
    // would leave both threads waiting. The owner unpacks the arguments in answer_layer_call and
    // runs set_window_pos.
    if (!owned_here(*w)) {
      WPARAM wp;
      LPARAM lp;
      lock.unlock();
      if (!pack_window_pos(after_value(after), x, y, cx, cy, flags, &wp, &lp))
        return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
      return SendMessageA(hwnd, kCallSetWindowPos, wp, lp) ? TRUE : FALSE;
    }
  }
  return set_window_pos(handle, after, x, y, cx, cy, flags);
}

// The change runs in stages: read the old placement, let the procedure adjust the new one, compute
// the client area, store it all under Lock, then fit the buffer and send the messages. Lock is
// dropped around each procedure call, so the record is looked up again afterwards. It must run in
// the owner's thread.
BOOL set_window_pos(uint32_t handle, HWND after, int x, int y, int cx, int cy, UINT flags) {
  HWND hwnd = to_hwnd(handle);
  WINDOWPOS wp{hwnd, after, x, y, clamp_side(cx), clamp_side(cy), flags};
  RECT old_window, old_client;
  bool child;
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    old_window = w->window_rect;
    // The stored client area is relative to the window. Here it is moved into the parent's
    // coordinates, the ones WM_NCCALCSIZE uses.
    old_client = offset(w->client_rect, w->window_rect.left, w->window_rect.top);
    child = (w->flags & kWindowChild) != 0;
    if (flags & SWP_NOMOVE) {
      wp.x = old_window.left;
      wp.y = old_window.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = width(old_window);
      wp.cy = height(old_window);
    }
  }
  if (!(flags & SWP_NOSENDCHANGING)) call_window_proc(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The procedure may have changed the numbers, so they are bounded again before anything is added
  // to them.
  wp.cx = clamp_side(wp.cx);
  wp.cy = clamp_side(wp.cy);
  wp.x = clamp_position(wp.x);
  wp.y = clamp_position(wp.y);
  RECT window{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  bool moved = window.left != old_window.left || window.top != old_window.top;
  bool sized = width(window) != width(old_window) || height(window) != height(old_window);

  // The client area follows from WM_NCCALCSIZE when the size or the frame changed.
  RECT client = offset(old_client, window.left - old_window.left, window.top - old_window.top);
  if (sized || (flags & SWP_FRAMECHANGED)) client = calc_client(handle, window, old_window, old_client, true);

  bool was_shown = false, shown = false, top_level = !child;
  bool activate_it = false, leaving = false;
  uint32_t top = 0;
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    // The procedures called above may have destroyed the window.
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    was_shown = is_shown(*w);
    WindowRecord* parent = child ? parent_of(*w) : nullptr;
    // What the parent shows where the child was, before it moves.
    if (parent && was_shown && (moved || sized || (flags & SWP_HIDEWINDOW))) {
      RECT old_in_parent = old_window;
      invalidate(*parent, &old_in_parent, true, true);
    }
    w->window_rect = window;
    // Back to window-relative form: a window at 100, 100 with its client area at 104, 130 stores
    // 4, 30.
    w->client_rect = offset(client, -window.left, -window.top);
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~static_cast<uint32_t>(WS_VISIBLE);
    if (!(flags & SWP_NOZORDER)) place_in_z_order(*w, after);
    // Read after the style bits are changed, so that comparing it with was_shown tells whether
    // this call showed or hid the window.
    shown = is_shown(*w);
    // A child that moved is painted again because it shares the top-level window's buffer and its
    // pixels now belong elsewhere in it. A top-level window that just moves keeps its buffer and
    // its picture.
    if (shown && ((sized || (flags & SWP_FRAMECHANGED)) || !was_shown || (child && moved))) {
      if (!(flags & SWP_NOREDRAW)) {
        invalidate(*w, nullptr, true, true);
        invalidate_frame(*w);
      }
    }
    if (shown && (flags & SWP_FRAMECHANGED)) invalidate_frame(*w);
    top = top_of(*w) ? top_of(*w)->handle : 0;
    activate_it = top_level && shown && !(flags & SWP_NOACTIVATE);
    leaving = was_shown && !shown;
    // The procedure learns from these bits what really changed: a call that asked for the present
    // size is reported as SWP_NOSIZE.
    if (!sized) wp.flags |= SWP_NOSIZE;
    if (!moved) wp.flags |= SWP_NOMOVE;
    // WM_SIZE and WM_MOVE follow the client area, which a new frame moves too.
    if (!sized && width(client) == width(old_client) && height(client) == height(old_client))
      wp.flags |= kNoClientSize;
    if (!moved && client.left == old_client.left && client.top == old_client.top) wp.flags |= kNoClientMove;
    // While the first size report is still owed, the bits are cleared again, so size and position
    // are reported even though nothing changed.
    if (w->paint_flags & kPaintNeedSize)
      wp.flags &= ~static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE | kNoClientSize | kNoClientMove);
  }
  // The buffer is fitted and the DCs refreshed before WM_WINDOWPOSCHANGED, so that drawing done in
  // answer to it goes to a buffer of the new size. Both calls are made after Lock is released, and
  // fit_framebuffer takes it itself.
  if (top_level && shown) fit_framebuffer(handle);
  if (top) refresh_dcs(top);
  wp.x = window.left;
  wp.y = window.top;
  wp.cx = width(window);
  wp.cy = height(window);
  call_window_proc(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  // Activation is given up or taken after the procedure has been told of the new placement.
  if (leaving) window_leaving(handle, true);
  if (activate_it) activate(handle, false);
  return TRUE;
}

// Turns a show command into a target rectangle, style bits and SWP flags, then leaves the placing
// to set_window_pos. The result is whether the window was visible before, not whether the call
// worked.
BOOL show_window(uint32_t handle, int cmd) {
  bool was_visible, was_shown, child, minimized, maximized;
  RECT rect, restore;
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    was_visible = (w->style & WS_VISIBLE) != 0;
    was_shown = is_shown(*w);
    child = (w->flags & kWindowChild) != 0;
    minimized = (w->style & WS_MINIMIZE) != 0;
    maximized = (w->style & WS_MAXIMIZE) != 0;
    rect = w->window_rect;
    restore = w->restore_rect;
  }
  // Starts as a change that moves nothing. The size and move bits are taken out later if the
  // target differs from the present rectangle.
  UINT swp = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
  bool show = true, activate_it = false;
  RECT target = rect;
  uint32_t set_bits = 0, clear_bits = 0;
  switch (cmd) {
    case SW_HIDE:
      show = false;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      if (!child && !minimized) {
        // The restore rectangle is taken just from a normal window. When a maximized one is
        // minimized, its present rectangle is the full-screen one, so the earlier normal rectangle
        // is kept.
        if (!maximized) restore = rect;
        target = minimized_rect();
        set_bits = WS_MINIMIZE;
        clear_bits = WS_MAXIMIZE;
      }
      activate_it = cmd == SW_SHOWMINIMIZED;
      break;
    case SW_SHOWMAXIMIZED:
      if (!child && !maximized) {
        if (!minimized) restore = rect;
        // maximized_rect needs the style alone, so that is copied under Lock and the rectangle is
        // worked out without it.
        WindowRecord copy{};
        {
          Lock lock;
          if (WindowRecord* w = find_window(handle)) copy.style = w->style;
        }
        target = maximized_rect(copy);
        set_bits = WS_MAXIMIZE;
        clear_bits = WS_MINIMIZE;
      }
      activate_it = true;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
      // A window that is already normal keeps its present rectangle; these commands then just show
      // it and perhaps activate it.
      if (minimized || maximized) {
        target = restore;
        clear_bits = WS_MINIMIZE | WS_MAXIMIZE;
      }
      activate_it = cmd != SW_SHOWNOACTIVATE;
      break;
    case SW_SHOW:
      activate_it = true;
      break;
    default:  // SW_SHOWNA
      break;
  }
  if (child) activate_it = false;
  // Sent just when visibility changes, and before the style does, so the procedure still finds the
  // old state.
  if (show != was_visible) call_window_proc(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    // The procedure may have destroyed the window while handling WM_SHOWWINDOW.
    if (w == nullptr) return was_visible ? TRUE : FALSE;
    w->restore_rect = restore;
    bool changed_state = ((w->style & ~clear_bits) | set_bits) != w->style;
    w->style = (w->style & ~clear_bits) | set_bits;
    // A change between normal, minimized and maximized may alter the frame, so the client area is
    // asked for again even if the size happens to match.
    if (changed_state) swp |= SWP_FRAMECHANGED;
  }
  if (std::memcmp(&target, &rect, sizeof rect) != 0) swp &= ~static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE);
  swp |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  if (!activate_it) swp |= SWP_NOACTIVATE;
  // HWND_TOP has no effect here, because swp still carries SWP_NOZORDER.
  set_window_pos(handle, HWND_TOP, target.left, target.top, width(target), height(target), swp);
  // A window hidden or minimized hands on the activation, the focus and the capture.
  bool shown_now = false;
  {
    Lock lock;
    if (WindowRecord* w = find_window(handle)) shown_now = is_shown(*w);
  }
  // Minimizing sets WS_MINIMIZE before set_window_pos runs, which then already finds the window
  // not shown and does not see it leave. The state from the start of this function catches that
  // case.
  if (was_shown && !shown_now) window_leaving(handle, true);
  return was_visible ? TRUE : FALSE;
}

// Top-level windows of the machine, topmost first.
std::vector<WindowRecord*> top_levels_in_z_order() {
  std::vector<WindowRecord*> out;
  // Handle 0 marks a slot without a window. The pointers lead into the table, so callers keep Lock
  // for as long as they use the result.
  for (WindowRecord& w : table().windows)
    if (w.handle != 0 && !(w.flags & (kWindowChild | kWindowMessageOnly | kWindowDestroying))) out.push_back(&w);
  std::sort(out.begin(), out.end(), [](const WindowRecord* a, const WindowRecord* b) {
    bool ta = a->ex_style & WS_EX_TOPMOST, tb = b->ex_style & WS_EX_TOPMOST;
    // Topmost windows come before all others whatever their number. Within a group the higher
    // z_order wins, and equal numbers fall back to the higher handle, so the order stays definite.
    if (ta != tb) return ta;
    return a->z_order != b->z_order ? a->z_order > b->z_order : a->handle > b->handle;
  });
  return out;
}

// Right and bottom lie outside, so a point on the edge shared by two neighbours belongs to just
// one: 0 to 10 holds 9 but not 10.
bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The deepest child of `w` under a screen point (w itself when none).
WindowRecord* deepest_at(WindowRecord& w, POINT screen, bool skip_disabled) {
  // Goes down one level at a time while the point lies in the client area of the current window. A
  // point on a frame or caption stops the walk there, since children are shown inside the client
  // area.
  WindowRecord* cur = &w;
  for (uint32_t steps = 0; steps < kMaxSteps; ++steps) {
    POINT c = client_screen_origin(*cur);
    RECT client = offset(client_rect_of(*cur), c.x, c.y);
    if (!contains(client, screen)) return cur;
    WindowRecord* found = nullptr;
    std::vector<WindowRecord*> kids = children(*cur);
    // The list runs bottom first, so it is searched from the end and the first hit is the child
    // lying on top. A disabled child can be passed over, and what lies beneath it then gets the
    // point.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      WindowRecord* k = *it;
      if (!(k->style & WS_VISIBLE)) continue;
      if (skip_disabled && (k->style & WS_DISABLED)) continue;
      POINT o = window_screen_origin(*k);
      if (contains(RECT{o.x, o.y, o.x + width(k->window_rect), o.y + height(k->window_rect)}, screen)) {
        found = k;
        break;
      }
    }
    if (found == nullptr) return cur;
    cur = found;
  }
  return cur;
}

}  // namespace

// Links a child window under another parent of the same process, keeping
// its position (now in the new parent's client coordinates) and z-order top
// among its new siblings; what it covered and where it now lies are painted
// again. The old parent, or null with the error.
HWND set_parent(uint32_t handle, uint32_t new_parent) {
  uint32_t old_parent = 0, old_top = 0, new_top = 0;
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    WindowRecord* p = find_window(new_parent);
    if (w == nullptr || p == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    // A window cannot go under itself or one of its descendants, which would close the parent
    // links into a loop.
    if (!(w->flags & kWindowChild) || is_self_or_descendant(new_parent, handle))
      return k32::fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
    old_parent = w->parent;
    if (old_parent == new_parent) return to_hwnd(old_parent);
    WindowRecord* t = top_of(*w);
    old_top = t ? t->handle : 0;
    if (WindowRecord* op = parent_of(*w); op && is_shown(*w)) {
      // The old parent's area is marked while the window still belongs to it; after unlinking,
      // that parent can no longer be reached from the record.
      RECT was = w->window_rect;
      invalidate(*op, &was, true, true);
    }
    // The order matters: unlink_child finds the old siblings through w->parent, so it has to run
    // before the parent is replaced. link_child then appends at the top end, and a fresh z_order
    // agrees with that place.
    unlink_child(*w);
    w->parent = new_parent;
    link_child(*p, *w);
    w->z_order = table().header.next_z++;
    t = top_of(*w);
    new_top = t ? t->handle : 0;
    invalidate(*w, nullptr, true, true);
    invalidate_frame(*w);
  }
  // Drawing in the window may now go to another top-level window's buffer, so the DCs under both
  // are refreshed, after Lock is released.
  if (old_top) refresh_dcs(old_top);
  if (new_top && new_top != old_top) refresh_dcs(new_top);
  return to_hwnd(old_parent);
}

bool is_layer_call(UINT msg) { return msg == kCallShowWindow || msg == kCallSetWindowPos || msg == kCallSetParent; }

// The receiving side of the private messages. Ownership is checked again here, and 0 is the answer
// for a window that is gone or not this thread's, which the senders turn into FALSE or an error.
LRESULT answer_layer_call(uint32_t hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  {
    Lock lock;
    WindowRecord* w = find_window(hwnd);
    if (w == nullptr || !owned_here(*w)) return 0;
  }
  if (msg == kCallShowWindow) return show_window(hwnd, static_cast<int>(wparam));
  if (msg == kCallSetParent)
    return static_cast<LRESULT>(from_hwnd(set_parent(hwnd, static_cast<uint32_t>(wparam))));
  uint64_t wv = static_cast<uint64_t>(wparam), lv = static_cast<uint64_t>(lparam);
  // Undoes pack_window_pos: the handle's halves are joined again, and positions go through sign24
  // because they may be negative. Sizes were clamped to 0 or more and need no sign.
  uint32_t after = static_cast<uint32_t>(((wv >> 48) & 0xFFFF) | (((lv >> 46) & 0xFFFF) << 16));
  int x = sign24(wv), y = sign24(wv >> 24);
  int cx = static_cast<int>(lv & 0x7FFF), cy = static_cast<int>((lv >> 15) & 0x7FFF);
  UINT flags = static_cast<UINT>((lv >> 30) & 0xFFFF);
  return set_window_pos(hwnd, after_hwnd(after), x, y, cx, cy, flags);
}

// ---- the tree ----

std::vector<WindowRecord*> children(const WindowRecord& parent) {
  // Gives the children bottom first. The walk ends at the first link that leads to no window or to
  // one that does not name this parent, so a damaged chain yields the part before the break. The
  // pointers lead into the table and need Lock held.
  std::vector<WindowRecord*> out;
  uint32_t h = parent.first_child;
  for (uint32_t steps = 0; h != 0 && steps < kMaxSteps; ++steps) {
    WindowRecord* c = find_window(h);
    if (c == nullptr || c->parent != parent.handle || !(c->flags & kWindowChild)) break;
    out.push_back(c);
    h = c->next_sibling;
  }
  return out;
}

// Appends at the top end of the list. The parent and z_order fields are left to the caller, and
// child.parent should name this parent, or children() stops when it reaches the new entry.
void link_child(WindowRecord& parent, WindowRecord& child) {
  std::vector<WindowRecord*> order = children(parent);
  order.erase(std::remove(order.begin(), order.end(), &child), order.end());
  child.next_sibling = 0;
  if (order.empty()) {
    parent.first_child = child.handle;
  } else {
    order.back()->next_sibling = child.handle;
  }
}

// Links the remaining siblings together, so that later walks do not run through this record. The
// parent and z_order fields of the child keep their values.
void unlink_child(WindowRecord& child) {
  WindowRecord* parent = parent_of(child);
  if (parent == nullptr) return;
  std::vector<WindowRecord*> order = children(*parent);
  order.erase(std::remove(order.begin(), order.end(), &child), order.end());
  parent->first_child = order.empty() ? 0 : order.front()->handle;
  for (size_t i = 0; i < order.size(); ++i) order[i]->next_sibling = i + 1 < order.size() ? order[i + 1]->handle : 0;
  child.next_sibling = 0;
}

// A top-level window gives null even when it has an owner: ownership is a separate link and adds
// nothing to coordinates or clipping.
WindowRecord* parent_of(const WindowRecord& w) {
  if (!(w.flags & kWindowChild)) return nullptr;
  return find_window(w.parent);
}

// A top-level window is its own top. Null means that the parent chain is broken, and callers have
// to check for it.
WindowRecord* top_of(WindowRecord& w) {
  WindowRecord* cur = &w;
  for (uint32_t steps = 0; cur != nullptr && steps < kMaxSteps; ++steps) {
    if (!(cur->flags & kWindowChild)) return cur;
    cur = parent_of(*cur);
  }
  return nullptr;
}

// ---- geometry ----

RECT nc_insets(uint32_t style, uint32_t ex_style, bool child, int menu_height) {
  int dpi = metrics::screen().dpi;
  int side = 0;
  // Just one frame counts, and a sizing frame is preferred to a dialog frame and that to a plain
  // border. A caption window also has the border bits, so adding them all up would make the frame
  // too thick.
  if (style & WS_THICKFRAME)
    side = metrics::get(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
    side = metrics::get(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    side = metrics::get(SM_CXBORDER);
  RECT r{side, side, side, side};
  // WS_CAPTION is the border and dialog frame bits together, so both must be set; a window with
  // just one of them has no caption. With a frame of 4, a caption of 18 and a menu of 19, top
  // comes to 4 + 18 + 1 + 19 = 42.
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += ((ex_style & WS_EX_TOOLWINDOW) ? metrics::small_caption_bar(dpi) : metrics::caption_bar(dpi)) + 1;
  if (!child && menu_height > 0) r.top += menu_height;
  int edge = 0;
  if (ex_style & WS_EX_CLIENTEDGE) edge += metrics::get(SM_CXEDGE);
  if (ex_style & WS_EX_STATICEDGE) edge += metrics::get(SM_CXBORDER);
  r.left += edge;
  r.top += edge;
  r.right += edge;
  r.bottom += edge;
  if (style & WS_VSCROLL) r.right += metrics::get(SM_CXVSCROLL);
  if (style & WS_HSCROLL) r.bottom += metrics::get(SM_CYHSCROLL);
  return r;
}

// Without a menu code of its own the bar is one row, when the window has a menu.
__attribute__((weak)) int menu_bar_height(uint32_t hwnd, int) {
  // This weak definition gives way at link time to an ordinary one. Its width argument is unused
  // because one row does not depend on the width.
  return menus::window_menu(hwnd) ? metrics::get(SM_CYMENU) : 0;
}

namespace {

// Where w's window rectangle starts, counted through its parents' client
// areas up to its top-level window: on the screen with the top-level
// window's own place, in the top-level window without it.
POINT origin_through_parents(const WindowRecord& w, bool with_top_level) {
  POINT p{0, 0};
  const WindowRecord* cur = &w;
  for (uint32_t steps = 0; cur != nullptr && steps < kMaxSteps; ++steps) {
    bool child = (cur->flags & kWindowChild) != 0;
    if (child || with_top_level) {
      p.x += cur->window_rect.left;
      p.y += cur->window_rect.top;
    }
    if (!child) return p;
    const WindowRecord* parent = parent_of(*cur);
    if (parent == nullptr) return p;
    p.x += parent->client_rect.left;
    p.y += parent->client_rect.top;
    cur = parent;
  }
  return p;
}

// ClientToScreen (`sign` 1) and ScreenToClient (-1): the point moved by where
// the window's client area is on the screen; the desktop's is at 0, 0.
BOOL move_by_client_origin(HWND hwnd, LPPOINT point, int sign) {
  if (point == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  if (hwnd == GetDesktopWindow()) return TRUE;
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  POINT o = client_screen_origin(*w);
  point->x += sign * o.x;
  point->y += sign * o.y;
  return TRUE;
}

}  // namespace

POINT window_screen_origin(const WindowRecord& w) { return origin_through_parents(w, true); }

POINT client_screen_origin(const WindowRecord& w) {
  POINT p = window_screen_origin(w);
  return POINT{p.x + w.client_rect.left, p.y + w.client_rect.top};
}

POINT framebuffer_origin(const WindowRecord& w) { return origin_through_parents(w, false); }

// The window and all its ancestors must be visible, and the top one neither minimized nor
// message-only. WS_VISIBLE alone does not tell this. A chain that does not reach a top-level
// window counts as hidden.
bool is_shown(const WindowRecord& w) {
  const WindowRecord* cur = &w;
  for (uint32_t steps = 0; cur != nullptr && steps < kMaxSteps; ++steps) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (!(cur->flags & kWindowChild)) return !(cur->style & WS_MINIMIZE) && !(cur->flags & kWindowMessageOnly);
    cur = parent_of(*cur);
  }
  return false;
}

// A disabled ancestor disables everything below it, and a broken parent chain counts as disabled.
bool is_enabled(const WindowRecord& w) {
  const WindowRecord* cur = &w;
  for (uint32_t steps = 0; cur != nullptr && steps < kMaxSteps; ++steps) {
    if (cur->style & WS_DISABLED) return false;
    if (!(cur->flags & kWindowChild)) return true;
    cur = parent_of(*cur);
  }
  return false;
}

RECT client_rect_of(const WindowRecord& w) { return RECT{0, 0, width(w.client_rect), height(w.client_rect)}; }

bool is_overlapped(const WindowRecord& w) { return !(w.flags & kWindowChild) && !(w.style & WS_POPUP); }

// What may be drawn, in the coordinates of the top-level window's buffer. It starts with the
// client area or the whole window, is cut to each ancestor's client area and then loses covering
// siblings and children where the styles ask for it. A hidden window or a missing parent gives an
// empty region.
gdi::Region visible_region(const WindowRecord& w, bool client) {
  if (!is_shown(w)) return gdi::Region();
  POINT o = framebuffer_origin(w);
  RECT r = client ? offset(w.client_rect, o.x, o.y) : RECT{o.x, o.y, o.x + width(w.window_rect), o.y + height(w.window_rect)};
  gdi::Region region(r);
  const WindowRecord* cur = &w;
  for (uint32_t steps = 0; steps < kMaxSteps && (cur->flags & kWindowChild); ++steps) {
    WindowRecord* parent = parent_of(*cur);
    if (parent == nullptr) return gdi::Region();
    POINT po = framebuffer_origin(*parent);
    region = gdi::Region::combine(region, gdi::Region(offset(parent->client_rect, po.x, po.y)), RGN_AND);
    // Tested at each level on the way up, so a sibling covering an ancestor also cuts this window.
    // A higher z_order lies above; siblings below or hidden take nothing away.
    if (cur->style & WS_CLIPSIBLINGS) {
      for (WindowRecord* s : children(*parent)) {
        if (s == cur || s->z_order <= cur->z_order || !(s->style & WS_VISIBLE)) continue;
        POINT so = framebuffer_origin(*s);
        RECT sr{so.x, so.y, so.x + width(s->window_rect), so.y + height(s->window_rect)};
        region = gdi::Region::combine(region, gdi::Region(sr), RGN_DIFF);
      }
    }
    cur = parent;
  }
  // Just the direct children are cut out, since grandchildren show inside them anyway.
  if (w.style & WS_CLIPCHILDREN) {
    for (WindowRecord* c : children(w)) {
      if (!(c->style & WS_VISIBLE)) continue;
      POINT co = framebuffer_origin(*c);
      RECT cr{co.x, co.y, co.x + width(c->window_rect), co.y + height(c->window_rect)};
      region = gdi::Region::combine(region, gdi::Region(cr), RGN_DIFF);
    }
  }
  return region;
}

// Looks for the window under the point within one top-level window. That window itself is the
// answer when no enabled, visible child is hit.
uint32_t window_at(uint32_t top, POINT screen) {
  WindowRecord* w = find_window(top);
  if (w == nullptr) return 0;
  return deepest_at(*w, screen, true)->handle;
}

// Top-level rectangles are already in screen coordinates, so the first shown one holding the
// point, searched from the topmost down, is the one on top.
uint32_t top_level_at(POINT screen) {
  for (WindowRecord* w : top_levels_in_z_order())
    if (is_shown(*w) && contains(w->window_rect, screen)) return w->handle;
  return 0;
}

// ---- the window's lifetime ----

void place_new_window(WindowRecord& w, int x, int y, int cx, int cy, uint32_t class_style) {
  bool child = (w.flags & kWindowChild) != 0;
  w.class_style = class_style;
  if (!child && !(w.style & WS_POPUP) && !(w.flags & kWindowMessageOnly))
    w.style |= WS_CAPTION | WS_CLIPSIBLINGS;  // overlapped windows always have a caption
  if ((w.style & (WS_DLGFRAME | WS_THICKFRAME)) || (w.ex_style & WS_EX_DLGMODALFRAME)) w.ex_style |= WS_EX_WINDOWEDGE;
  // Default positions step down and to the right in a cycle of eight: with next_z at 13 the step
  // is 5 * 22 = 110 and the window starts at 132, 132. The rectangle is shifted as a whole, so its
  // size can still be read as the default below.
  if (!child && x == CW_USEDEFAULT) {
    int step = static_cast<int>(table().header.next_z % 8) * kCascadeStep;
    w.window_rect = offset(w.window_rect, kCascadeStep + step - w.window_rect.left, kCascadeStep + step - w.window_rect.top);
  }
  w.window_rect.left = clamp_position(x == CW_USEDEFAULT ? w.window_rect.left : x);
  w.window_rect.top = clamp_position(x == CW_USEDEFAULT ? w.window_rect.top : y);
  int w_cx = clamp_side(cx == CW_USEDEFAULT ? width(w.window_rect) : cx);
  // A default width makes the height default too, whatever cy says.
  int w_cy = clamp_side(cy == CW_USEDEFAULT || cx == CW_USEDEFAULT ? height(w.window_rect) : cy);
  // Sizing frames and overlapped windows are held to the largest tracking size. A popup without a
  // sizing frame may be larger.
  if (!child && ((w.style & WS_THICKFRAME) || !(w.style & WS_POPUP))) {
    w_cx = std::min(w_cx, metrics::get(SM_CXMAXTRACK));
    w_cy = std::min(w_cy, metrics::get(SM_CYMAXTRACK));
  }
  w.window_rect.right = w.window_rect.left + w_cx;
  w.window_rect.bottom = w.window_rect.top + w_cy;
  w.restore_rect = w.window_rect;
  // A first value without the menu. first_client works it out again with the menu's height and the
  // procedure's answer.
  w.client_rect = default_client(w, 0);
  // Linking appends the child above its existing siblings.
  if (child)
    if (WindowRecord* p = find_window(w.parent)) link_child(*p, w);
  // Overlapped windows owe their first size report to a later set_window_pos; others get it from
  // window_created.
  w.paint_flags = is_overlapped(w) ? kPaintNeedSize : 0;
  note_window_of_thread(w.handle);
}

// Sends the first WM_SIZE and WM_MOVE for children and popups. The numbers are copied under Lock
// because the procedure runs without it.
void window_created(uint32_t hwnd) {
  bool overlapped;
  int cx, cy;
  POINT at;
  {
    Lock lock;
    WindowRecord* w = find_window(hwnd);
    if (w == nullptr) return;
    overlapped = is_overlapped(*w);
    cx = width(w->client_rect);
    cy = height(w->client_rect);
    at = POINT{w->window_rect.left + w->client_rect.left, w->window_rect.top + w->client_rect.top};
    if (!overlapped) w->paint_flags &= ~kPaintNeedSize;
  }
  metrics::publish_dpi();
  if (overlapped) return;  // WM_SIZE and WM_MOVE come with the first showing
  call_window_proc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy));
  call_window_proc(hwnd, WM_MOVE, 0, MAKELPARAM(at.x, at.y));
}

void window_destroying(uint32_t hwnd) {
  bool visible;
  {
    Lock lock;
    WindowRecord* w = find_window(hwnd);
    if (w == nullptr) return;
    visible = (w->style & WS_VISIBLE) != 0;
  }
  // Hiding goes through set_window_pos, so the procedure gets the position messages and a parent
  // repaints what the child covered. The position, size and order arguments are ignored because of
  // the flags.
  if (visible)
    set_window_pos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  window_leaving(hwnd, true);
}

// The client area a new window gets from WM_NCCALCSIZE (its menu is known by now).
void first_client(uint32_t hwnd) {
  // The styles' answer is stored first and then offered to the procedure as the old client area,
  // so a look at the client area during WM_NCCALCSIZE finds a fitting value. Each step looks the
  // window up again, as it may be gone.
  bool child;
  RECT window;
  {
    Lock lock;
    WindowRecord* w = find_window(hwnd);
    if (w == nullptr) return;
    child = (w->flags & kWindowChild) != 0;
    window = w->window_rect;
  }
  // A child has no menu bar. The height is asked for between the two locks, not while one is held.
  int menu_height = child ? 0 : menu_bar_height(hwnd, width(window));
  RECT d;
  {
    Lock lock;
    WindowRecord* w = find_window(hwnd);
    if (w == nullptr) return;
    d = default_client(*w, menu_height);
    w->client_rect = d;
  }
  RECT c = calc_client(hwnd, window, window, offset(d, window.left, window.top), true);
  Lock lock;
  if (WindowRecord* w = find_window(hwnd)) w->client_rect = offset(c, -window.left, -window.top);
}

void send_minmax(uint32_t hwnd) {
  MINMAXINFO info{};
  info.ptMaxSize = POINT{metrics::get(SM_CXMAXIMIZED), metrics::get(SM_CYMAXIMIZED)};
  info.ptMaxPosition = POINT{-4, -4};
  info.ptMinTrackSize = POINT{metrics::get(SM_CXMINTRACK), metrics::get(SM_CYMINTRACK)};
  info.ptMaxTrackSize = POINT{metrics::get(SM_CXMAXTRACK), metrics::get(SM_CYMAXTRACK)};
  call_window_proc(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
}

LRESULT send(uint32_t hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return SendMessageA(to_hwnd(hwnd), msg, wparam, lparam);
}

}  // namespace user32::layer

// ---- what the window table calls ----

namespace user32 {

void release_window_layer(WindowRecord& w) {
  using namespace layer;
  Table& t = table();
  // Done while the record still names its parent, so the sibling chain no longer leads to this
  // window.
  if (w.flags & kWindowChild) unlink_child(w);
  // A window still waiting for a paint gives back its count in the queue. The tests keep the index
  // inside the table and the count from dropping below 0.
  if (needs_paint(w) && w.queue < kMaxQueues && t.queues[w.queue].generation != 0 && t.queues[w.queue].paints > 0)
    --t.queues[w.queue].paints;
  if (t.header.capture == w.handle) t.header.capture = 0;
  // Children draw into their top-level window's buffer and have no file to remove.
  if (!(w.flags & kWindowChild) && w.framebuffer != 0) {
    extern void unlink_framebuffer_file(uint32_t hwnd, uint32_t serial);
    unlink_framebuffer_file(w.handle, w.framebuffer);
  }
}

}  // namespace user32

using namespace user32;
using namespace user32::layer;

extern "C" {

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  return window_pos(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags);
}

// The null insert-after handle is ignored because SWP_NOZORDER is set. Without bRepaint the window
// is moved but its contents are not marked for painting.
BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return window_pos(hWnd, nullptr, X, Y, nWidth, nHeight,
                    SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  if (nCmdShow < SW_HIDE || nCmdShow > SW_FORCEMINIMIZE) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  uint32_t handle = from_hwnd(hWnd);
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (!owned_by_this_thread(*w)) {
      // Lock is released before sending, because the owner takes it in answer_layer_call. The
      // reply is again the earlier visibility.
      lock.unlock();
      return SendMessageA(hWnd, kCallShowWindow, static_cast<WPARAM>(nCmdShow), 0) ? TRUE : FALSE;
    }
  }
  return show_window(handle, nCmdShow);
}

// Child windows move under another window of the same process (as the
// system asks of SetParent); a top-level window, the desktop, HWND_MESSAGE
// or a window of another process as either side is refused.
HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
  uint32_t handle = from_hwnd(hWndChild), parent = from_hwnd(hWndNewParent);
  if (hWndNewParent == nullptr || hWndNewParent == GetDesktopWindow() || hWndNewParent == HWND_MESSAGE)
    return k32::fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    WindowRecord* p = find_window(parent);
    if (w == nullptr || p == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    int32_t pid = ProcessState::get().pid;
    // Both sides must belong to this process, though they may belong to different threads; the
    // child's thread then does the work.
    if (w->owner_pid != pid || p->owner_pid != pid) return k32::fail(ERROR_ACCESS_DENIED, HWND(nullptr));
    if (!owned_here(*w)) {
      lock.unlock();
      auto old = static_cast<uint32_t>(SendMessageA(hWndChild, kCallSetParent, parent, 0));
      // The owner answers 0 for any refusal. Its last error was set in its own thread and does not
      // come back with the reply, so one is set here.
      return old ? to_hwnd(old) : k32::fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
    }
  }
  // set_parent checks both windows again, since Lock was released in between.
  return set_parent(handle, parent);
}

// SWP_NOACTIVATE is not given, so a shown top-level window is activated as well as raised.
BOOL WINAPI BringWindowToTop(HWND hWnd) {
  return window_pos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  // The desktop's handle has no record in the table, so it is answered from the screen size before
  // the lookup.
  if (hWnd == GetDesktopWindow()) {
    metrics::Screen s = metrics::screen();
    *lpRect = RECT{0, 0, s.width, s.height};
    return TRUE;
  }
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  POINT o = window_screen_origin(*w);
  *lpRect = RECT{o.x, o.y, o.x + width(w->window_rect), o.y + height(w->window_rect)};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  if (hWnd == GetDesktopWindow()) return GetWindowRect(hWnd, lpRect);
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  *lpRect = client_rect_of(*w);
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) { return move_by_client_origin(hWnd, lpPoint, 1); }

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) { return move_by_client_origin(hWnd, lpPoint, -1); }

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  if (cPoints > 0 && lpPoints == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, 0);
  // A null window means the screen and keeps the origin 0, 0. Both client origins are found first,
  // so a bad handle fails before any point is changed.
  POINT from{0, 0}, to{0, 0};
  if (hWndFrom && hWndFrom != GetDesktopWindow() && !ClientToScreen(hWndFrom, &from)) return 0;
  if (hWndTo && hWndTo != GetDesktopWindow() && !ClientToScreen(hWndTo, &to)) return 0;
  int dx = from.x - to.x, dy = from.y - to.y;
  for (UINT i = 0; i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // Two windows with the same origin give 0, which is also the failure value; clearing the last
  // error lets the caller tell them apart.
  SetLastError(0);
  // The horizontal shift is in the low word, the vertical one in the high word: origins 114, 143
  // and 104, 123 give 10 and 20, so 0x0014000A.
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (lpRect == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  RECT in = nc_insets(dwStyle, dwExStyle, false, bMenu ? metrics::get(SM_CYMENU) : 0);
  // Scroll bars are not part of the adjustment, as on Windows.
  if (dwStyle & WS_VSCROLL) in.right -= metrics::get(SM_CXVSCROLL);
  if (dwStyle & WS_HSCROLL) in.bottom -= metrics::get(SM_CYHSCROLL);
  // Grows a wanted client rectangle outwards into a window rectangle. With insets of 4, 23, 4, 4
  // the rectangle 0, 0, 200, 100 becomes -4, -23, 204, 104.
  lpRect->left -= in.left;
  lpRect->top -= in.top;
  lpRect->right += in.right;
  lpRect->bottom += in.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
  return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

HWND WINAPI GetDesktopWindow(void) {
  // A handle no window slot can have (slot 0xFFFF lies past the table).
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x0001FFFF));
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
  auto pick = [](const std::vector<WindowRecord*>& list, const WindowRecord* w, UINT cmd) -> HWND {
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), w);
    switch (cmd) {
      case GW_HWNDFIRST: return to_hwnd(list.front()->handle);
      case GW_HWNDLAST: return to_hwnd(list.back()->handle);
      // The last window has no next one and the first no previous one; both give null without
      // setting an error, as does a window not found in the list.
      case GW_HWNDNEXT: return it != list.end() && it + 1 != list.end() ? to_hwnd((*(it + 1))->handle) : nullptr;
      case GW_HWNDPREV: return it != list.end() && it != list.begin() ? to_hwnd((*(it - 1))->handle) : nullptr;
      default: return nullptr;
    }
  };
  switch (uCmd) {
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV:
      // Siblings in Windows' order: children as they were made (the dialog order),
      // top-level windows from the topmost down.
      if (w->flags & kWindowChild) {
        WindowRecord* parent = parent_of(*w);
        return parent ? pick(children(*parent), w, uCmd) : nullptr;
      }
      return pick(top_levels_in_z_order(), w, uCmd);
    case GW_OWNER:
      // A child has a parent, not an owner, so it gives null here.
      return (w->flags & kWindowChild) ? nullptr : to_hwnd(w->owner);
    case GW_CHILD: {
      std::vector<WindowRecord*> kids = children(*w);
      return kids.empty() ? nullptr : to_hwnd(kids.front()->handle);
    }
    case GW_ENABLEDPOPUP:
      return nullptr;
    default:
      return k32::fail(ERROR_INVALID_GW_COMMAND, HWND(nullptr));
  }
}

HWND WINAPI GetTopWindow(HWND hWnd) {
  if (hWnd == nullptr || hWnd == GetDesktopWindow()) {
    Lock lock;
    std::vector<WindowRecord*> tops = top_levels_in_z_order();
    return tops.empty() ? nullptr : to_hwnd(tops.front()->handle);
  }
  return GetWindow(hWnd, GW_CHILD);
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
  switch (gaFlags) {
    case GA_PARENT:
      // A top-level window's parent is the desktop, even when the window has an owner.
      return (w->flags & kWindowChild) ? to_hwnd(w->parent) : GetDesktopWindow();
    case GA_ROOT: {
      WindowRecord* t = top_of(*w);
      return t ? to_hwnd(t->handle) : nullptr;
    }
    case GA_ROOTOWNER: {
      WindowRecord* t = top_of(*w);
      // Climbs from owner to owner, starting at the top-level window. An owner that no longer
      // exists ends the climb at the last window found.
      for (uint32_t steps = 0; t && t->owner && steps < kMaxWindows; ++steps) {
        WindowRecord* o = find_window(t->owner);
        if (o == nullptr) break;
        t = o;
      }
      return t ? to_hwnd(t->handle) : nullptr;
    }
    default:
      return k32::fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
  }
}

// Any depth counts, so a grandchild is a child too, but a window is not its own child. An unknown
// window gives FALSE without an error.
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  for (uint32_t steps = 0; w != nullptr && (w->flags & kWindowChild) && steps < kMaxWindows; ++steps) {
    if (w->parent == from_hwnd(hWndParent)) return TRUE;
    w = find_window(w->parent);
  }
  return FALSE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND hWnd) {
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

HWND WINAPI WindowFromPoint(POINT Point) {
  Lock lock;
  WindowRecord* top = find_window(top_level_at(Point));
  if (top == nullptr) return nullptr;
  // Disabled children are passed over, so the point goes to what lies beneath them or to their
  // parent.
  return to_hwnd(deepest_at(*top, Point, true)->handle);
}

HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  Lock lock;
  WindowRecord* w = find_window(hWndParent);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
  // The point is in the parent's client coordinates, as the children's rectangles are, so no
  // conversion is needed. Outside the client area the answer is null.
  if (!contains(client_rect_of(*w), Point)) return nullptr;
  std::vector<WindowRecord*> kids = children(*w);
  // Just direct children are tried, the upper ones first, and hidden or disabled ones count too.
  // If none is hit, the parent itself is the answer.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (contains((*it)->window_rect, Point)) return to_hwnd((*it)->handle);
  return hWndParent;
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
  if (lpwndpl == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  bool minimized = w->style & WS_MINIMIZE, maximized = w->style & WS_MAXIMIZE;
  lpwndpl->length = sizeof(WINDOWPLACEMENT);
  lpwndpl->flags = 0;
  lpwndpl->showCmd = minimized ? SW_SHOWMINIMIZED : maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  lpwndpl->ptMinPosition = POINT{-1, -1};
  lpwndpl->ptMaxPosition = POINT{-1, -1};
  // A minimized or maximized window reports the rectangle it would return to, not the one it has
  // now.
  lpwndpl->rcNormalPosition = (minimized || maximized) ? w->restore_rect : w->window_rect;
  return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
  if (lpwndpl == nullptr || lpwndpl->length != sizeof(WINDOWPLACEMENT))
    return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  bool min_or_max;
  {
    Lock lock;
    WindowRecord* w = find_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    min_or_max = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
    // A minimized or maximized window is not moved now: the rectangle is kept and takes effect
    // when the window is restored, possibly by the ShowWindow call below.
    if (min_or_max) w->restore_rect = lpwndpl->rcNormalPosition;
  }
  const RECT& r = lpwndpl->rcNormalPosition;
  if (!min_or_max && !SetWindowPos(hWnd, nullptr, r.left, r.top, width(r), height(r), SWP_NOZORDER | SWP_NOACTIVATE))
    return FALSE;
  // The result tells whether the window was visible before, not success, so it is not passed on.
  ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd));
  return TRUE;
}

}  // extern "C"
