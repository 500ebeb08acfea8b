// Pens, brushes and the primitives drawn with them: lines, polygons,
// rectangles, ellipses and single pixels.
#include <algorithm>
#include <cmath>
#include <functional>

#include "objects.h"
#include "raster.h"

namespace gdi {
namespace {

// Mapping to device units comes first, then the DC's origin is added. All geometry below works on
// the resulting surface coordinates.
POINT to_surface(Dc& dc, POINT logical) {
  POINT p = dc.to_device(logical);
  return POINT{p.x + dc.origin.x, p.y + dc.origin.y};
}

// The bounding box of what the DC may touch, in surface coordinates.
RECT clip_box(Dc& dc) { return bounding_box(dc.clip_rects()); }

// The `count` points of `points` in surface coordinates.
std::vector<POINT> surface_points(Dc& dc, const POINT* points, int count) {
  std::vector<POINT> out;
  for (int i = 0; i < count; ++i) out.push_back(to_surface(dc, points[i]));
  return out;
}

bool pen_visible(const Pen& pen) { return (pen.style & PS_STYLE_MASK) != PS_NULL; }

int device_pen_width(Dc& dc, const Pen& pen) {
  // Widths 0 and 1 are one device pixel at any scale. Wider pens follow the horizontal scale but
  // never vanish: width 2 at scale 0.2 rounds to 0 and is raised to 1.
  if (pen.width <= 1) return 1;
  return std::max(1, static_cast<int>(std::lround(pen.width * dc.scale_x())));
}

// Dash patterns of the styled cosmetic pens (on, off, on, off, ...).
const std::vector<int>& dash_pattern(UINT style) {
  // Lengths are in steps along a segment's longer axis. An empty pattern is how PenStroke
  // recognises a pen without gaps, and unlisted styles such as PS_INSIDEFRAME get it too.
  static const std::vector<int> solid{}, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3};
  switch (style & PS_STYLE_MASK) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    default: return solid;
  }
}

// Collects what one pen draws: the pixels in the pen colour and, for styled
// pens, the gaps (drawn in the background colour when the mode is OPAQUE).
class PenStroke {
 public:
  PenStroke(Dc& dc, const Pen& pen) : width_(device_pen_width(dc, pen)), dashes_(dash_pattern(pen.style)) {
    // Must precede nothing but drawing, yet width_ itself has to be set before limit_to, which
    // derives its margin from it.
    if (width_ > 1) dashes_ = {};  // wide pens draw solid
    limit_to(clip_box(dc));
  }

  // Only pixels inside `bounds` (surface coordinates) are collected.
  void limit_to(RECT bounds) {
    // A wide pen's centre may lie outside the bounds while its disc reaches in, so the limits grow
    // by more than the disc's radius: width 5 reaches 2 pixels and gets a margin of 6.
    int m = width_ + 1;
    bounds_ = RECT{bounds.left - m, bounds.top - m, bounds.right + m, bounds.bottom + m};
  }

  // The pixels of the segment from a to b, without b: the Bresenham line,
  // stepping along the longer axis; the other coordinate of step i is
  // i * minor / major rounded (halves round towards the start).
  void segment(POINT a, POINT b) {
    // Leaving out b lets the next segment start there without adding the pixel twice. When a
    // equals b, major is 0 and the loop below does not run, so nothing divides by zero; a thin pen
    // then draws nothing and a wide one a single disc.
    long long dx = std::llabs(static_cast<long long>(b.x) - a.x), dy = std::llabs(static_cast<long long>(b.y) - a.y);
    int sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
    bool x_major = dx >= dy;
    long long major = x_major ? dx : dy, minor = x_major ? dy : dx;
    int major_start = x_major ? a.x : a.y, major_step = x_major ? sx : sy;
    int lo = x_major ? bounds_.left : bounds_.top, hi = x_major ? bounds_.right : bounds_.bottom;
    // Steps whose major coordinate lies within the bounds.
    long long i0 = 0, i1 = major;
    // Skipping straight to the visible steps keeps long off-screen lines cheap: going right from x
    // = -1000 with lo = -2, the loop starts at i = 998. The range i0..i1 is half-open, hence the +
    // 1 terms when stepping backwards.
    if (major_step > 0) {
      i0 = std::max(i0, static_cast<long long>(lo) - major_start);
      i1 = std::min(i1, static_cast<long long>(hi) - major_start);
    } else {
      i0 = std::max(i0, static_cast<long long>(major_start) - hi + 1);
      i1 = std::min(i1, static_cast<long long>(major_start) - lo + 1);
    }
    for (long long i = i0; i < i1; ++i) {
      // The - 1 makes halves round down: with major 4 and minor 2, step 1 gives (4 + 3) / 8 = 0
      // and step 3 gives (12 + 3) / 8 = 1.
      long long m = (2 * minor * i + major - 1) / (2 * major);
      int x = static_cast<int>(x_major ? a.x + sx * i : a.x + sx * m);
      int y = static_cast<int>(x_major ? a.y + sy * m : a.y + sy * i);
      // The step counts from the start of the whole stroke, not from the first visible pixel, so
      // clipping does not shift the dashes.
      pixel(x, y, phase_ + i);
    }
    // Advances by the full length even if part was clipped, so the dash pattern runs on through
    // the corners of a polyline.
    phase_ += major;
    if (width_ > 1) stamp(b.x, b.y);  // wide pens have round caps at both ends
  }

