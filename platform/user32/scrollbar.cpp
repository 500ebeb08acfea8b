// Scroll bars: the ScrollBar control (SB_CTL) and a window's own scroll bars
// (SB_HORZ, SB_VERT) in its non-client area. Both are drawn, hit and
// tracked by the same code; they differ in where the bar lies (the
// control's client area, a strip beside the window's client area) and whom
// they tell.
//
// A bar tells what the user does with WM_VSCROLL (a vertical bar) or
// WM_HSCROLL, the code in the low word: SB_LINEUP/SB_LINEDOWN for the
// arrows, SB_PAGEUP/SB_PAGEDOWN for the track, SB_THUMBTRACK while the thumb
// is dragged and SB_THUMBPOSITION where it is let go (with the position in
// the high word), then SB_ENDSCROLL. A control tells its parent with itself
// in lParam; a window's own bar tells the window with lParam 0. A bar never
// moves by itself: the program sets the position it wants.
//
// A window's bar shows while its style has WS_VSCROLL or WS_HSCROLL.
// SetScrollInfo shows it when a new range or page leaves something to
// scroll, and hides it (or with SIF_DISABLENOSCROLL disables it) when
// nothing is left; ShowScrollBar shows and hides it outright.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "control.h"
#include "control_paint.h"
#include "handles.h"
#include "window_layer.h"
#include "window_tree.h"

namespace user32 {
namespace {

using controls::style_of;

constexpr UINT_PTR kRepeatTimer = 0x5B01;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;
constexpr int kMinThumb = 8;

struct Range {
  int min = 0, max = 100, page = 0, pos = 0, track = 0;
  UINT disabled_arrows = 0;

