// Scroll bars: the ScrollBar control (SB_CTL) and the ranges and positions
// of a window's own scroll bars (SB_HORZ, SB_VERT).
//
// A scroll bar control tells its parent what the user does with WM_VSCROLL
// (SBS_VERT) or WM_HSCROLL, the code in the low word and the control in
// lParam: SB_LINEUP/SB_LINEDOWN for the arrows, SB_PAGEUP/SB_PAGEDOWN for the
// track, SB_THUMBTRACK while the thumb is dragged and SB_THUMBPOSITION where
// it is let go (with the position in the high word), then SB_ENDSCROLL. The
// control never moves by itself: the program sets the position it wants.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "control.h"
#include "control_paint.h"
#include "handles.h"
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

enum class Part { kNone, kArrowUp, kPageUp, kThumb, kPageDown, kArrowDown };

struct ScrollBar {
  Range range;
  Part pressed = Part::kNone;
  int drag_offset = 0;  // from the thumb's start to where it was grabbed
  bool focused = false;
};

bool vertical(HWND hwnd) { return (style_of(hwnd) & SBS_VERT) != 0; }
void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

struct Geometry {
  int length = 0;   // along the bar
  int arrow = 0;    // each arrow's length
  int thumb = 0;    // the thumb's start (from the bar's start) and length
  int thumb_len = 0;
  int track() const { return length - 2 * arrow; }
};

Geometry geometry(HWND hwnd, const Range& r) {
  RECT c;
  GetClientRect(hwnd, &c);
  Geometry g;
  bool v = vertical(hwnd);
  g.length = v ? c.bottom - c.top : c.right - c.left;
  int across = v ? c.right - c.left : c.bottom - c.top;
  g.arrow = std::min(across, g.length / 2);
  int track = g.track();
  long long span = static_cast<long long>(r.max) - r.min + 1;
  if (track <= 0 || span <= 0) return g;
  g.thumb_len = r.page > 0 ? static_cast<int>(track * static_cast<long long>(r.page) / span) : across;
  g.thumb_len = std::clamp(g.thumb_len, std::min(kMinThumb, track), track);
  int travel = track - g.thumb_len;
  int steps = r.top_pos() - r.min;
  g.thumb = g.arrow + (steps > 0 ? static_cast<int>(static_cast<long long>(travel) * (r.pos - r.min) / steps) : 0);
  return g;
}

Part part_at(HWND hwnd, const Range& r, int along) {
  Geometry g = geometry(hwnd, r);
  if (along < 0 || along >= g.length) return Part::kNone;
  if (along < g.arrow) return Part::kArrowUp;
  if (along >= g.length - g.arrow) return Part::kArrowDown;
  if (g.thumb_len == 0) return Part::kNone;
  if (along < g.thumb) return Part::kPageUp;
  if (along < g.thumb + g.thumb_len) return Part::kThumb;
  return Part::kPageDown;
}

int along_of(HWND hwnd, LPARAM lp) {
  return vertical(hwnd) ? static_cast<short>(HIWORD(lp)) : static_cast<short>(LOWORD(lp));
}

void tell(HWND hwnd, int code, int pos = 0) {
  HWND parent = controls::parent_of(hwnd);
  if (parent == nullptr) parent = GetParent(hwnd);
  if (parent == nullptr) return;
  SendMessageA(parent, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(hwnd));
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

// The position a thumb started at `start` stands for.
int pos_of_thumb(HWND hwnd, const Range& r, int start) {
  Geometry g = geometry(hwnd, r);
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

void draw(HWND hwnd, ScrollBar& s, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  bool v = vertical(hwnd);
  bool disabled = (style_of(hwnd) & WS_DISABLED) != 0;
  Geometry g = geometry(hwnd, s.range);
  HBRUSH track = controls::control_brush(hwnd, dc, WM_CTLCOLORSCROLLBAR);
  if (track == GetSysColorBrush(COLOR_SCROLLBAR)) track = track_brush();
  auto span = [&](int from, int to) {
    return v ? RECT{c.left, c.top + from, c.right, c.top + to} : RECT{c.left + from, c.top, c.left + to, c.bottom};
  };
  paint::fill(dc, span(g.arrow, g.length - g.arrow), track);
  if (s.pressed == Part::kPageUp) paint::fill(dc, span(g.arrow, g.thumb), COLOR_3DDKSHADOW);
  if (s.pressed == Part::kPageDown) paint::fill(dc, span(g.thumb + g.thumb_len, g.length - g.arrow), COLOR_3DDKSHADOW);
  draw_arrow(dc, span(0, g.arrow), v, true, s.pressed == Part::kArrowUp, disabled || (s.range.disabled_arrows & 1));
  draw_arrow(dc, span(g.length - g.arrow, g.length), v, false, s.pressed == Part::kArrowDown,
             disabled || (s.range.disabled_arrows & 2));
  if (g.thumb_len > 0 && !disabled) {
    RECT thumb = span(g.thumb, g.thumb + g.thumb_len);
    paint::fill(dc, thumb, COLOR_3DFACE);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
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
    case SBM_ENABLE_ARROWS:
      r.disabled_arrows = static_cast<UINT>(wp) & ESB_DISABLE_BOTH;
      redraw(hwnd);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (style_of(hwnd) & WS_TABSTOP) SetFocus(hwnd);
      int along = along_of(hwnd, lp);
      Part p = part_at(hwnd, r, along);
      s.pressed = p;
      if (p == Part::kNone) return 0;
      if (p == Part::kThumb) {
        s.drag_offset = along - geometry(hwnd, r).thumb;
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
        int pos = pos_of_thumb(hwnd, r, along_of(hwnd, lp) - s.drag_offset);
        if (pos != r.track) {
          r.track = pos;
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
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return paint::paint_message(hwnd, msg, wp, nullptr, [&](HDC dc) { draw(hwnd, s, dc); });
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// The scroll bars of windows (not controls): their ranges by window and bar.
std::mutex& bars_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<std::pair<uint32_t, int>, Range>& bars() {
  static auto* m = new std::map<std::pair<uint32_t, int>, Range>;
  return *m;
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

}  // namespace user32

using namespace user32;

extern "C" {

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  if (lpsi == nullptr || !valid_bar(hwnd, nBar)) return 0;
  if (nBar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
  std::lock_guard g(bars_mutex());
  Range& r = bars()[{tree::value_of(hwnd), nBar}];
  apply(r, *lpsi);
  return r.pos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (lpsi == nullptr || !valid_bar(hwnd, nBar)) return FALSE;
  if (nBar == SB_CTL) return static_cast<BOOL>(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
  std::lock_guard g(bars_mutex());
  auto it = bars().find({tree::value_of(hwnd), nBar});
  if (it == bars().end()) return k32::fail(ERROR_NO_SCROLLBARS, FALSE);
  read(it->second, lpsi);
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

BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  if (!valid_bar(hWnd, static_cast<int>(wSBflags))) return FALSE;
  if (wSBflags == SB_CTL) return static_cast<BOOL>(SendMessageA(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
  std::lock_guard g(bars_mutex());
  bars()[{tree::value_of(hWnd), static_cast<int>(wSBflags)}].disabled_arrows = wArrows & ESB_DISABLE_BOTH;
  return TRUE;
}

}  // extern "C"