  // The one gate for stepped pixels: it drops those outside the bounds, then widens to a disc,
  // adds to on_, or picks on_ or off_ from the dash position.
  void pixel(int x, int y, long long step) {
    if (y < bounds_.top || y >= bounds_.bottom || x < bounds_.left || x >= bounds_.right) return;
    if (width_ > 1) {
      stamp(x, y);
      return;
    }
    if (dashes_.empty()) {
      on_.add_point(x, y);
      return;
    }
    // Finds the pattern entry that holds this step; even entries are drawn, odd ones are gaps. For
    // 9, 6, 3, 6 the period is 24: step 40 is position 16, less 9 and 6 leaves 1 in entry 2, so it
    // is drawn.
    long long period = 0;
    for (int d : dashes_) period += d;
    long long at = step % period;
    size_t k = 0;
    while (at >= dashes_[k]) at -= dashes_[k++];
    (k % 2 == 0 ? on_ : off_).add_point(x, y);
  }

  Coverage& on() { return on_; }
  Coverage& off() { return off_; }
  int width() const { return width_; }

 private:
  void stamp(int cx, int cy) {
    // A disc of the pen's width around the pixel (around its top-left
    // corner for even widths).
    int lo = -(width_ / 2);
    // Even widths have no middle pixel, so the centre sits half a pixel back: width 4 covers
    // offsets -2 to 1, all within 1.5 of -0.5.
    double centre = (width_ % 2) ? 0.0 : -0.5;
    double r2 = (width_ / 2.0) * (width_ / 2.0);
    for (int j = lo; j < lo + width_; ++j)
      for (int i = lo; i < lo + width_; ++i) {
        double dx = i - centre, dy = j - centre;
        // The extra 0.25 fattens small discs: width 3 is a full 3 x 3 square (2 <= 2.5), while
        // width 4 loses its corners (4.5 > 4.25).
        if (dx * dx + dy * dy <= r2 + 0.25) on_.add_point(cx + i, cy + j);
      }
  }

  int width_;
  std::vector<int> dashes_;
  // Steps walked by all earlier segments of this stroke.
  long long phase_ = 0;
  RECT bounds_{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};
  Coverage on_, off_;
};

void paint_pen(Dc& dc, PenStroke& stroke) {
  // The colour comes from the DC's current pen, so the stroke must have been built from that same
  // pen.
  const Pen& pen = *dc.state.pen;
  // Discs of a wide pen overlap and lines may cross, so the same pixel can have been added many
  // times.
  stroke.on().normalize();
  paint(dc, stroke.on(), solid_pattern(dc, pen.color), dc.state.rop2);
  // In any other background mode the gaps are not painted at all.
  if (!stroke.off().empty() && dc.state.bk_mode == OPAQUE) {
    stroke.off().normalize();
    paint(dc, stroke.off(), solid_pattern(dc, dc.state.bk_color), dc.state.rop2);
  }
}

// Fills `fill` with the brush, leaving out the pixels the pen draws, then
// draws the pen: every pixel is touched once, so XOR and NOT modes undo.
void paint_shape(Dc& dc, Coverage& fill, PenStroke* stroke) {
  fill.normalize();
  if (stroke) {
    stroke->on().normalize();
    stroke->off().normalize();
    fill.subtract(stroke->on());
    // The gaps leave the fill too, because paint_pen may paint them in the background colour.
    fill.subtract(stroke->off());
  }
  paint(dc, fill, realise_brush(dc, *dc.state.brush), dc.state.rop2);
  if (stroke) paint_pen(dc, *stroke);
}