  int top_pos() const { return page > 0 ? std::max(min, max - page + 1) : max; }
  int clamp(int p) const { return std::clamp(p, min, std::max(min, top_pos())); }
  // Whether the page leaves anything to scroll over.
  bool scrollable() const { return min < max - std::max(page - 1, 0); }
};

// Sets what the mask names; the position stays within the range. The
// position before the change is returned.
int apply(Range& r, const SCROLLINFO& si) {
  int old = r.pos;
  if (si.fMask & SIF_RANGE) {
    r.min = si.nMin;
    r.max = si.nMax < si.nMin ? si.nMin : si.nMax;
  }
  if (si.fMask & SIF_PAGE) {
    long long span = static_cast<long long>(r.max) - r.min + 1;
    r.page = static_cast<int>(std::min<long long>(si.nPage, span));
  }
  if (si.fMask & SIF_POS) r.pos = si.nPos;
  r.pos = r.clamp(r.pos);
  return old;
}

void read(const Range& r, SCROLLINFO* si) {
  if (si->fMask & SIF_RANGE) {
    si->nMin = r.min;
    si->nMax = r.max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(r.page);
  if (si->fMask & SIF_POS) si->nPos = r.pos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = r.track;
}

// ---- one bar: where its parts lie, drawing it ----

enum class Part { kNone, kArrowUp, kPageUp, kThumb, kPageDown, kArrowDown };

// A bar in a rectangle: along it, its arrows, its track and its thumb
// (drawn at `thumb_pos`: the position, or where a drag holds it).
struct Geometry {
  RECT box{};
  bool vertical = false;
  int length = 0;   // along the bar
  int arrow = 0;    // each arrow's length
  int thumb = 0;    // the thumb's start (from the bar's start) and length
  int thumb_len = 0;
  int track() const { return length - 2 * arrow; }
  // The part from `from` to `to` along the bar, as a rectangle.
  RECT span(int from, int to) const {
    return vertical ? RECT{box.left, box.top + from, box.right, box.top + to}
                    : RECT{box.left + from, box.top, box.left + to, box.bottom};
  }
  // How far along the bar a point of the box's coordinates lies.
  int along(POINT p) const { return vertical ? p.y - box.top : p.x - box.left; }
};

Geometry geometry(const RECT& box, bool vertical, const Range& r, int thumb_pos) {
  Geometry g;
  g.box = box;
  g.vertical = vertical;
  g.length = vertical ? box.bottom - box.top : box.right - box.left;
  int across = vertical ? box.right - box.left : box.bottom - box.top;
  g.arrow = std::max(0, std::min(across, g.length / 2));
  int track = g.track();
  long long span = static_cast<long long>(r.max) - r.min + 1;
  if (track <= 0 || span <= 0) return g;
  g.thumb_len = r.page > 0 ? static_cast<int>(track * static_cast<long long>(r.page) / span) : across;
  g.thumb_len = std::clamp(g.thumb_len, std::min(kMinThumb, track), track);
  int travel = track - g.thumb_len;
  int steps = r.top_pos() - r.min;
  int at = std::clamp(thumb_pos, r.min, std::max(r.min, r.top_pos())) - r.min;
  g.thumb = g.arrow + (steps > 0 ? static_cast<int>(static_cast<long long>(travel) * at / steps) : 0);
  return g;
}

Part part_at(const Geometry& g, int along) {
  if (along < 0 || along >= g.length) return Part::kNone;
  if (along < g.arrow) return Part::kArrowUp;
  if (along >= g.length - g.arrow) return Part::kArrowDown;
  if (g.thumb_len == 0) return Part::kNone;
  if (along < g.thumb) return Part::kPageUp;
  if (along < g.thumb + g.thumb_len) return Part::kThumb;
  return Part::kPageDown;
}

int code_of(Part p) {
  switch (p) {
    case Part::kArrowUp: return SB_LINEUP;
    case Part::kArrowDown: return SB_LINEDOWN;
    case Part::kPageUp: return SB_PAGEUP;
    case Part::kPageDown: return SB_PAGEDOWN;
    default: return -1;
  }
}

bool arrow_disabled(const Range& r, Part p) {
  return (p == Part::kArrowUp && (r.disabled_arrows & ESB_DISABLE_UP)) ||
         (p == Part::kArrowDown && (r.disabled_arrows & ESB_DISABLE_DOWN));
}

// The position a thumb started at `start` stands for.
int pos_of_thumb(const Geometry& g, const Range& r, int start) {
  int travel = g.track() - g.thumb_len;
  int steps = r.top_pos() - r.min;
  if (travel <= 0) return r.min;
  int offset = std::clamp(start - g.arrow, 0, travel);
  return r.min + static_cast<int>((static_cast<long long>(offset) * steps + travel / 2) / travel);
}

void draw_arrow(HDC dc, RECT box, bool vert, bool first, bool pushed, bool disabled) {
  paint::fill(dc, box, COLOR_3DFACE);
  RECT frame = box;
  if (pushed) {
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_3DSHADOW));
  } else {
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  }
  int cx = (box.left + box.right) / 2 + (pushed ? 1 : 0), cy = (box.top + box.bottom) / 2 + (pushed ? 1 : 0);
  COLORREF c = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  for (int i = 0; i < 4; ++i)
    for (int k = -i; k <= i; ++k) {
      int d = first ? i : 3 - i;
      if (vert)
        SetPixelV(dc, cx + k, cy - 2 + d, c);
      else
        SetPixelV(dc, cx - 2 + d, cy + k, c);
    }
}

// The classic track: highlight and face in a checkerboard, one brush per process.
HBRUSH track_brush() {
  static HBRUSH brush = [] {
    uint32_t light = GetSysColor(COLOR_3DHILIGHT), face = GetSysColor(COLOR_3DFACE);
    auto bgr = [](COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    uint32_t pixels[8 * 8];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pixels[y * 8 + x] = bgr(((x + y) & 1) ? face : light);
    HBITMAP pattern = CreateBitmap(8, 8, 1, 32, pixels);
    HBRUSH b = CreatePatternBrush(pattern);
    DeleteObject(pattern);
    return b;
  }();
  return brush;
}

// The whole bar; a disabled bar (or one with both arrows disabled) has no thumb.
void paint_bar(HDC dc, const Geometry& g, const Range& r, Part pressed, bool disabled, HBRUSH track) {
  if (track == nullptr || track == GetSysColorBrush(COLOR_SCROLLBAR)) track = track_brush();
  paint::fill(dc, g.span(g.arrow, g.length - g.arrow), track);
  if (pressed == Part::kPageUp) paint::fill(dc, g.span(g.arrow, g.thumb), COLOR_3DDKSHADOW);
  if (pressed == Part::kPageDown) paint::fill(dc, g.span(g.thumb + g.thumb_len, g.length - g.arrow), COLOR_3DDKSHADOW);
  draw_arrow(dc, g.span(0, g.arrow), g.vertical, true, pressed == Part::kArrowUp,
             disabled || arrow_disabled(r, Part::kArrowUp));
  draw_arrow(dc, g.span(g.length - g.arrow, g.length), g.vertical, false, pressed == Part::kArrowDown,
             disabled || arrow_disabled(r, Part::kArrowDown));
  if (g.thumb_len > 0 && !disabled && r.disabled_arrows != ESB_DISABLE_BOTH) {
    RECT thumb = g.span(g.thumb, g.thumb + g.thumb_len);
    paint::fill(dc, thumb, COLOR_3DFACE);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
}

// ---- the control ----

struct ScrollBar {
  Range range{.max = 0};  // a scroll bar control starts with an empty range, a window's bar with 0 to 100
  Part pressed = Part::kNone;
  int drag_offset = 0;  // from the thumb's start to where it was grabbed
  bool focused = false;
};

bool vertical(HWND hwnd) { return (style_of(hwnd) & SBS_VERT) != 0; }
void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

Geometry control_geometry(HWND hwnd, const ScrollBar& s) {
  RECT c;
  GetClientRect(hwnd, &c);
  return geometry(c, vertical(hwnd), s.range, s.pressed == Part::kThumb ? s.range.track : s.range.pos);
}

int along_of(const Geometry& g, LPARAM lp) {
  return g.along(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
}

void tell(HWND hwnd, int code, int pos = 0) {
  HWND parent = controls::parent_of(hwnd);
  if (parent == nullptr) parent = GetParent(hwnd);
  if (parent == nullptr) return;
  SendMessageA(parent, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT scrollbar_proc(HWND hwnd, ScrollBar& s, UINT msg, WPARAM wp, LPARAM lp) {
  Range& r = s.range;
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      int old = r.pos;
      r.pos = r.clamp(static_cast<int>(wp));
      if (lp && r.pos != old) redraw(hwnd);
      return old;
    }
    case SBM_GETPOS:
      return r.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = r.pos;
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wp), static_cast<int>(lp), 0, 0, 0};
      apply(r, si);
      if (msg == SBM_SETRANGEREDRAW) redraw(hwnd);
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = r.min;
      if (lp) *reinterpret_cast<int*>(lp) = r.max;
      return 0;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
      if (si == nullptr || (si->cbSize != sizeof(SCROLLINFO) && si->cbSize != sizeof(SCROLLINFO) - sizeof(int)))
        return 0;
      apply(r, *si);
      if (wp) redraw(hwnd);
      return r.pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lp);
      if (si == nullptr) return FALSE;
      read(r, si);
      return TRUE;
    }
    case SBM_ENABLE_ARROWS: {
      UINT arrows = static_cast<UINT>(wp) & ESB_DISABLE_BOTH;
      if (arrows == r.disabled_arrows) return FALSE;  // already so
      r.disabled_arrows = arrows;
      redraw(hwnd);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (style_of(hwnd) & WS_TABSTOP) SetFocus(hwnd);
      Geometry g = control_geometry(hwnd, s);
      int along = along_of(g, lp);
      Part p = part_at(g, along);
      if (r.disabled_arrows == ESB_DISABLE_BOTH || arrow_disabled(r, p)) p = Part::kNone;
      s.pressed = p;
      if (p == Part::kNone) return 0;
      if (p == Part::kThumb) {
        s.drag_offset = along - g.thumb;
        r.track = r.pos;
        redraw(hwnd);
        return 0;
      }
      redraw(hwnd);
      tell(hwnd, code_of(p));
      SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wp != kRepeatTimer) return DefWindowProcA(hwnd, msg, wp, lp);
      if (s.pressed == Part::kNone || s.pressed == Part::kThumb) {
        KillTimer(hwnd, kRepeatTimer);
        return 0;
      }
      SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
      tell(hwnd, code_of(s.pressed));
      return 0;
    case WM_MOUSEMOVE:
      if (s.pressed == Part::kThumb) {
        Geometry g = control_geometry(hwnd, s);
        int pos = pos_of_thumb(g, r, along_of(g, lp) - s.drag_offset);
        if (pos != r.track) {
          r.track = pos;
          redraw(hwnd);
          tell(hwnd, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED: {
      Part was = s.pressed;
      if (was == Part::kNone) return 0;
      s.pressed = Part::kNone;
      KillTimer(hwnd, kRepeatTimer);
      redraw(hwnd);
      if (was == Part::kThumb) tell(hwnd, SB_THUMBPOSITION, r.track);
      tell(hwnd, SB_ENDSCROLL);
      return 0;
    }
    case WM_KEYDOWN: {
      bool v = vertical(hwnd);
      int code = -1;
      switch (wp) {
        case VK_UP: code = v ? SB_LINEUP : -1; break;
        case VK_DOWN: code = v ? SB_LINEDOWN : -1; break;
        case VK_LEFT: code = v ? -1 : SB_LINELEFT; break;
        case VK_RIGHT: code = v ? -1 : SB_LINERIGHT; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
      }
      if (code >= 0) {
        tell(hwnd, code);
        tell(hwnd, SB_ENDSCROLL);
      }
      return 0;
    }
    case WM_SETFOCUS:
      s.focused = true;
      redraw(hwnd);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      redraw(hwnd);
      return 0;
    case WM_ENABLE:
      redraw(hwnd);
      return 0;
    default:
      return controls::paint_messages(hwnd, msg, wp, lp, nullptr, [&](HDC dc) {
        bool disabled = (style_of(hwnd) & WS_DISABLED) != 0;
        paint_bar(dc, control_geometry(hwnd, s), r, s.pressed, disabled,
                  controls::control_brush(hwnd, dc, WM_CTLCOLORSCROLLBAR));
      });
  }
}

// ---- a window's own scroll bars ----

// What a window's bar keeps: its range, and the part held down while the
// mouse tracks it.
struct WindowBar {
  Range range;
  Part pressed = Part::kNone;
  bool dragging = false;  // the thumb is drawn at range.track
};

std::mutex& bars_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<std::pair<uint32_t, int>, WindowBar>& bars() {
  static auto* m = new std::map<std::pair<uint32_t, int>, WindowBar>;
  return *m;
}

// The bar's state; a bar never set has the default range, 0 to 100.
WindowBar window_bar(HWND hwnd, int bar) {
  std::lock_guard g(bars_mutex());
  auto it = bars().find({tree::value_of(hwnd), bar});
  return it == bars().end() ? WindowBar{} : it->second;
}

bool has_bar_style(HWND hwnd, int bar) {
  return (GetWindowLongA(hwnd, GWL_STYLE) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

Geometry window_geometry(const RECT& box, int bar, const WindowBar& b) {
  return geometry(box, bar == SB_VERT, b.range, b.dragging ? b.range.track : b.range.pos);
}

void paint_window_bar(HWND hwnd, int bar, HDC window_dc) {
  RECT box;
  if (!layer::scroll_bar_box(tree::value_of(hwnd), bar, &box)) return;
  WindowBar b = window_bar(hwnd, bar);
  paint_bar(window_dc, window_geometry(box, bar, b), b.range, b.pressed, false, nullptr);
}

// Draws a bar again now when it is the calling thread's window; another
// thread's window draws its frame when it next looks at its queue.
void redraw_window_bar(HWND hwnd, int bar) {
  tree::Info info;
  if (!tree::info(hwnd, &info)) return;
  if (!info.own_thread) {
    Lock lock;
    if (WindowRecord* w = find_window(hwnd)) layer::invalidate_frame(*w);
    return;
  }
  if (!IsWindowVisible(hwnd)) return;
  HDC dc = GetWindowDC(hwnd);
  if (dc == nullptr) return;
  paint_window_bar(hwnd, bar, dc);
  ReleaseDC(hwnd, dc);
}

// Sets or clears the bars' styles (SB_HORZ, SB_VERT or SB_BOTH); the frame
// changes when a style did. True when one did.
bool show_window_bars(HWND hwnd, int which, bool show) {
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  LONG bits = which == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : which == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  LONG want = show ? (style | bits) : (style & ~bits);
  if (want == style) return false;
  SetWindowLongA(hwnd, GWL_STYLE, want);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

int set_window_scroll_info(HWND hwnd, int bar, const SCROLLINFO& si, BOOL redraw) {
  enum { kNothing, kShow, kHide } action = kNothing;
  bool changed;
  int pos;
  {
    std::lock_guard g(bars_mutex());
    Range& r = bars()[{tree::value_of(hwnd), bar}].range;
    Range before = r;
    apply(r, si);
    changed = r.min != before.min || r.max != before.max || r.page != before.page || r.pos != before.pos;
    // A new range or page shows the bar when there is something to scroll,
    // and hides (or disables) it when there is nothing.
    if (si.fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)) {
      if (!r.scrollable()) {
        if (si.fMask & SIF_DISABLENOSCROLL) {
          changed |= r.disabled_arrows != ESB_DISABLE_BOTH;
          r.disabled_arrows = ESB_DISABLE_BOTH;
        } else if (changed) {
          action = kHide;
        }
      } else if ((si.fMask & SIF_ALL) != SIF_PAGE) {
        changed |= r.disabled_arrows != ESB_ENABLE_BOTH;
        r.disabled_arrows = ESB_ENABLE_BOTH;
        if (changed) action = kShow;
      }
    }
    pos = r.pos;
  }
  bool frame_changed = action != kNothing && show_window_bars(hwnd, bar, action == kShow);
  if (redraw && changed && !frame_changed && has_bar_style(hwnd, bar)) redraw_window_bar(hwnd, bar);
  return pos;
}

void set_tracking(HWND hwnd, int bar, Part pressed, bool dragging, int track) {
  {
    std::lock_guard g(bars_mutex());
    WindowBar& b = bars()[{tree::value_of(hwnd), bar}];
    b.pressed = pressed;
    b.dragging = dragging;
    b.range.track = track;
  }
  redraw_window_bar(hwnd, bar);
}

bool valid_bar(HWND hwnd, int bar) {
  if (!IsWindow(hwnd)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, false);
  if (bar == SB_CTL) {
    if (!tree::has_class(hwnd, "ScrollBar")) return k32::fail(ERROR_INVALID_PARAMETER, false);
    return true;
  }
  if (bar != SB_HORZ && bar != SB_VERT) return k32::fail(ERROR_INVALID_PARAMETER, false);
  return true;
}

}  // namespace

void forget_scroll_bars(uint32_t hwnd) {
  std::lock_guard g(bars_mutex());
  bars().erase({hwnd, SB_HORZ});
  bars().erase({hwnd, SB_VERT});
}

void register_scrollbar_class() {
  controls::register_class("ScrollBar", controls::window_proc<ScrollBar, scrollbar_proc>, CS_DBLCLKS | CS_PARENTDC);
}

namespace layer {

void paint_scroll_bars(uint32_t hwnd, HDC window_dc) {
  paint_window_bar(tree::hwnd_of(hwnd), SB_VERT, window_dc);
  paint_window_bar(tree::hwnd_of(hwnd), SB_HORZ, window_dc);
}

// Follows the mouse pressed on a window's bar until the button comes up
// (DefWindowProcA's SC_VSCROLL and SC_HSCROLL): the arrows and the track
// repeat while they are held under the mouse, the thumb follows it.
void track_scroll_bar(uint32_t handle, int bar, POINT screen) {
  HWND hwnd = tree::hwnd_of(handle);
  RECT box;
  if (!scroll_bar_box(handle, bar, &box) || !IsWindowEnabled(hwnd)) return;
  // Mouse points in the window's coordinates, as the box is.
  auto in_window = [&](POINT p) {
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    return POINT{p.x - wr.left, p.y - wr.top};
  };
  WindowBar b = window_bar(hwnd, bar);
  Geometry g = window_geometry(box, bar, b);
  int along = g.along(in_window(screen));
  Part part = part_at(g, along);
  if (part == Part::kNone || b.range.disabled_arrows == ESB_DISABLE_BOTH || arrow_disabled(b.range, part)) return;
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  auto tell = [&](int code, int pos) { SendMessageA(hwnd, msg, MAKEWPARAM(code, pos), 0); };
  // Whether the part pressed still lies under the mouse (the thumb moves under a held track).
  auto still_over = [&] {
    WindowBar now = window_bar(hwnd, bar);
    return part_at(window_geometry(box, bar, now), along) == part;
  };

  bool thumb = part == Part::kThumb;
  int drag_offset = along - g.thumb;
  int track = b.range.pos;
  bool over = true;
  SetCapture(hwnd);
  set_tracking(hwnd, bar, part, thumb, track);
  UINT_PTR repeat = 0;
  if (!thumb) {
    tell(code_of(part), 0);
    repeat = SetTimer(nullptr, 0, kFirstRepeatMs, nullptr);
  }
  MSG m;
  while (GetCapture() == hwnd && GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && m.hwnd == nullptr && m.wParam == repeat) {
      SetTimer(nullptr, repeat, kRepeatMs, nullptr);
      if (over && still_over()) tell(code_of(part), 0);
      continue;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) {
      along = g.along(in_window(m.pt));
      if (thumb) {
        WindowBar now = window_bar(hwnd, bar);
        int pos = pos_of_thumb(window_geometry(box, bar, now), now.range, along - drag_offset);
        if (pos != track) {
          track = pos;
          set_tracking(hwnd, bar, part, true, track);
          tell(SB_THUMBTRACK, track);
        }
      } else if (bool o = still_over(); o != over) {
        over = o;
        set_tracking(hwnd, bar, over ? part : Part::kNone, false, track);
      }
      if (m.message != WM_MOUSEMOVE) break;
      continue;
    }
    // The rest of the mouse and the keys wait until the bar is let go.
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK) ||
        (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST))
      continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (repeat) KillTimer(nullptr, repeat);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!IsWindow(hwnd)) return;
  set_tracking(hwnd, bar, Part::kNone, false, track);
  if (thumb) tell(SB_THUMBPOSITION, track);
  tell(SB_ENDSCROLL, 0);
}

}  // namespace layer

}  // namespace user32

