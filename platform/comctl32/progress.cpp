// The progress bar (msctls_progress32): a range, a position and a step,
// drawn as classic blocks (or smooth with PBS_SMOOTH). It tells nobody.
#include <windows.h>
#include <commctrl.h>
#include <wingdi.h>

#include <algorithm>
#include <utility>

#include "common_controls.h"
#include "control.h"
#include "control_paint.h"

namespace comctl32 {
namespace {

using user32::controls::style_of;
namespace paint = user32::paint;

// Keeps one progress bar's range, position, step and colours and answers the PBM_ messages on
// them. Position changes go through set_pos, which clamps to the range and repaints when the value
// differs; draw works the filled length out anew from the state. CLR_DEFAULT_COLOUR in bar or back
// stands for a system colour brush instead of a created one.
struct Progress {
  int min = 0, max = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT_COLOUR, back = CLR_DEFAULT_COLOUR;
  static constexpr COLORREF CLR_DEFAULT_COLOUR = 0xFF000000;
};

void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// v is wider than int so that a sum of position and step or delta can't overflow before the clamp
// brings it into range. The former position goes back as the message's answer.
int set_pos(HWND hwnd, Progress& p, long long v) {
  int old = std::exchange(p.pos, static_cast<int>(std::clamp<long long>(v, p.min, p.max)));
  if (p.pos != old) redraw(hwnd);
  return old;
}

void draw(HWND hwnd, Progress& p, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  HBRUSH back = p.back == Progress::CLR_DEFAULT_COLOUR ? GetSysColorBrush(COLOR_3DFACE) : nullptr;
  if (back)
    paint::fill(dc, c, back);
  else {
    HBRUSH b = CreateSolidBrush(p.back);
    paint::fill(dc, c, b);
    DeleteObject(b);
  }
  RECT inner = c;
  DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  paint::inset(&inner, 1);
  // An empty range shows the background and the edge alone, and the division below never meets a
  // zero divisor.
  if (p.max <= p.min) return;
  bool vertical = (style_of(hwnd) & PBS_VERTICAL) != 0;
  int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  // The product is taken in 64 bits before dividing: 200 pixels at position 35 of 0 to 100 gives
  // 70.
  int filled = static_cast<int>(static_cast<long long>(length) * (p.pos - p.min) / (p.max - p.min));
  HBRUSH bar = p.bar == Progress::CLR_DEFAULT_COLOUR ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(p.bar);
  auto part = [&](int from, int to) {
    // A vertical bar grows upwards, so distances count back from the bottom edge.
    return vertical ? RECT{inner.left, inner.bottom - to, inner.right, inner.bottom - from}
                    : RECT{inner.left + from, inner.top, inner.left + to, inner.bottom};
  };
  if (style_of(hwnd) & PBS_SMOOTH) {
    paint::fill(dc, part(0, filled), bar);
  } else {
    // Blocks two thirds as long as the bar is thick, a pixel apart.
    int thick = vertical ? inner.right - inner.left : inner.bottom - inner.top;
    int block = std::max(2, thick * 2 / 3);
    // A block is drawn when its start lies before filled, so the last one may reach past filled;
    // length cuts it off at the frame.
    for (int at = 0; at < filled; at += block + 2) paint::fill(dc, part(at, std::min(at + block, length)), bar);
  }
  // System colour brushes belong to the system, so just a brush created here is deleted.
  if (p.bar != Progress::CLR_DEFAULT_COLOUR) DeleteObject(bar);
}

LRESULT progress_proc(HWND hwnd, Progress& p, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case PBM_SETRANGE: {
      LRESULT old = MAKELONG(static_cast<WORD>(p.min), static_cast<WORD>(p.max));
      p.min = LOWORD(lp);
      p.max = HIWORD(lp);
      // Brings the old position into the new range. The redraw after it is still needed, since an
      // unchanged position now fills a different share.
      set_pos(hwnd, p, p.pos);
      redraw(hwnd);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(static_cast<WORD>(p.min), static_cast<WORD>(p.max));
      p.min = static_cast<int>(wp);
      p.max = static_cast<int>(lp);
      set_pos(hwnd, p, p.pos);
      redraw(hwnd);
      return old;
    }
    case PBM_GETRANGE:
      if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{p.min, p.max};
      return wp ? p.min : p.max;
    case PBM_SETPOS:
      return set_pos(hwnd, p, static_cast<int>(wp));
    case PBM_GETPOS:
      return p.pos;
    case PBM_DELTAPOS:
      return set_pos(hwnd, p, static_cast<long long>(p.pos) + static_cast<int>(wp));
    case PBM_SETSTEP:
      return std::exchange(p.step, static_cast<int>(wp));
    case PBM_STEPIT: {
      // Past the end it starts again from the beginning, as Windows does.
      long long next = static_cast<long long>(p.pos) + p.step;
      // With 0 to 100 and step 10, 95 leads to 105 and wraps to 5, while exactly 100 stays. A
      // negative step wraps the other way: -5 becomes 95.
      if (next > p.max) next = p.min + (next - p.max);
      if (next < p.min) next = p.max - (p.min - next);
      return set_pos(hwnd, p, next);
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = std::exchange(p.bar, static_cast<COLORREF>(lp));
      redraw(hwnd);
      return old;
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = std::exchange(p.back, static_cast<COLORREF>(lp));
      redraw(hwnd);
      return old;
    }
    default:
      return user32::controls::paint_messages(hwnd, msg, wp, lp, nullptr, [&](HDC dc) { draw(hwnd, p, dc); });
  }
}

}  // namespace

void register_progress() {
  user32::controls::register_class(PROGRESS_CLASSA, user32::controls::window_proc<Progress, progress_proc>, 0);
}

}  // namespace comctl32