// ceil(num / den) for den > 0.
long long ceil_div(long long num, long long den) { return num >= 0 ? (num + den - 1) / den : -((-num) / den); }

// Scan-converts a polygon: a pixel is inside when its top-left corner point
// is, so left and top edges are filled and right and bottom edges are not.
void fill_polygon(const std::vector<POINT>& pts, int mode, Coverage& out, const RECT& limit) {
  // Two points enclose nothing; Polygon accepts them, and then only the pen draws.
  if (pts.size() < 3) return;
  LONG ymin = pts[0].y, ymax = pts[0].y;
  for (const POINT& p : pts) {
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  struct Crossing {
    long long x;
    int dir;
  };
  std::vector<Crossing> xs;
  // Rows outside the limit are never scanned, so the cost depends on the visible height.
  ymin = std::max(ymin, limit.top);
  ymax = std::min(ymax, limit.bottom);
  for (LONG y = ymin; y < ymax; ++y) {
    xs.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      POINT a = pts[i], b = pts[(i + 1) % pts.size()];
      // A horizontal edge has no single crossing; the edges it joins bound the row.
      if (a.y == b.y) continue;
      int dir = b.y > a.y ? 1 : -1;
      // Done after dir is taken, which must keep the edge's original direction. The swap makes den
      // positive, as ceil_div needs.
      if (a.y > b.y) std::swap(a, b);
      // The lower end is excluded, so a vertex where one edge ends and the next goes on downwards
      // counts once, not twice.
      if (y < a.y || y >= b.y) continue;
      long long num = static_cast<long long>(y - a.y) * (b.x - a.x);
      long long den = b.y - a.y;
      // The first pixel whose left corner is on or right of the edge: from (0,0) to (5,2) at y = 1
      // the edge is at 2.5, giving 3. That is the first pixel of a span on a left edge and the
      // exclusive end on a right edge.
      xs.push_back(Crossing{ceil_div(static_cast<long long>(a.x) * den + num, den), dir});
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    // Clamps while still in 64 bits, before narrowing to int. A span wholly beside the limit can
    // reach add with x0 past x1.
    auto add = [&](long long x0, long long x1) {
      out.add(y, static_cast<int>(std::max<long long>(x0, limit.left - 1)),
              static_cast<int>(std::min<long long>(x1, limit.right + 1)));
    };
    // Each stretch between neighbouring crossings is filled while the direction sum is not zero,
    // so the centre of a five-pointed star, with a sum of 2, is filled.
    if (mode == WINDING) {
      int wind = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        wind += xs[i].dir;
        if (wind != 0) add(xs[i].x, xs[i + 1].x);
      }
    } else {
      // Alternate mode pairs the crossings and ignores direction, which leaves that star's centre
      // empty.
      for (size_t i = 0; i + 1 < xs.size(); i += 2) add(xs[i].x, xs[i + 1].x);
    }
  }
}

// A shape given by one inclusive pixel span per row (rows top..bottom - 1),
// convex along every row: `fill` gets the inside, `border` a 1-pixel edge.
using RowSpan = std::function<bool(int y, int& x0, int& x1)>;

void row_shape(int top, int bottom, const RowSpan& span, Coverage* fill, Coverage* border, const RECT& limit) {
  // Rows outside the shape count as empty, but rows outside the limit do not, so clipping never
  // creates a false border.
  auto get = [&](int y, int& a, int& b) { return y >= top && y < bottom && span(y, a, b); };
  int first = std::max<int>(top, limit.top - 1), last = std::min<int>(bottom, limit.bottom + 1);
  for (int y = first; y < last; ++y) {
    int l, r;
    if (!get(y, l, r) || l > r) continue;
    // The clamps stay outside the limit on purpose: a cut end becomes a border pixel at limit.left
    // - 2 or limit.right + 1, where it cannot be seen.
    l = std::max<int>(l, limit.left - 2);
    r = std::min<int>(r, limit.right + 1);
    if (l > r) continue;
    if (!border) {
      fill->add(y, l, r + 1);
      continue;
    }
    // Interior pixels have all four neighbours inside.
    int il = l + 1, ir = r - 1;
    int ul, ur, dl, dr;
    if (get(y - 1, ul, ur) && get(y + 1, dl, dr) && ul <= ur && dl <= dr) {
      // For a row 5..10 with 7..8 above and 4..11 below, the interior is 7..8 and the border gets
      // 5..6 and 9..10. Curved shapes thus keep a closed outline where the edge moves several
      // pixels per row.
      il = std::max({il, ul, dl});
      ir = std::min({ir, ur, dr});
    } else {
      // An empty interior: the first and last rows, lacking a neighbour, become border from end to
      // end.
      il = 1;
      ir = 0;
    }
    if (il > ir) {
      border->add(y, l, r + 1);
    } else {
      border->add(y, l, il);
      border->add(y, ir + 1, r + 1);
      if (fill) fill->add(y, il, ir + 1);
    }
  }
}