using namespace user32;

extern "C" {

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  if (lpsi == nullptr || !valid_bar(hwnd, nBar)) return 0;
  if (nBar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
  return set_window_scroll_info(hwnd, nBar, *lpsi, redraw);
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (lpsi == nullptr || !valid_bar(hwnd, nBar)) return FALSE;
  if (nBar == SB_CTL) return static_cast<BOOL>(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
  {
    std::lock_guard g(bars_mutex());
    auto it = bars().find({tree::value_of(hwnd), nBar});
    if (it != bars().end()) {
      read(it->second.range, lpsi);
      return TRUE;
    }
  }
  // A bar of the window's style that was never set has the default range.
  if (!has_bar_style(hwnd, nBar)) return k32::fail(ERROR_NO_SCROLLBARS, FALSE);
  read(Range{}, lpsi);
  return TRUE;
}

int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, nPos, 0};
  SCROLLINFO before{sizeof before, SIF_POS, 0, 0, 0, 0, 0};
  if (!valid_bar(hWnd, nBar)) return 0;
  GetScrollInfo(hWnd, nBar, &before);
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return before.nPos;
}

int WINAPI GetScrollPos(HWND hWnd, int nBar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hWnd, nBar, &si)) return 0;
  return si.nPos;
}

BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (static_cast<long long>(nMaxPos) - nMinPos > 0x7FFFFFFF) return k32::fail(ERROR_INVALID_SCROLLBAR_RANGE, FALSE);
  SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  if (!valid_bar(hWnd, nBar)) return FALSE;
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  if (lpMinPos == nullptr || lpMaxPos == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hWnd, nBar, &si)) {
    *lpMinPos = *lpMaxPos = 0;
    return nBar != SB_CTL && IsWindow(hWnd);
  }
  *lpMinPos = si.nMin;
  *lpMaxPos = si.nMax;
  return TRUE;
}

