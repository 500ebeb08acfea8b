// The bar indicator: a column (or row, when it is wider than tall) of lamps
// lit from the bottom (the left) in proportion to its value between its
// minimum and maximum: green, then yellow from 70 %, red from 90 %.
#include <windows.h>
#include <wingdi.h>

#include <algorithm>

#include "control.h"
#include "control_paint.h"
#include "hosted.h"

namespace activex {
namespace {

namespace paint = user32::paint;

// Unlike the dial's, these three numbers are stored as written, with no clamping against each
// other, so they can be set in any order; draw deals with a value outside the range.
struct Indicator {
  int value = 0, min = 0, max = 100;
};

BOOL put(HWND hwnd, Indicator& b, DISPID id, const AXPROPERTY& value) {
  LONG v = 0;
  if (id != AX_INDICATOR_VALUE && id != AX_INDICATOR_MAX && id != AX_INDICATOR_MIN) return FALSE;
  if (!number_of(value, &v)) return FALSE;
  int s = static_cast<short>(v);
  int& field = id == AX_INDICATOR_VALUE ? b.value : id == AX_INDICATOR_MAX ? b.max : b.min;
  if (field != s) {
    field = s;
    // No background erase is asked for, as draw fills the whole client area itself.
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  return TRUE;
}

BOOL get(const Indicator& b, DISPID id, AXPROPERTY* out) {
  switch (id) {
    case AX_INDICATOR_VALUE: return answer_number(out, VT_I2, b.value);
    case AX_INDICATOR_MAX: return answer_number(out, VT_I2, b.max);
    case AX_INDICATOR_MIN: return answer_number(out, VT_I2, b.min);
    default: return FALSE;
  }
}

void draw(HWND hwnd, const Indicator& b, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  HBRUSH black = CreateSolidBrush(RGB(0x10, 0x10, 0x10));
  paint::fill(dc, c, black);
  DeleteObject(black);
  RECT inner = c;
  DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  paint::inset(&inner, 1);
  bool vertical = (inner.bottom - inner.top) >= (inner.right - inner.left);
  int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  if (length <= 0) return;
  // One lamp for every 4 pixels: a length of 58 gives 14 lamps, and 160 or more gives 40.
  int lamps = std::clamp(length / 4, 1, 40);
  // A range that is empty or reversed shows as 0.
  double f = b.max > b.min ? std::clamp(static_cast<double>(b.value - b.min) / (b.max - b.min), 0.0, 1.0) : 0.0;
  // Rounds to the nearest lamp: value 39 of 0..100 on 40 lamps is 15.6 + 0.5, so 16 are lit; value
  // 1 gives 0.9 and none.
  int lit = static_cast<int>(f * lamps + 0.5);
  for (int i = 0; i < lamps; ++i) {
    // Multiplying before dividing spreads the spare pixels along the bar, and the - 1 leaves a
    // dark gap. For length 58 and 14 lamps, lamp 0 runs from 0 to 3 and lamp 6 from 24 to 28.
    int from = length * i / lamps, to = length * (i + 1) / lamps - 1;
    if (to <= from) to = from + 1;
    // A vertical bar is measured up from the bottom edge, so lamp 0 is the lowest.
    RECT r = vertical ? RECT{inner.left, inner.bottom - to, inner.right, inner.bottom - from}
                      : RECT{inner.left + from, inner.top, inner.left + to, inner.bottom};
    // The colour follows the lamp's place, not the value: of 40 lamps, number 28 is the first
    // yellow one and 36 the first red.
    double at = static_cast<double>(i) / lamps;
    COLORREF on = at >= 0.9 ? RGB(0xFF, 0x20, 0x20) : at >= 0.7 ? RGB(0xFF, 0xE0, 0x00) : RGB(0x20, 0xE0, 0x20);
    COLORREF off = at >= 0.9 ? RGB(0x50, 0x10, 0x10) : at >= 0.7 ? RGB(0x50, 0x48, 0x00) : RGB(0x10, 0x48, 0x10);
    HBRUSH lamp = CreateSolidBrush(i < lit ? on : off);
    paint::fill(dc, r, lamp);
    DeleteObject(lamp);
  }
}

LRESULT indicator_proc(HWND hwnd, Indicator& b, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= 0xC000 && msg == user32::controls::state_lines_message()) {
    std::string lines;
    state_line(lines, AX_INDICATOR_VALUE, std::to_string(b.value));
    state_line(lines, AX_INDICATOR_MAX, std::to_string(b.max));
    state_line(lines, AX_INDICATOR_MIN, std::to_string(b.min));
    return answer_state_lines(lines, wp, lp);
  }
  switch (msg) {
    case WM_CREATE:
      // Applied in the order given. This control raises no events, so creation needs no flag to
      // silence them.
      for (const auto& [id, text] : creation_properties(reinterpret_cast<const CREATESTRUCTA*>(lp)))
        put(hwnd, b, id, AXPROPERTY{VT_BSTR, 0, const_cast<char*>(text.c_str()), 0});
      return 0;
    case AXM_GETPROPERTY:
      return lp ? get(b, static_cast<DISPID>(wp), reinterpret_cast<AXPROPERTY*>(lp)) : FALSE;
    case AXM_SETPROPERTY:
      return lp ? put(hwnd, b, static_cast<DISPID>(wp), *reinterpret_cast<const AXPROPERTY*>(lp)) : FALSE;
    default:
      return user32::controls::paint_messages(hwnd, msg, wp, lp, nullptr, [&](HDC dc) { draw(hwnd, b, dc); });
  }
}

}  // namespace

void register_indicator() {
  user32::controls::register_class(AX_CLASS_INDICATOR, user32::controls::window_proc<Indicator, indicator_proc>, 0);
}

}  // namespace activex