// Row spans of a rounded rectangle in the box [l, r) x [t, b) with corner
// ellipses of ew x eh (an ellipse when they equal the box).
RowSpan rounded_spans(int l, int t, int r, int b, int ew, int eh) {
  // Corners larger than the box would overlap, so they are cut down to it.
  ew = std::min(ew, r - l);
  eh = std::min(eh, b - t);
  // Captures by value, since the returned function outlives this call's parameters.
  return [=](int y, int& x0, int& x1) {
    double cy = y + 0.5;
    double rx = ew / 2.0, ry = eh / 2.0;
    double half_inset = 0;
    // A zero corner size skips the curve, which makes the shape a plain rectangle.
    if (ry > 0 && rx > 0) {
      double dy = 0;
      if (cy < t + ry) dy = (t + ry - cy) / ry;
      else if (cy > b - ry) dy = (cy - (b - ry)) / ry;
      if (dy > 1) return false;
      // Distance from the box side to the curve at this row's centre. In a 10 x 10 circle, row 0
      // has dy = 0.9 and an inset of about 2.82, so the span below is 3..6.
      half_inset = rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy));
    }
    // A pixel belongs to the span when its centre lies inside. The 1e-9 keeps a centre exactly on
    // the edge from being lost to rounding, equally on both sides.
    x0 = static_cast<int>(std::ceil(l + half_inset - 0.5 - 1e-9));
    x1 = static_cast<int>(std::floor(r - half_inset - 0.5 + 1e-9));
    if (x0 < l) x0 = l;
    if (x1 > r - 1) x1 = r - 1;
    return x0 <= x1;
  };
}

bool draw_rounded(Dc& dc, RECT box, int ew, int eh) {
  const Pen& pen = *dc.state.pen;
  DrawScope scope(dc);
  bool has_pen = pen_visible(pen);
  if (!has_pen) {
    box.right -= 1;  // without a pen the figure is a pixel smaller
    box.bottom -= 1;
  }
  // An empty figure draws nothing and still succeeds.
  if (box.right <= box.left || box.bottom <= box.top) return true;
  RECT lim = clip_box(dc);
  Coverage fill;
  if (!has_pen) {
    row_shape(box.top, box.bottom, rounded_spans(box.left, box.top, box.right, box.bottom, ew, eh), &fill, nullptr, lim);
    paint_shape(dc, fill, nullptr);
    return true;
  }
  PenStroke stroke(dc, pen);
  int w = stroke.width();
  if (w == 1) {
    // A thin outline comes from the shape's own border and goes straight into the stroke's
    // coverage, bypassing segment().
    row_shape(box.top, box.bottom, rounded_spans(box.left, box.top, box.right, box.bottom, ew, eh), &fill, &stroke.on(), lim);
  } else {
    int off = w / 2;
    // Centres the pen on the edge pixels: for width 3 and a box from 10 to 20, outer runs from 9
    // to 21, so the bands 9..11 and 18..20 surround pixels 10 and 19.
    RECT outer{box.left - off, box.top - off, box.right - off + w - 1, box.bottom - off + w - 1};
    // This style keeps the whole pen within the box.
    if ((pen.style & PS_STYLE_MASK) == PS_INSIDEFRAME) outer = box;
    Coverage all, inner;
    row_shape(outer.top, outer.bottom, rounded_spans(outer.left, outer.top, outer.right, outer.bottom, ew, eh), &all,
              nullptr, lim);
    RECT in{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    // When the pen is too thick to leave an inside, inner stays empty and the whole outer shape is
    // pen.
    if (in.right > in.left && in.bottom > in.top)
      row_shape(in.top, in.bottom,
                rounded_spans(in.left, in.top, in.right, in.bottom, std::max(0, ew - 2 * w), std::max(0, eh - 2 * w)),
                &inner, nullptr, lim);
    // Both are normalized before the subtraction, the same order paint_shape follows.
    all.normalize();
    inner.normalize();
    Coverage band = all;
    band.subtract(inner);
    // Handing the band to the stroke lets paint_shape treat wide and thin outlines alike.
    for (const Span& s : band.spans()) stroke.on().add(s.y, s.x0, s.x1);
    fill = inner;
  }
  paint_shape(dc, fill, &stroke);
  return true;
}

void stroke_polyline(Dc& dc, const std::vector<POINT>& pts, bool closed, PenStroke& stroke) {
  // One PenStroke takes all the segments, which is what carries the dash phase across them.
  for (size_t i = 0; i + 1 < pts.size(); ++i) stroke.segment(pts[i], pts[i + 1]);
  if (closed && pts.size() > 1) stroke.segment(pts.back(), pts.front());
}

}  // namespace
}  // namespace gdi

