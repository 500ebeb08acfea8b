// Painting: update regions, the WM_PAINT that GetMessageA makes when nothing
// else is waiting, BeginPaint/EndPaint, and the device contexts of windows.
//
// A window's DC is a GDI surface DC over its top-level window's framebuffer,
// its origin at the window's client (or window) corner, clipped to what of
// the window shows: its parent's client area, the siblings above it when it
// has WS_CLIPSIBLINGS, its children when it has WS_CLIPCHILDREN, and in
// BeginPaint the update region too. DCs handed out follow the window when it
// moves and draw nowhere once it is gone.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "handles.h"
#include "state.h"
#include "surface_dc.h"
#include "wait.h"
#include "window_layer.h"
#include "window_tree.h"

namespace user32::layer {
namespace {

RECT intersect(const RECT& a, const RECT& b) { return gdi::rect_intersect(a, b); }
bool empty(const RECT& r) { return gdi::rect_empty(r); }
RECT offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Reads the stored rectangles back as a region. The min keeps the copy inside the fixed update
// array even if the count were larger than it.
gdi::Region update_region(const WindowRecord& w) {
  std::vector<RECT> rects(w.update, w.update + std::min(w.update_count, kUpdateRects));
  return gdi::Region::from_rects(rects);
}

// A window gains or loses its place among its thread's windows to paint.
void count_paint(WindowRecord& w, bool before) {
  // The caller takes needs_paint before its change and this takes it after, so the queue's count
  // moves by one per window however many rectangles or flags changed. A window that gets a second
  // rectangle while it already waits is not counted twice.
  bool after = needs_paint(w);
  if (before == after || w.queue >= kMaxQueues) return;
  QueueRecord& q = table().queues[w.queue];
  if (q.generation == 0) return;
  if (after) {
    ++q.paints;
    // Changing the word before waking it lets a thread that sleeps on it see a new value. Losing a
    // paint wakes nobody, since there is nothing new to fetch.
    bump(q.change);
    k32::wake_word(&q.change);
  } else if (q.paints > 0) {
    --q.paints;
  }
}

// Replaces the stored region. When it has too many rectangles to store, its bounding box is kept
// instead, which may repaint more than was asked but never less. After a RGN_DIFF this can bring
// back part of what was just validated.
void store_update(WindowRecord& w, const gdi::Region& region) {
  const std::vector<RECT>& rects = region.rects();
  if (rects.size() <= kUpdateRects) {
    std::copy(rects.begin(), rects.end(), w.update);
    w.update_count = static_cast<uint32_t>(rects.size());
  } else {
    w.update[0] = region.box();
    w.update_count = 1;
  }
}

// The windows this thread made, for the paint search.
thread_local std::vector<uint32_t> t_windows;

// ---- DCs ----

struct WindowDc {
  // 0 for a screen DC, and for a DC whose window has been destroyed before it was released.
  uint32_t hwnd = 0;
  // The window whose framebuffer the DC draws on; refresh_dcs finds the DCs to move by it and
  // ReleaseDC reports drawing to it.
  uint32_t top = 0;
  bool client = true;
  bool own = false;       // CS_OWNDC: kept until the window goes
  bool paint = false;     // from BeginPaint: clipped to the update region too
  gdi::Region paint_clip; // framebuffer coordinates
};

// One mutex guards both maps. place_dc takes the window table's Lock while this mutex is held, so
// a thread must not wait for this mutex while it holds the Lock, or the two can deadlock.
struct Dcs {
  std::mutex mutex;
  std::unordered_map<HDC, WindowDc> dcs;
  std::unordered_map<uint32_t, HDC> own;  // CS_OWNDC windows
};

// Allocated once and never deleted, so the table is still usable while static objects are
// destroyed at process exit.
Dcs& dcs() {
  static Dcs* d = new Dcs;
  return *d;
}

// Backing pixels shared by the screen DCs that GetDC makes, each a surface of one pixel.
uint32_t g_screen_pixel[4];

// Points a DC at where its window is now (the DC table's mutex held); the
// window's top-level window, 0 when it is gone.
uint32_t place_dc(HDC hdc, const WindowDc& d) {
  POINT origin{0, 0};
  gdi::Region clip;
  uint32_t top = 0;
  {
    // The scope ends before framebuffer() and the GDI calls, so only plain values, not the record
    // pointer, are used after it.
    Lock lock;
    WindowRecord* w = find_window(d.hwnd);
    if (w != nullptr) {
      WindowRecord* t = top_of(*w);
      top = t ? t->handle : 0;
      POINT o = framebuffer_origin(*w);
      origin = d.client ? POINT{o.x + w->client_rect.left, o.y + w->client_rect.top} : o;
      clip = visible_region(*w, d.client);
      // Both regions are in framebuffer coordinates here, so they can be combined directly; the
      // shift to the DC's own coordinates comes later.
      if (d.paint) clip = gdi::Region::combine(clip, d.paint_clip, RGN_AND);
    }
  }
  Pixels px = top ? framebuffer(top) : Pixels{};
  // With no pixels to draw on, the DC gets one scratch pixel and an empty clip, so it stays a
  // valid handle whose drawing goes nowhere.
  if (!px) {
    gdi::set_surface_pixels(hdc, scratch_pixel(), 1, 1, 1);
    RECT none{0, 0, 0, 0};
    gdi::set_surface_clip(hdc, &none, 1);
    return top;
  }
  gdi::set_surface_pixels(hdc, px.base, px.width, px.height, px.stride);
  gdi::set_surface_origin(hdc, origin);
  // The surface clip is relative to the DC's origin. With the origin at (10, 30), a visible
  // rectangle (10, 30, 110, 80) becomes (0, 0, 100, 50).
  clip.offset(-origin.x, -origin.y);
  std::vector<RECT> rects = clip.rects();
  // A wholly covered window is passed as one empty rectangle, so the call still gets an array with
  // an entry and clips everything away.
  if (rects.empty()) rects.push_back(RECT{0, 0, 0, 0});
  gdi::set_surface_clip(hdc, rects.data(), static_cast<int>(rects.size()));
  return top;
}

// Creates or reuses a DC, records it and points it at the window. For a CS_OWNDC window the same
// HDC comes back each time and its entry is replaced, so a GetDC after BeginPaint also drops the
// update clip. A window DC (client false) is a fresh one even for such a class.
HDC make_dc(uint32_t hwnd, bool client, const gdi::Region* paint_clip) {
  uint32_t top = 0, class_style = 0;
  {
    // Released before the DC table's mutex is taken, which keeps the order mutex first, Lock
    // second.
    Lock lock;
    WindowRecord* w = find_window(hwnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HDC(nullptr));
    WindowRecord* t = top_of(*w);
    top = t ? t->handle : 0;
    class_style = w->class_style;
  }
  Dcs& d = dcs();
  std::lock_guard guard(d.mutex);
  bool own = client && (class_style & CS_OWNDC);
  HDC hdc = nullptr;
  if (own) {
    auto it = d.own.find(hwnd);
    if (it != d.own.end()) hdc = it->second;
  }
  if (hdc == nullptr) {
    // Starts on the scratch pixel; place_dc gives it the real pixels, origin and clip below.
    hdc = gdi::create_surface_dc(scratch_pixel(), 1, 1, 1, POINT{0, 0}, nullptr);
    if (hdc == nullptr) return nullptr;
    if (own) d.own[hwnd] = hdc;
  }
  WindowDc wd;
  wd.hwnd = hwnd;
  wd.top = top;
  wd.client = client;
  wd.own = own;
  // A pointer to an empty region still counts as a paint clip: BeginPaint with nothing to update
  // gives a DC that draws nothing.
  wd.paint = paint_clip != nullptr;
  if (paint_clip) wd.paint_clip = *paint_clip;
  // Has to come before the entry is moved into the table, since the move empties wd's region.
  place_dc(hdc, wd);
  d.dcs[hdc] = std::move(wd);
  return hdc;
}

bool paint_now(uint32_t hwnd, bool children);

}  // namespace

// A pending erase alone does not make a window due: kPaintErase only matters together with update
// rectangles or an internal paint.
bool needs_paint(const WindowRecord& w) {
  return w.update_count > 0 || (w.paint_flags & (kPaintInternal | kPaintFrame));
}

// Adds a rectangle in client coordinates, or the whole client area for null, to the update region
// and carries it down to the children it touches. The caller holds the Lock. Hidden windows and
// rectangles outside the client area change nothing.
void invalidate(WindowRecord& w, const RECT* rect, bool erase, bool children) {
  if (!is_shown(w)) return;
  RECT all = client_rect_of(w);
  RECT r = rect ? intersect(gdi::rect_normalized(*rect), all) : all;
  if (empty(r)) return;
  bool before = needs_paint(w);
  store_update(w, gdi::Region::combine(update_region(w), gdi::Region(r), RGN_OR));
  if (erase) w.paint_flags |= kPaintErase;
  count_paint(w, before);
  // WS_CLIPCHILDREN stops the descent even when the caller asks for children; invalidate_window
  // goes round this for RDW_ALLCHILDREN.
  if (!children || (w.style & WS_CLIPCHILDREN)) return;
  for (WindowRecord* k : layer::children(w)) {
    RECT part = intersect(r, k->window_rect);
    if (empty(part) || !(k->style & WS_VISIBLE)) continue;
    // A child's window_rect is in its parent's client coordinates and its client_rect is relative
    // to its own window corner, so both are subtracted. With the child at x 20 and a client offset
    // of 2, parent x 50 becomes 50 - 20 - 2 = 28. Parts that fall outside the child's client area
    // are cut off by the nested call.
    RECT in_child = offset(part, -k->window_rect.left - k->client_rect.left, -k->window_rect.top - k->client_rect.top);
    invalidate(*k, &in_child, erase, true);
    // Part of the child's frame lies under the painted area: it is drawn again too.
    RECT client_in_parent = offset(k->client_rect, k->window_rect.left, k->window_rect.top);
    RECT inside = intersect(part, client_in_parent);
    // The two differ when some of the part lies outside the child's client area, that is, on its
    // frame. RECT is four LONGs without padding, so comparing bytes is exact.
    if (std::memcmp(&inside, &part, sizeof part) != 0) invalidate_frame(*k);
  }
}

void invalidate_frame(WindowRecord& w) {
  if (!is_shown(w)) return;
  // client_rect is relative to the window's corner, so it is compared with the window's width and
  // height. In a window 200 wide, a client area from 0 to 200 leaves no side frame, while 4 to 196
  // does. A window without a frame never gets the flag, which spares it a WM_NCPAINT.
  bool has_frame = w.client_rect.left > 0 || w.client_rect.top > 0 ||
                   w.client_rect.right < w.window_rect.right - w.window_rect.left ||
                   w.client_rect.bottom < w.window_rect.bottom - w.window_rect.top;
  if (!has_frame) return;
  bool before = needs_paint(w);
  w.paint_flags |= kPaintFrame;
  count_paint(w, before);
}

// Leaves kPaintFrame set, so a frame that is due is still drawn after the client area is
// validated.
void validate_all(WindowRecord& w) {
  bool before = needs_paint(w);
  w.update_count = 0;
  w.paint_flags &= ~(kPaintErase | kPaintInternal);
  count_paint(w, before);
}

bool take_paint(Lock& lock, uint32_t hwnd_filter, bool thread_only, UINT min, UINT max, MSG* out) {
  // WM_PAINT belongs to a window, so a search for thread messages alone never yields one.
  if (thread_only) return false;
  // 0 and 0 means no filter. When min is above max the range wraps: for min 0x200 and max 0x10,
  // WM_PAINT (0x0F) passes because it is not above max.
  if (!(min == 0 && max == 0) && !(min <= max ? (WM_PAINT >= min && WM_PAINT <= max) : (WM_PAINT >= min || WM_PAINT <= max)))
    return false;
  // Each round may send one WM_NCPAINT and then search again from the start. The limit stops a
  // window that keeps invalidating frames from holding the caller here for good.
  for (int round = 0; round < 64; ++round) {
    // Looked up again each round, since the lock was let go while the window procedure ran. The
    // paint count makes the usual case, nothing to paint, cheap.
    QueueRecord* q = my_queue(lock);
    if (q == nullptr || q->paints == 0) return false;
    // Parents before their children, as the system paints them.
    WindowRecord* pick = nullptr;
    int pick_depth = 0;
    auto& mine = t_windows;
    for (size_t i = 0; i < mine.size();) {
      WindowRecord* w = find_window(mine[i]);
      // Windows that are gone leave the list here rather than when they are destroyed. The last
      // entry takes the freed slot, so i stays put to look at it next.
      if (w == nullptr || !owned_by_this_thread(*w)) {
        mine[i] = mine.back();
        mine.pop_back();
        continue;
      }
      ++i;
      if (!needs_paint(*w) || !is_shown(*w)) continue;
      if (hwnd_filter && !is_self_or_descendant(w->handle, hwnd_filter)) continue;
      int depth = 0;
      // The limit on depth ends the walk even if the parent links formed a loop.
      for (WindowRecord* p = parent_of(*w); p && depth < 64; p = parent_of(*p)) ++depth;
      // The strict comparison keeps the first window found among those of equal depth.
      if (pick == nullptr || depth < pick_depth) {
        pick = w;
        pick_depth = depth;
      }
    }
    // Possible with a nonzero count, when the waiting windows are hidden or outside hwnd_filter.
    if (pick == nullptr) return false;
    if (pick->paint_flags & kPaintFrame) {
      bool before = needs_paint(*pick);
      // Cleared before the message is sent, so a frame invalidated again by the handler is a new
      // request and is not lost.
      pick->paint_flags &= ~kPaintFrame;
      count_paint(*pick, before);
      uint32_t h = pick->handle;
      // A window procedure may call back into functions that take the Lock, so it runs unlocked.
      // Afterwards pick may be stale, hence the copied handle and the new search.
      lock.unlock();
      call_window_proc(h, WM_NCPAINT, 1, 0);
      lock.relock();
      continue;
    }
    *out = MSG{to_hwnd(pick->handle), WM_PAINT, 0, 0, message_time(),
               POINT{table().header.cursor_x, table().header.cursor_y}};
    // Nothing is cleared here: the window stays due until BeginPaint or a validate call clears it,
    // so a handler that does neither is given WM_PAINT again.
    return true;
  }
  return false;
}

void note_window_of_thread(uint32_t hwnd) { t_windows.push_back(hwnd); }

// Points the DCs on this top-level window at its present pixels, origin and clip, storing the new
// top in case the window changed parents. It takes the Lock inside, so callers must not hold it.
void refresh_dcs(uint32_t top) {
  Dcs& d = dcs();
  std::lock_guard guard(d.mutex);
  for (auto& [hdc, wd] : d.dcs)
    if (wd.top == top) wd.top = place_dc(hdc, wd);  // a window moved to another parent follows it
}

// Cuts a window's DCs loose. Ordinary ones stay in the table, drawing nowhere, until their holder
// calls ReleaseDC; with top at 0 that release reports no drawing.
void detach_dcs(uint32_t hwnd) {
  Dcs& d = dcs();
  std::lock_guard guard(d.mutex);
  for (auto it = d.dcs.begin(); it != d.dcs.end();) {
    if (it->second.hwnd != hwnd) {
      ++it;
      continue;
    }
    gdi::set_surface_pixels(it->first, scratch_pixel(), 1, 1, 1);
    RECT none{0, 0, 0, 0};
    gdi::set_surface_clip(it->first, &none, 1);
    if (it->second.own) {
      // The window's own DC goes with it.
      DeleteDC(it->first);
      it = d.dcs.erase(it);
      continue;
    }
    it->second.hwnd = 0;
    it->second.top = 0;
    ++it;
  }
  d.own.erase(hwnd);
}

void window_destroyed(uint32_t hwnd, bool top_level) {
  // The window's DCs leave the pixels before the framebuffer they point into is dropped.
  detach_dcs(hwnd);
  if (top_level) drop_framebuffer(hwnd);
}

namespace {

// The class's background brush and the window's procedure-side class facts.
HBRUSH class_background(uint32_t hwnd) {
  ProcessState& ps = ProcessState::get();
  std::lock_guard local(ps.mutex);
  auto it = ps.windows.find(hwnd);
  if (it == ps.windows.end()) return nullptr;
  const WindowClass* c = find_class(ps, MAKEINTATOM(it->second.class_atom));
  return c ? c->info.hbrBackground : nullptr;
}

// Sends the paint messages a window has pending now; with `children`, then
// its children's.
bool paint_now(uint32_t hwnd, bool children) {
  // Works from a snapshot: flags and child handles are read under the Lock, then the messages go
  // out unlocked. Handles are looked up again in the nested call, so a child destroyed by its
  // parent's handler is just skipped.
  bool frame = false, client = false, own = false;
  std::vector<uint32_t> kids;
  {
    Lock lock;
    WindowRecord* w = find_window(hwnd);
    if (w == nullptr) return false;
    own = owned_by_this_thread(*w);
    if (is_shown(*w)) {
      frame = (w->paint_flags & kPaintFrame) != 0;
      client = w->update_count > 0 || (w->paint_flags & kPaintInternal);
      if (frame) {
        bool before = needs_paint(*w);
        // Cleared here so that the BeginPaint inside the WM_PAINT below does not send WM_NCPAINT a
        // second time. The update region is left for BeginPaint to take.
        w->paint_flags &= ~kPaintFrame;
        count_paint(*w, before);
      }
    }
    if (children)
      for (WindowRecord* k : layer::children(*w)) kids.push_back(k->handle);
  }
  if (frame) {
    // A window of this thread is called directly; one of another thread is reached with
    // SendMessageA, so its procedure runs on its own thread.
    if (own)
      call_window_proc(hwnd, WM_NCPAINT, 1, 0);
    else
      SendMessageA(to_hwnd(hwnd), WM_NCPAINT, 1, 0);
  }
  if (client) {
    if (own)
      call_window_proc(hwnd, WM_PAINT, 0, 0);
    else
      SendMessageA(to_hwnd(hwnd), WM_PAINT, 0, 0);
  }
  for (uint32_t k : kids) paint_now(k, true);
  // True means the window existed, even if nothing was due.
  return true;
}

// Shared by the Invalidate functions, ScrollWindow and RedrawWindow. A null region means the whole
// client area, while an empty one adds no rectangles and lets RedrawWindow set only the internal
// paint flag.
BOOL invalidate_window(HWND hWnd, const gdi::Region* region, bool erase, int children_mode /*0 auto,1 all,-1 none*/,
                       bool frame, bool internal) {
  if (hWnd == nullptr || hWnd == GetDesktopWindow()) {
    // Every top-level window of the machine.
    Lock lock;
    for (WindowRecord& w : table().windows) {
      if (w.handle == 0 || (w.flags & (kWindowChild | kWindowMessageOnly))) continue;
      invalidate(w, nullptr, erase, children_mode >= 0);
      if (frame) invalidate_frame(w);
    }
    return TRUE;
  }
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  // In auto mode children are included unless the window clips them, as then it does not draw over
  // them.
  bool kids = children_mode > 0 || (children_mode == 0 && !(w->style & WS_CLIPCHILDREN));
  if (region == nullptr) {
    invalidate(*w, nullptr, erase, kids);
  } else {
    for (const RECT& r : region->rects()) invalidate(*w, &r, erase, kids);
  }
  if (children_mode > 0 && (w->style & WS_CLIPCHILDREN)) {
    // RDW_ALLCHILDREN reaches children even of a window that clips them.
    RECT all = client_rect_of(*w);
    for (WindowRecord* k : layer::children(*w)) {
      RECT part = intersect(all, k->window_rect);
      if (empty(part)) continue;
      // Each child that overlaps the client area is invalidated whole, whatever the size of the
      // region given.
      invalidate(*k, nullptr, erase, true);
    }
  }
  if (frame) invalidate_frame(*w);
  if (internal && is_shown(*w)) {
    bool before = needs_paint(*w);
    w->paint_flags |= kPaintInternal;
    count_paint(*w, before);
  }
  return TRUE;
}

// Takes a region, or everything for null, out of the update region. A pending erase is dropped
// only when nothing is left to paint, so the remaining part still gets its background. Children
// are not touched.
BOOL validate_window(HWND hWnd, const gdi::Region* region) {
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (region == nullptr) {
    validate_all(*w);
    return TRUE;
  }
  bool before = needs_paint(*w);
  store_update(*w, gdi::Region::combine(update_region(*w), *region, RGN_DIFF));
  if (w->update_count == 0) w->paint_flags &= ~kPaintErase;
  count_paint(*w, before);
  return TRUE;
}

std::optional<gdi::Region> region_of(HRGN hrgn) {
  // The first call only asks for the size; 0 means the handle is no region, which callers report
  // as ERROR_INVALID_HANDLE. An empty region still has a header, so it comes back as an empty
  // region and not as a failure.
  DWORD size = GetRegionData(hrgn, 0, nullptr);
  if (size == 0) return std::nullopt;
  std::vector<uint8_t> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(hrgn, size, data) != size) return std::nullopt;
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  return gdi::Region::from_rects(std::vector<RECT>(rects, rects + data->rdh.nCount));
}

}  // namespace

