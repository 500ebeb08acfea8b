// A region as a list of disjoint rectangles in bands (sorted by top, then
// left), with the set operations of CombineRgn.
#pragma once

#include <windows.h>

#include <vector>

namespace gdi {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r);
  static Region from_rects(const std::vector<RECT>& rects);  // any rectangles, overlapping or not

  const std::vector<RECT>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  RECT box() const;
  int type() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  bool contains(int x, int y) const;
  void offset(int dx, int dy);
  bool operator==(const Region& o) const;

  // mode: RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF
  static Region combine(const Region& a, const Region& b, int mode);

 private:
  std::vector<RECT> rects_;
};

// Rectangle helpers used throughout the rasteriser.
// The smallest rectangle holding all of `rects`; an empty one for none.
RECT bounding_box(const std::vector<RECT>& rects);
inline bool rect_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT rect_intersect(const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (rect_empty(r)) r = RECT{0, 0, 0, 0};
  return r;
}
inline RECT rect_normalized(RECT r) {
  if (r.left > r.right) { LONG t = r.left; r.left = r.right; r.right = t; }
  if (r.top > r.bottom) { LONG t = r.top; r.top = r.bottom; r.bottom = t; }
  return r;
}

}  // namespace gdi