using namespace gdi;

extern "C" {

// ---- pens and brushes ----

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  // Bits outside the style mask, such as end caps and joins, are dropped. Styles above
  // PS_INSIDEFRAME, such as PS_USERSTYLE, are refused.
  UINT s = static_cast<UINT>(style) & PS_STYLE_MASK;
  if (s > PS_INSIDEFRAME) return fail(ERROR_INVALID_PARAMETER, HPEN(nullptr));
  auto pen = std::make_shared<Pen>();
  pen->style = s;
  // Negative widths become 0, which device_pen_width turns into one pixel.
  pen->width = std::max(0, width);
  pen->color = color & 0x00FFFFFF;
  return static_cast<HPEN>(insert(pen));
}

HPEN WINAPI CreatePenIndirect(CONST LOGPEN* plpen) {
  if (!plpen) return fail(ERROR_INVALID_PARAMETER, HPEN(nullptr));
  // Only the x member of the POINT holds the width.
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->style = BS_SOLID;
  b->color = color & 0x00FFFFFF;
  return static_cast<HBRUSH>(insert(b));
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return fail(ERROR_INVALID_PARAMETER, HBRUSH(nullptr));
  auto b = std::make_shared<Brush>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color & 0x00FFFFFF;
  return static_cast<HBRUSH>(insert(b));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  auto src = lookup_bitmap(hbm);
  if (!src) return fail(ERROR_INVALID_HANDLE, HBRUSH(nullptr));
  // The brush keeps its own copy: the bitmap may be changed or deleted later.
  src->sync_in();
  auto copy = std::make_shared<Bitmap>();
  copy->width = src->width;
  copy->height = src->height;
  // A monochrome source stays marked as 1 bit and every other depth becomes 32; either way there
  // is one 32-bit value per pixel.
  copy->bits_per_pixel = src->mono() ? 1 : 32;
  copy->pixels.resize(static_cast<size_t>(src->width) * src->height);
  Surface s = src->surface();
  // Goes row by row through the surface, so the copy is tightly packed, width values per row.
  for (int y = 0; y < src->height; ++y)
    std::copy(s.row(y), s.row(y) + src->width, copy->pixels.begin() + static_cast<ptrdiff_t>(y) * src->width);
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  b->pattern = copy;
  return static_cast<HBRUSH>(insert(b));
}

HBRUSH WINAPI CreateBrushIndirect(CONST LOGBRUSH* lb) {
  if (!lb) return fail(ERROR_INVALID_PARAMETER, HBRUSH(nullptr));
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    // No new object here: the shared stock brush is returned.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    // For this style lbHatch carries a bitmap handle instead of a hatch number.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return fail(ERROR_INVALID_PARAMETER, HBRUSH(nullptr));
  }
}