LRESULT default_paint(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Even with nothing drawn, this pair is needed: BeginPaint clears the update region, which
      // ends the stream of WM_PAINT, and sends the erase message that fills the background.
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = class_background(from_hwnd(hwnd));
      // Returning 0 says that nothing was erased, which BeginPaint passes on by setting fErase to
      // TRUE.
      if (brush == nullptr || wparam == 0) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wparam), &r, brush);
      return 1;
    }
    default:
      (void)lparam;
      return 0;
  }
}

}  // namespace user32::layer

using namespace user32;
using namespace user32::layer;

extern "C" {

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  if (lpRect == nullptr) return invalidate_window(hWnd, nullptr, bErase != FALSE, 0, false, false);
  gdi::Region r(gdi::rect_normalized(*lpRect));
  if (r.empty()) {
    // An empty rectangle adds nothing, for a window that exists.
    if (hWnd && !IsWindow(hWnd)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    return TRUE;
  }
  return invalidate_window(hWnd, &r, bErase != FALSE, 0, false, false);
}

// The client area (or lpRect of it) moves by the amounts: child windows move
// with the whole client area, and the area, within lpClipRect, is painted
// again whole (the window draws what it now shows, rather than its old
// pixels being moved).
BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect) {
  RECT area;
  if (!GetClientRect(hWnd, &area)) return FALSE;
  if (lpRect == nullptr && (XAmount != 0 || YAmount != 0)) {
    std::vector<HWND> children;
    // Collected before any child moves, so handlers run by SetWindowPos cannot disturb the walk;
    // the size limit ends it in any case.
    for (HWND c = GetWindow(hWnd, GW_CHILD); c != nullptr && children.size() < kMaxWindows; c = GetWindow(c, GW_HWNDNEXT))
      children.push_back(c);
    for (HWND c : children) {
      RECT r = tree::rect_in_parent(c);
      SetWindowPos(c, nullptr, r.left + XAmount, r.top + YAmount, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  // Narrows the repaint step by step: a client area 0 to 200 wide with lpRect 0 to 50 and
  // lpClipRect 20 to 80 leaves 20 to 50.
  if (lpRect != nullptr) IntersectRect(&area, &area, lpRect);
  if (lpClipRect != nullptr) IntersectRect(&area, &area, lpClipRect);
  if (IsRectEmpty(&area)) return TRUE;
  gdi::Region r(area);
  // Children mode 1 repaints the child windows too, since SWP_NOREDRAW moved them without drawing.
  return invalidate_window(hWnd, &r, true, 1, false, false);
}

BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  if (hRgn == nullptr) return invalidate_window(hWnd, nullptr, bErase != FALSE, 0, false, false);
  auto r = region_of(hRgn);
  if (!r) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  return invalidate_window(hWnd, &*r, bErase != FALSE, 0, false, false);
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
  if (lpRect == nullptr) return validate_window(hWnd, nullptr);
  gdi::Region r(gdi::rect_normalized(*lpRect));
  return validate_window(hWnd, &r);
}

BOOL WINAPI ValidateRgn(HWND hWnd, HRGN hRgn) {
  if (hRgn == nullptr) return validate_window(hWnd, nullptr);
  auto r = region_of(hRgn);
  if (!r) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  return validate_window(hWnd, &*r);
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  bool erase_now = false;
  RECT box{0, 0, 0, 0};
  {
    Lock lock;
    WindowRecord* w = find_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (w->update_count > 0) box = update_region(*w).box();
    // Only the owning thread erases, because the window procedure is called directly below.
    // Clearing the flag under the Lock keeps the next BeginPaint from erasing again.
    erase_now = bErase && w->update_count > 0 && (w->paint_flags & kPaintErase) && owned_by_this_thread(*w);
    if (erase_now) w->paint_flags &= ~kPaintErase;
  }
  if (erase_now) {
    HDC hdc = GetDC(hWnd);
    if (hdc) {
      call_window_proc(from_hwnd(hWnd), WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
      ReleaseDC(hWnd, hdc);
    }
  }
  if (lpRect) *lpRect = box;
  return !empty(box);
}

int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  gdi::Region region;
  {
    Lock lock;
    WindowRecord* w = find_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, ERROR);
    region = update_region(*w);
  }
  // Empties the caller's region first, so its old contents do not mix with the rectangles added
  // one by one.
  if (!SetRectRgn(hRgn, 0, 0, 0, 0)) return ERROR;
  for (const RECT& r : region.rects()) {
    HRGN part = CreateRectRgnIndirect(&r);
    if (part == nullptr) return ERROR;
    CombineRgn(hRgn, hRgn, part, RGN_OR);
    DeleteObject(part);
  }
  // Used just for its erase step; the update region itself stays as it was.
  if (bErase) GetUpdateRect(hWnd, nullptr, TRUE);
  return region.type();
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  // Paints at once, without going through the message queue, and returns when the window and its
  // descendants have handled it.
  return paint_now(from_hwnd(hWnd), true) ? TRUE : FALSE;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  std::optional<gdi::Region> region;
  if (hrgnUpdate) {
    region = region_of(hrgnUpdate);
    if (!region) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  } else if (lprcUpdate) {
    region = gdi::Region(gdi::rect_normalized(*lprcUpdate));
  }
  // RDW_ALLCHILDREN wins when both child flags are given.
  int children = (flags & RDW_ALLCHILDREN) ? 1 : (flags & RDW_NOCHILDREN) ? -1 : 0;
  if (flags & RDW_INVALIDATE) {
    if (!invalidate_window(hWnd, region ? &*region : nullptr, (flags & RDW_ERASE) != 0, children,
                           (flags & RDW_FRAME) != 0, (flags & RDW_INTERNALPAINT) != 0))
      return FALSE;
  } else if (flags & RDW_INTERNALPAINT) {
    // The empty region asks for a WM_PAINT without adding anything to the update region.
    gdi::Region none;
    if (!invalidate_window(hWnd, &none, false, -1, false, true)) return FALSE;
  }
  if (flags & RDW_VALIDATE) {
    if (!validate_window(hWnd, region ? &*region : nullptr)) return FALSE;
    // validate_window has released its own Lock, so the window is looked up again before the flags
    // are changed.
    Lock lock;
    if (WindowRecord* w = find_window(hWnd)) {
      bool before = needs_paint(*w);
      if (flags & RDW_NOFRAME) w->paint_flags &= ~kPaintFrame;
      if (flags & RDW_NOINTERNALPAINT) w->paint_flags &= ~kPaintInternal;
      if (flags & RDW_NOERASE) w->paint_flags &= ~kPaintErase;
      count_paint(*w, before);
    }
  }
  // Comes last, so what is painted reflects the marks made and removed above.
  if (hWnd && (flags & (RDW_UPDATENOW | RDW_ERASENOW))) paint_now(from_hwnd(hWnd), children >= 0);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (lpPaint == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, HDC(nullptr));
  uint32_t handle = from_hwnd(hWnd);
  gdi::Region update;
  bool erase = false, frame = false;
  POINT client_at{0, 0};
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HDC(nullptr));
    update = update_region(*w);
    erase = (w->paint_flags & kPaintErase) != 0;
    frame = (w->paint_flags & kPaintFrame) != 0;
    bool before = needs_paint(*w);
    // The region is taken and cleared before any drawing, so whatever is invalidated during
    // painting counts as new and brings another WM_PAINT.
    w->update_count = 0;
    w->paint_flags &= ~(kPaintErase | kPaintInternal | kPaintFrame);
    count_paint(*w, before);
    POINT o = framebuffer_origin(*w);
    client_at = POINT{o.x + w->client_rect.left, o.y + w->client_rect.top};
  }
  if (frame) call_window_proc(handle, WM_NCPAINT, 1, 0);
  gdi::Region clip = update;
  // The update region is in client coordinates and the DC's paint clip in framebuffer ones. A
  // rectangle at (5, 5) with the client area at (10, 30) moves to (15, 35).
  clip.offset(client_at.x, client_at.y);
  HDC hdc = make_dc(handle, true, &clip);
  if (hdc == nullptr) return nullptr;
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = hdc;
  lpPaint->rcPaint = update.empty() ? RECT{0, 0, 0, 0} : update.box();
  // fErase is TRUE when the handler returned 0, leaving the background to the caller; with no
  // erase pending it stays FALSE.
  if (erase) lpPaint->fErase = call_window_proc(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (lpPaint == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hWnd) {
  if (hWnd == nullptr || hWnd == GetDesktopWindow()) {
    // The screen: every window has its own framebuffer, so this DC only
    // answers questions (GetDeviceCaps) and makes compatible objects.
    HDC hdc = gdi::create_surface_dc(g_screen_pixel, 1, 1, 1, POINT{0, 0}, nullptr);
    if (hdc == nullptr) return nullptr;
    Dcs& d = dcs();
    std::lock_guard guard(d.mutex);
    // Recorded with no window, so ReleaseDC finds and deletes it but reports no drawing.
    d.dcs[hdc] = WindowDc{};
    return hdc;
  }
  return make_dc(from_hwnd(hWnd), true, nullptr);
}

HDC WINAPI GetWindowDC(HWND hWnd) {
  if (hWnd == nullptr || hWnd == GetDesktopWindow()) return GetDC(nullptr);
  return make_dc(from_hwnd(hWnd), false, nullptr);
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  uint32_t top = 0;
  {
    Dcs& d = dcs();
    std::lock_guard guard(d.mutex);
    auto it = d.dcs.find(hDC);
    if (it == d.dcs.end()) return 0;
    // Read before the entry may be erased, and used only once the mutex is released.
    top = it->second.top;
    if (!it->second.own) {
      DeleteDC(hDC);
      d.dcs.erase(it);
    } else {
      // An own DC outlives its release; the next make_dc for the window hands it out again.
      it->second.paint = false;
    }
  }
  if (top) framebuffer_drawn(top);
  (void)hWnd;
  return 1;
}

HWND WINAPI WindowFromDC(HDC hDC) {
  Dcs& d = dcs();
  std::lock_guard guard(d.mutex);
  auto it = d.dcs.find(hDC);
  return it == d.dcs.end() ? nullptr : to_hwnd(it->second.hwnd);
}

}  // extern "C"
