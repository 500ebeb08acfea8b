// The window manager's drawing helpers that sit on GDI: system colours,
// FillRect and friends, focus rectangles and 3-D edges.
#include <mutex>

#include "objects.h"
#include "raster.h"

namespace gdi {
namespace {

// The classic grey scheme.
constexpr COLORREF kSysColors[] = {
    0xC0C0C0,  // COLOR_SCROLLBAR
    0x808000,  // COLOR_BACKGROUND
    0x800000,  // COLOR_ACTIVECAPTION
    0x808080,  // COLOR_INACTIVECAPTION
    0xC0C0C0,  // COLOR_MENU
    0xFFFFFF,  // COLOR_WINDOW
    0x000000,  // COLOR_WINDOWFRAME
    0x000000,  // COLOR_MENUTEXT
    0x000000,  // COLOR_WINDOWTEXT
    0xFFFFFF,  // COLOR_CAPTIONTEXT
    0xC0C0C0,  // COLOR_ACTIVEBORDER
    0xC0C0C0,  // COLOR_INACTIVEBORDER
    0x808080,  // COLOR_APPWORKSPACE
    0x800000,  // COLOR_HIGHLIGHT
    0xFFFFFF,  // COLOR_HIGHLIGHTTEXT
    0xC0C0C0,  // COLOR_BTNFACE
    0x808080,  // COLOR_BTNSHADOW
    0x808080,  // COLOR_GRAYTEXT
    0x000000,  // COLOR_BTNTEXT
    0xC0C0C0,  // COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF,  // COLOR_BTNHIGHLIGHT
    0x000000,  // COLOR_3DDKSHADOW
    0xC0C0C0,  // COLOR_3DLIGHT
    0x000000,  // COLOR_INFOTEXT
    0xE1FFFF,  // COLOR_INFOBK
    0xB5B5B5,  // 25 (unused)
    0x800000,  // COLOR_HOTLIGHT
    0xD08410,  // COLOR_GRADIENTACTIVECAPTION
    0xB5B5B5,  // COLOR_GRADIENTINACTIVECAPTION
};
// Bounds the index checks and also the range of small handle values that brush_of reads as
// colours, so adding a table entry widens both.
constexpr int kSysColorCount = sizeof kSysColors / sizeof kSysColors[0];

// The first call creates the whole set under call_once, so concurrent first callers share one set
// of brushes. The range check follows creation, and an index outside the table gives null.
std::shared_ptr<Brush> sys_brush(int index) {
  static std::once_flag once;
  static std::shared_ptr<Brush>* brushes = nullptr;
  std::call_once(once, [] {
    brushes = new std::shared_ptr<Brush>[kSysColorCount];  // never destroyed, like stock objects
    for (int i = 0; i < kSysColorCount; ++i) {
      brushes[i] = std::make_shared<Brush>();
      brushes[i]->color = kSysColors[i];
      brushes[i]->stock = true;
      insert(brushes[i]);
    }
  });
  if (index < 0 || index >= kSysColorCount) return nullptr;
  return brushes[index];
}

// A brush handle as FillRect takes it: a real brush or a system colour + 1.
std::shared_ptr<Brush> brush_of(HBRUSH hbr) {
  auto v = reinterpret_cast<uintptr_t>(hbr);
  // The value 6 selects entry 5, COLOR_WINDOW. Zero is not a colour and goes to the normal lookup,
  // as do values above the table size.
  if (v >= 1 && v <= static_cast<uintptr_t>(kSysColorCount)) return sys_brush(static_cast<int>(v - 1));
  return lookup_brush(hbr);
}

// A mapping that flips an axis swaps the corners, so the rectangle is normalized after both have
// been mapped.
RECT surface_rect(Dc& dc, LONG l, LONG t, LONG r, LONG b) {
  POINT a = dc.to_device(POINT{l, t}), c = dc.to_device(POINT{r, b});
  return rect_normalized(RECT{a.x + dc.origin.x, a.y + dc.origin.y, c.x + dc.origin.x, c.y + dc.origin.y});
}

void pat_fill(Dc& dc, LONG l, LONG t, LONG r, LONG b, const Pattern& pattern, uint8_t rop) {
  // Tested in logical units before mapping. Normalizing would otherwise turn a reversed rectangle,
  // such as 20 to 10, into a valid one and paint it.
  if (r <= l || b <= t) return;
  blit(dc, surface_rect(dc, l, t, r, b), nullptr, BlitMaps{}, &pattern, rop);
}

// The index is not range-checked here; callers pass COLOR_ constants, and edge_ring filters out
// its -1 first.
Pattern sys_pattern(Dc& dc, int index) { return solid_pattern(dc, kSysColors[index]); }

// One ring of an edge: top-left colour on the top and left sides, the
// bottom-right colour on the others (which own the two shared corners).
void edge_ring(Dc& dc, RECT& r, UINT sides, int tl, int br) {
  // A negative colour leaves its two sides unpainted. The sides are still taken off r further
  // down.
  if (tl >= 0) {
    Pattern p = sys_pattern(dc, tl);
    // The top strip stops one unit short when there is a right side, which owns that corner. For 0
    // to 10 the top covers 0 to 9 and the right side 9 to 10. Without a right side the top runs
    // the full width.
    if (sides & BF_TOP) pat_fill(dc, r.left, r.top, r.right - ((sides & BF_RIGHT) ? 1 : 0), r.top + 1, p, 0xF0);
    if (sides & BF_LEFT) pat_fill(dc, r.left, r.top, r.left + 1, r.bottom - ((sides & BF_BOTTOM) ? 1 : 0), p, 0xF0);
  }
  if (br >= 0) {
    Pattern p = sys_pattern(dc, br);
    if (sides & BF_BOTTOM) pat_fill(dc, r.left, r.bottom - 1, r.right, r.bottom, p, 0xF0);
    if (sides & BF_RIGHT) pat_fill(dc, r.right - 1, r.top, r.right, r.bottom, p, 0xF0);
  }
  // Shrinks the caller's rectangle by the sides in use, so the next ring or the middle fill lands
  // just inside this one.
  if (sides & BF_LEFT) ++r.left;
  if (sides & BF_TOP) ++r.top;
  if (sides & BF_RIGHT) --r.right;
  if (sides & BF_BOTTOM) --r.bottom;
}

// FillRect and FrameRect: `paint` with the DC and the brush, once the DC,
// the rectangle and the brush are all good; 1 then, else 0 with the error set.
template <class Paint>
int with_dc_and_brush(HDC hdc, const RECT* rc, HBRUSH hbr, Paint paint) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, 0);
  if (!rc) return fail(ERROR_INVALID_PARAMETER, 0);
  auto brush = brush_of(hbr);
  if (!brush) return fail(ERROR_INVALID_HANDLE, 0);
  paint(*dc, *brush);
  return 1;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

extern "C" {

DWORD WINAPI GetSysColor(int index) {
  // Zero is also the value of black, so a caller cannot tell a bad index from an entry such as
  // COLOR_WINDOWFRAME.
  if (index < 0 || index >= kSysColorCount) return 0;
  return kSysColors[index];
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  // Repeated calls for an index return the handle of the same shared brush.
  auto b = sys_brush(index);
  return b ? static_cast<HBRUSH>(b->handle) : nullptr;
}

int WINAPI FillRect(HDC hdc, CONST RECT* rc, HBRUSH hbr) {
  return with_dc_and_brush(hdc, rc, hbr, [&](Dc& dc, const Brush& brush) {
    DrawScope scope(dc);
    pat_fill(dc, rc->left, rc->top, rc->right, rc->bottom, realise_brush(dc, brush), 0xF0);
  });
}

int WINAPI FrameRect(HDC hdc, CONST RECT* rc, HBRUSH hbr) {
  return with_dc_and_brush(hdc, rc, hbr, [&](Dc& dc, const Brush& brush) {
    RECT r = *rc;
    if (r.right <= r.left || r.bottom <= r.top) return;
    DrawScope scope(dc);
    Pattern p = realise_brush(dc, brush);
    pat_fill(dc, r.left, r.top, r.right, r.top + 1, p, 0xF0);
    pat_fill(dc, r.left, r.bottom - 1, r.right, r.bottom, p, 0xF0);
    pat_fill(dc, r.left, r.top, r.left + 1, r.bottom, p, 0xF0);
    pat_fill(dc, r.right - 1, r.top, r.right, r.bottom, p, 0xF0);
  });
}

BOOL WINAPI InvertRect(HDC hdc, CONST RECT* rc) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!rc) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DrawScope scope(*dc);
  if (rc->right > rc->left && rc->bottom > rc->top)
    blit(*dc, surface_rect(*dc, rc->left, rc->top, rc->right, rc->bottom), nullptr, BlitMaps{}, nullptr, 0x55);
  return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hdc, CONST RECT* rc) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!rc) return fail(ERROR_INVALID_PARAMETER, FALSE);
  // The frame is built in surface coordinates so that it stays one pixel thick at whatever scale
  // the context has.
  RECT r = surface_rect(*dc, rc->left, rc->top, rc->right, rc->bottom);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  // A one-pixel frame of every other pixel, inverted: drawing it twice
  // restores what was there.
  Coverage frame;
  frame.add(r.top, r.left, r.right);
  // A rectangle one row high has the same top and bottom row, so it is added once; the one-column
  // case below is handled likewise. The side loop skips both end rows because they already hold
  // the corners.
  if (r.bottom - 1 > r.top) frame.add(r.bottom - 1, r.left, r.right);
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    frame.add(y, r.left, r.left + 1);
    if (r.right - 1 > r.left) frame.add(y, r.right - 1, r.right);
  }
  frame.normalize();
  Pattern dots;
  dots.solid = false;
  dots.width = dots.height = 2;
  // A two by two checkerboard: XOR with white inverts a pixel and XOR with 0 leaves it alone.
  dots.pixels = {kWhite, 0, 0, kWhite};
  // Ties the dots to the context's origin, so a second call with the same rectangle meets the same
  // pixels.
  dots.origin = dc->origin;
  DrawScope scope(*dc);
  paint(*dc, frame, dots, R2_XORPEN);
  return TRUE;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT flags) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!qrc) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (flags & BF_DIAGONAL) return TRUE;  // diagonal edges are not drawn here
  DrawScope scope(*dc);
  RECT r = *qrc;
  UINT sides = flags & BF_RECT;
  // A value of -1 means no colour, and a ring with neither colour is skipped without shrinking r.
  int outer_tl = -1, outer_br = -1, inner_tl = -1, inner_br = -1;
  // BF_MONO takes precedence over BF_FLAT, and both ignore whether the edge is raised or sunken.
  if (flags & BF_MONO) {
    if (edge & BDR_OUTER) outer_tl = outer_br = COLOR_WINDOWFRAME;
    if (edge & BDR_INNER) inner_tl = inner_br = COLOR_WINDOW;
  } else if (flags & BF_FLAT) {
    if (edge & BDR_OUTER) outer_tl = outer_br = COLOR_BTNSHADOW;
    if (edge & BDR_INNER) inner_tl = inner_br = COLOR_BTNFACE;
  } else {
    bool soft = flags & BF_SOFT;
    // Raised wins if both outer bits are set. BF_SOFT changes the top-left shade and leaves the
    // bottom-right one as it is.
    if (edge & BDR_RAISEDOUTER) {
      outer_tl = soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT;
      outer_br = COLOR_3DDKSHADOW;
    } else if (edge & BDR_SUNKENOUTER) {
      outer_tl = soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW;
      outer_br = COLOR_BTNHIGHLIGHT;
    }
    if (edge & BDR_RAISEDINNER) {
      inner_tl = soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT;
      inner_br = COLOR_BTNSHADOW;
    } else if (edge & BDR_SUNKENINNER) {
      inner_tl = soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW;
      inner_br = COLOR_3DLIGHT;
    }
  }
  // The outer ring has to come first because it shrinks r for the inner one. With four sides on 0
  // to 20, the outer ring uses 0 and 19, the inner one 1 and 18, and the middle is 2 to 18.
  if (outer_tl >= 0 || outer_br >= 0) edge_ring(*dc, r, sides, outer_tl, outer_br);
  if (inner_tl >= 0 || inner_br >= 0) edge_ring(*dc, r, sides, inner_tl, inner_br);
  if (flags & BF_MIDDLE)
    pat_fill(*dc, r.left, r.top, r.right, r.bottom, sys_pattern(*dc, (flags & (BF_MONO | BF_FLAT)) ? COLOR_WINDOW : COLOR_BTNFACE), 0xF0);
  // The caller's rectangle changes just for BF_ADJUST, and then receives what is left inside the
  // rings.
  if (flags & BF_ADJUST) *qrc = r;
  return TRUE;
}

}  // extern "C"