// ---- lines ----

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  // The position is kept in logical units and converted only when LineTo draws, so a mapping
  // change in between also moves the line's start.
  return set_dc_attribute_ex(hdc, &DcState::position, POINT{x, y}, lppt);
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) { return get_dc_attribute_ex(hdc, &DcState::position, lppt); }

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  POINT from = dc->state.position;
  // Set before the pen test, so a null pen still moves the position; the old one is kept in from.
  dc->state.position = POINT{x, y};
  if (!pen_visible(*dc->state.pen)) return TRUE;
  DrawScope scope(*dc);
  PenStroke stroke(*dc, *dc->state.pen);
  // The end pixel is left out: a thin line from (0,0) to (5,0) covers x = 0 to 4 when units are
  // pixels.
  stroke.segment(to_surface(*dc, from), to_surface(*dc, POINT{x, y}));
  paint_pen(*dc, stroke);
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, CONST POINT* apt, int cpt) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!apt || cpt < 2) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!pen_visible(*dc->state.pen)) return TRUE;
  DrawScope scope(*dc);
  std::vector<POINT> pts = surface_points(*dc, apt, cpt);
  PenStroke stroke(*dc, *dc->state.pen);
  // The current position is neither used nor changed.
  stroke_polyline(*dc, pts, false, stroke);
  paint_pen(*dc, stroke);
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, CONST POINT* apt, int cpt) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!apt || cpt < 2) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DrawScope scope(*dc);
  std::vector<POINT> pts = surface_points(*dc, apt, cpt);
  Coverage fill;
  // Built from the same surface points as the outline, so that paint_shape can subtract one from
  // the other exactly.
  fill_polygon(pts, dc->state.poly_fill_mode, fill, clip_box(*dc));
  if (!pen_visible(*dc->state.pen)) {
    paint_shape(*dc, fill, nullptr);
    return TRUE;
  }
  PenStroke stroke(*dc, *dc->state.pen);
  // The closing edge also draws the last point, which the edge before it left out.
  stroke_polyline(*dc, pts, true, stroke);
  paint_shape(*dc, fill, &stroke);
  return TRUE;
}

// ---- closed figures ----

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  POINT a = to_surface(*dc, POINT{left, top}), b = to_surface(*dc, POINT{right, bottom});
  // Normalized after the conversion, because the mapping may flip an axis as well as the caller
  // swapping corners.
  RECT box = rect_normalized(RECT{a.x, a.y, b.x, b.y});
  return draw_rounded(*dc, box, 0, 0) ? TRUE : FALSE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  POINT a = to_surface(*dc, POINT{left, top}), b = to_surface(*dc, POINT{right, bottom});
  RECT box = rect_normalized(RECT{a.x, a.y, b.x, b.y});
  // The corner sizes are lengths, so they are scaled but not offset by the origin, and their sign
  // is ignored.
  int ew = static_cast<int>(std::lround(std::abs(width) * dc->scale_x()));
  int eh = static_cast<int>(std::lround(std::abs(height) * dc->scale_y()));
  return draw_rounded(*dc, box, ew, eh) ? TRUE : FALSE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  POINT a = to_surface(*dc, POINT{left, top}), b = to_surface(*dc, POINT{right, bottom});
  RECT box = rect_normalized(RECT{a.x, a.y, b.x, b.y});
  // Corner ellipses as large as the box leave no straight sides. Without a pen the box then
  // shrinks by one, and rounded_spans cuts the ellipse to match.
  return draw_rounded(*dc, box, box.right - box.left, box.bottom - box.top) ? TRUE : FALSE;
}

// ---- pixels ----

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, COLORREF(CLR_INVALID));
  DrawScope scope(*dc);
  POINT p = to_surface(*dc, POINT{x, y});
  // The first clip rectangle that holds the point ends the search; a point in none is not drawn
  // and gives CLR_INVALID.
  for (const RECT& c : dc->clip_rects()) {
    if (p.x < c.left || p.x >= c.right || p.y < c.top || p.y >= c.bottom) continue;
    uint32_t px = to_pixel(color);
    if (dc->target_mono()) px = nearest_mono(px);
    Surface t = dc->target();
    px &= t.pixel_mask;
    t.row(p.y)[p.x] = px;
    // Returns the colour really stored, which can differ from the one asked for after the
    // monochrome and mask steps.
    return to_colorref(px);
  }
  return CLR_INVALID;
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  // FALSE therefore also means that the point was clipped away.
  return SetPixel(hdc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, COLORREF(CLR_INVALID));
  DrawScope scope(*dc, false);
  POINT p = to_surface(*dc, POINT{x, y});
  // The clip region applies to reading too: a point outside it gives CLR_INVALID even if the
  // surface has a pixel there.
  for (const RECT& c : dc->clip_rects()) {
    if (p.x < c.left || p.x >= c.right || p.y < c.top || p.y >= c.bottom) continue;
    return to_colorref(dc->target().row(p.y)[p.x]);
  }
  return CLR_INVALID;
}

}  // extern "C"
