// The dial: a round knob with a pointer over a scale of 270 degrees, turned
// by dragging up (more) or down (less), by the wheel or by the arrow keys.
#include <windows.h>
#include <wingdi.h>

#include <algorithm>
#include <cmath>

#include "control.h"
#include "control_paint.h"
#include "hosted.h"

namespace activex {
namespace {

namespace paint = user32::paint;

// State of one dial. Between calls min <= max holds and value lies within them, since set_value
// clamps and set_range clamps again. Property writes cut numbers to 16 bits, so value, min and max
// fit the VT_I2 of the answers and of the event.
struct Dial {
  int value = 0, min = 0, max = 100;
  COLORREF colour = 0xC0C0C0;
  bool creating = false;
  bool dragging = false;
  int drag_y = 0, drag_value = 0;
  int wheel = 0;  // wheel movement not yet a whole notch
};

// Every change of value comes through here: properties, drag, wheel and keys. The wide parameter
// lets callers add their steps without overflow, and the clamp brings the sum back into range.
void set_value(HWND hwnd, Dial& d, long long v) {
  int next = static_cast<int>(std::clamp<long long>(v, d.min, d.max));
  if (next == d.value) return;
  // Stored before the event goes out: the parent's handler runs inside raise and may read the dial
  // or write to it, and a write of this same value then ends at the comparison above.
  d.value = next;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (d.creating) return;
  short reported = static_cast<short>(next);
  raise(hwnd, AX_DIAL_CHANGE, {{static_cast<VARTYPE>(VT_I2 | VT_BYREF), &reported}});
}

void set_range(HWND hwnd, Dial& d, int lo, int hi) {
  d.min = lo;
  d.max = std::max(lo, hi);
  set_value(hwnd, d, d.value);
  // Needed even when the value stays, because the pointer's angle depends on the range: value 50
  // points straight up in 0..100 but at 157.5 degrees in 0..200.
  InvalidateRect(hwnd, nullptr, TRUE);
}

BOOL put(HWND hwnd, Dial& d, DISPID id, const AXPROPERTY& value) {
  LONG v = 0;
  switch (id) {
    case AX_DIAL_VALUE:
    case AX_DIAL_PAN_VALUE:
      if (!number_of(value, &v)) return FALSE;
      set_value(hwnd, d, static_cast<short>(v));
      return TRUE;
    case AX_DIAL_COLOR:
      if (!number_of(value, &v)) return FALSE;
      d.colour = static_cast<COLORREF>(v) & 0xFFFFFF;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case AX_DIAL_MIN:
      if (!number_of(value, &v)) return FALSE;
      // A minimum above the maximum pushes the maximum up with it: writing 120 to a 0..100 dial
      // gives the range 120..120 and moves the value to 120.
      set_range(hwnd, d, static_cast<short>(v), std::max<int>(d.max, static_cast<short>(v)));
      return TRUE;
    case AX_DIAL_MAX:
      if (!number_of(value, &v)) return FALSE;
      set_range(hwnd, d, std::min<int>(d.min, static_cast<short>(v)), static_cast<short>(v));
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL get(const Dial& d, DISPID id, AXPROPERTY* out) {
  switch (id) {
    case AX_DIAL_VALUE:
    case AX_DIAL_PAN_VALUE:
      return answer_number(out, VT_I2, d.value);
    case AX_DIAL_COLOR:
      return answer_number(out, VT_I4, static_cast<LONG>(d.colour));
    case AX_DIAL_MIN:
      return answer_number(out, VT_I2, d.min);
    case AX_DIAL_MAX:
      return answer_number(out, VT_I2, d.max);
    default:
      return FALSE;
  }
}

std::string state_lines(const Dial& d) {
  std::string out;
  state_line(out, AX_DIAL_VALUE, std::to_string(d.value));
  state_line(out, AX_DIAL_PAN_VALUE, std::to_string(d.value));
  state_line(out, AX_DIAL_COLOR, hex_colour(d.colour));
  state_line(out, AX_DIAL_MIN, std::to_string(d.min));
  state_line(out, AX_DIAL_MAX, std::to_string(d.max));
  return out;
}

COLORREF darker(COLORREF c, int percent) {
  auto part = [&](int shift) { return ((c >> shift) & 0xFF) * percent / 100; };
  return RGB(part(0), part(8), part(16));
}

void line(HDC dc, int x1, int y1, int x2, int y2, int width, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, width, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void disc(HDC dc, int cx, int cy, int r, COLORREF fill, COLORREF edge) {
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, edge);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  // Ellipse leaves out the right and bottom edges of its box, hence the + 1, which keeps the disc
  // centred and 2r + 1 pixels wide.
  Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// The scale runs from 225 degrees (the minimum, lower left) clockwise to
// -45 degrees (the maximum, lower right).
double angle_of(const Dial& d, double v) {
  // An empty range gives 0 instead of a division by zero, so the pointer rests at the minimum.
  // Half-way, f = 0.5 gives 225 - 135 = 90 degrees, straight up.
  double f = d.max > d.min ? (v - d.min) / (d.max - d.min) : 0.0;
  return (225.0 - 270.0 * f) * 3.14159265358979 / 180.0;
}

void draw(HWND hwnd, const Dial& d, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  paint::fill(dc, c, COLOR_3DFACE);
  int w = c.right - c.left, h = c.bottom - c.top;
  int cx = c.left + w / 2, cy = c.top + h / 2;
  // In a 40 by 40 window outer is 19 and knob is 14, so the ticks run from radius 16 to 19. The
  // lower limits of 2 keep the radii positive in a tiny window.
  int outer = std::max(2, std::min(w, h) / 2 - 1);
  int knob = std::max(2, outer * 3 / 4);
  // Eleven ticks of the scale around the knob.
  for (int i = 0; i <= 10; ++i) {
    double a = angle_of(d, d.min + (d.max - d.min) * i / 10.0);
    int x1 = cx + static_cast<int>(std::lround(std::cos(a) * (knob + 2)));
    // Screen y grows downwards, so the sine is subtracted.
    int y1 = cy - static_cast<int>(std::lround(std::sin(a) * (knob + 2)));
    int x2 = cx + static_cast<int>(std::lround(std::cos(a) * outer));
    int y2 = cy - static_cast<int>(std::lround(std::sin(a) * outer));
    line(dc, x1, y1, x2, y2, 1, RGB(0x40, 0x40, 0x40));
  }
  // A dark rim, the knob's face in its colour and a lit upper half.
  disc(dc, cx, cy + 1, knob, RGB(0x30, 0x30, 0x30), RGB(0x30, 0x30, 0x30));
  disc(dc, cx, cy, knob - 1, darker(d.colour, 80), RGB(0x20, 0x20, 0x20));
  disc(dc, cx, cy - 1, std::max(1, knob - 4), d.colour, darker(d.colour, 70));
  double a = angle_of(d, d.value);
  int px = cx + static_cast<int>(std::lround(std::cos(a) * (knob - 3)));
  int py = cy - static_cast<int>(std::lround(std::sin(a) * (knob - 3)));
  int qx = cx + static_cast<int>(std::lround(std::cos(a) * knob / 4));
  int qy = cy - static_cast<int>(std::lround(std::sin(a) * knob / 4));
  line(dc, qx, qy, px, py, std::max(2, knob / 8), RGB(0, 0, 0));
  if (user32::controls::has_focus(hwnd)) {
    RECT f = c;
    DrawFocusRect(dc, &f);
  }
}

LRESULT dial_proc(HWND hwnd, Dial& d, UINT msg, WPARAM wp, LPARAM lp) {
  // Tested outside the switch because the message number comes from a call and can't be a case
  // label; registered window messages start at 0xC000.
  if (msg >= 0xC000 && msg == user32::controls::state_lines_message())
    return answer_state_lines(state_lines(d), wp, lp);
  switch (msg) {
    case WM_CREATE: {
      d.creating = true;
      auto props = creation_properties(reinterpret_cast<const CREATESTRUCTA*>(lp));
      // The range first, so that a value given before it is kept.
      for (const auto& [id, text] : props)
        if (id == AX_DIAL_MIN || id == AX_DIAL_MAX) put(hwnd, d, id, AXPROPERTY{VT_BSTR, 0, const_cast<char*>(text.c_str()), 0});
      for (const auto& [id, text] : props)
        if (id != AX_DIAL_MIN && id != AX_DIAL_MAX) put(hwnd, d, id, AXPROPERTY{VT_BSTR, 0, const_cast<char*>(text.c_str()), 0});
      d.creating = false;
      return 0;
    }
    case AXM_GETPROPERTY:
      return lp ? get(d, static_cast<DISPID>(wp), reinterpret_cast<AXPROPERTY*>(lp)) : FALSE;
    case AXM_SETPROPERTY:
      return lp ? put(hwnd, d, static_cast<DISPID>(wp), *reinterpret_cast<const AXPROPERTY*>(lp)) : FALSE;
    case WM_GETDLGCODE:
      // Without this a dialog uses the arrow keys to move the focus, and WM_KEYDOWN never sees
      // them.
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      SetCapture(hwnd);
      d.dragging = true;
      d.drag_y = static_cast<short>(HIWORD(lp));
      d.drag_value = d.value;
      return 0;
    case WM_MOUSEMOVE:
      // Reckoned from the press, not from the last move: a press at y 20 with value 89 gives 92 at
      // y 17 and 91 at y 18. Once past the end of the range, the pointer has to come back before
      // the value moves again.
      if (d.dragging && GetCapture() == hwnd)
        set_value(hwnd, d, static_cast<long long>(d.drag_value) + (d.drag_y - static_cast<short>(HIWORD(lp))));
      return 0;
    case WM_LBUTTONUP:
      if (d.dragging) {
        d.dragging = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    // Also ends a drag when another window takes the capture, as the button-up may then never
    // arrive here.
    case WM_CAPTURECHANGED:
      d.dragging = false;
      return 0;
    case WM_LBUTTONDBLCLK:
      raise(hwnd, DISPID_DBLCLICK);
      return 0;
    case WM_MOUSEWHEEL: {
      // Fine wheels send parts of a notch. Two messages of -60 give 0 notches with -60 kept, then
      // -1 with nothing left; division towards zero keeps the sign of the rest.
      d.wheel += static_cast<short>(HIWORD(wp));
      int notches = d.wheel / WHEEL_DELTA;
      d.wheel -= notches * WHEEL_DELTA;
      if (notches) set_value(hwnd, d, static_cast<long long>(d.value) + notches);
      return 0;
    }
    case WM_KEYDOWN:
      switch (wp) {
        case VK_UP:
        case VK_RIGHT: set_value(hwnd, d, d.value + 1LL); break;
        case VK_DOWN:
        case VK_LEFT: set_value(hwnd, d, d.value - 1LL); break;
        case VK_PRIOR: set_value(hwnd, d, d.value + 10LL); break;
        case VK_NEXT: set_value(hwnd, d, d.value - 10LL); break;
        case VK_HOME: set_value(hwnd, d, d.min); break;
        case VK_END: set_value(hwnd, d, d.max); break;
        default: return DefWindowProcA(hwnd, msg, wp, lp);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return user32::controls::paint_messages(hwnd, msg, wp, lp, nullptr, [&](HDC dc) { draw(hwnd, d, dc); });
  }
}

}  // namespace

// CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK; without it the second click would arrive
// as a plain press.
void register_dial() {
  user32::controls::register_class(AX_CLASS_DIAL, user32::controls::window_proc<Dial, dial_proc>, CS_DBLCLKS);
}

}  // namespace activex