// FALSE when the arrows already were as asked (or on an error).
BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  if (wSBflags == SB_CTL) {
    if (!valid_bar(hWnd, SB_CTL)) return FALSE;
    return static_cast<BOOL>(SendMessageA(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
  }
  if (wSBflags != SB_BOTH && !valid_bar(hWnd, static_cast<int>(wSBflags))) return FALSE;
  if (!IsWindow(hWnd)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  BOOL changed = FALSE;
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (wSBflags != SB_BOTH && bar != static_cast<int>(wSBflags)) continue;
    {
      std::lock_guard g(bars_mutex());
      UINT& arrows = bars()[{tree::value_of(hWnd), bar}].range.disabled_arrows;
      if (arrows == (wArrows & ESB_DISABLE_BOTH)) continue;
      arrows = wArrows & ESB_DISABLE_BOTH;
    }
    changed = TRUE;
    if (has_bar_style(hWnd, bar)) redraw_window_bar(hWnd, bar);
  }
  return changed;
}

BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  if (wBar == SB_CTL) {
    if (!valid_bar(hWnd, SB_CTL)) return FALSE;
    ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (wBar != SB_BOTH && !valid_bar(hWnd, wBar)) return FALSE;
  if (!IsWindow(hWnd)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  show_window_bars(hWnd, wBar, bShow != FALSE);
  return TRUE;
}

}  // extern "C"
