/*
 * Represents an area of pixels as half-open rectangles and computes the AND, OR, XOR and DIFF of
 * two such areas. combine cuts the plane into cells at the operands' edges, asks band_spans and
 * in_spans what each operand covers, lets apply decide the cell, and has build turn the rows of
 * spans back into rectangles. Its result has one form for a given area: sorted by top then left,
 * with touching spans and equal neighbouring bands joined. Equality and type depend on that form,
 * so new rectangle lists have to pass through combine, as from_rects does.
 */
#include "region.h"

#include <algorithm>

namespace gdi {
namespace {

// The x intervals of `rects` that cover the whole band [top, bottom).
std::vector<std::pair<LONG, LONG>> band_spans(const std::vector<RECT>& rects, LONG top, LONG bottom) {
  std::vector<std::pair<LONG, LONG>> spans;
  for (const RECT& r : rects)
    if (r.top <= top && r.bottom >= bottom && r.left < r.right) spans.emplace_back(r.left, r.right);
  // The merge looks back at the last span alone, so spans must come in order of left edge.
  // Touching spans join too: [0,2) and [2,5) become [0,5).
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<LONG, LONG>> merged;
  for (auto& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

// Looks for one span holding all of [x0, x1), which is enough because band_spans has already
// joined spans that touch or overlap.
bool in_spans(const std::vector<std::pair<LONG, LONG>>& spans, LONG x0, LONG x1) {
  for (auto& s : spans)
    if (s.first <= x0 && s.second >= x1) return true;
  return false;
}

bool apply(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    // Any other mode, RGN_COPY among them, keeps the first operand.
    default: return a;
  }
}

// Builds the banded form from per-band spans, merging bands that are the same.
std::vector<RECT> build(const std::vector<LONG>& ys, const std::vector<std::vector<std::pair<LONG, LONG>>>& bands) {
  std::vector<RECT> out;
  size_t i = 0;
  while (i < bands.size()) {
    // ys has one more entry than bands, so ys[j] in the loop below is valid even when j reaches
    // bands.size().
    size_t j = i + 1;
    while (j < bands.size() && bands[j] == bands[i]) ++j;
    if (!bands[i].empty())
      for (auto& s : bands[i]) out.push_back(RECT{s.first, ys[i], s.second, ys[j]});
    i = j;
  }
  return out;
}

}  // namespace

Region::Region(const RECT& r) {
  if (!rect_empty(r)) rects_.push_back(r);
}

Region Region::from_rects(const std::vector<RECT>& rects) {
  Region r;
  r.rects_ = rects;
  // The raw list may overlap or be unsorted; OR with an empty region rebuilds it in banded form.
  return combine(r, Region(), RGN_OR);
}

RECT bounding_box(const std::vector<RECT>& rects) {
  if (rects.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects.front();
  for (const RECT& r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

RECT Region::box() const { return bounding_box(rects_); }

int Region::type() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::contains(int x, int y) const {
  for (const RECT& r : rects_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

void Region::offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool Region::operator==(const Region& o) const {
  if (rects_.size() != o.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECT &a = rects_[i], &b = o.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

Region Region::combine(const Region& a, const Region& b, int mode) {
  // Cut the plane at every edge of both regions; each cell is wholly inside
  // or outside each operand, so the result is decided cell by cell.
  std::vector<LONG> ys, xs;
  for (const auto* list : {&a.rects_, &b.rects_})
    for (const RECT& r : *list) {
      if (rect_empty(r)) continue;
      ys.push_back(r.top);
      ys.push_back(r.bottom);
      xs.push_back(r.left);
      xs.push_back(r.right);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Region out;
  // Neither operand has a non-empty rectangle, so there are no bands, and ys.size() - 1 below
  // would wrap for an empty ys.
  if (ys.size() < 2) return out;
  std::vector<std::vector<std::pair<LONG, LONG>>> bands(ys.size() - 1);
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    auto sa = band_spans(a.rects_, ys[i], ys[i + 1]);
    auto sb = band_spans(b.rects_, ys[i], ys[i + 1]);
    auto& spans = bands[i];
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
      if (!apply(mode, in_spans(sa, xs[k], xs[k + 1]), in_spans(sb, xs[k], xs[k + 1]))) continue;
      // Joins neighbouring kept cells. For 0..10 square minus a 2..4 square, the middle band gives
      // [0,2) and [4,10), and the result has four rectangles.
      if (!spans.empty() && spans.back().second == xs[k])
        spans.back().second = xs[k + 1];
      else
        spans.emplace_back(xs[k], xs[k + 1]);
    }
  }
  out.rects_ = build(ys, bands);
  return out;
}

}  // namespace gdi
