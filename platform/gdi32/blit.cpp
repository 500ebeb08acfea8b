// BitBlt, StretchBlt and PatBlt: rectangles mapped to device space, then the
// ternary raster operation over pattern, source and destination.
#include <algorithm>
#include <cstdlib>

#include "objects.h"
#include "raster.h"

namespace gdi {
namespace {

uint8_t rop_code(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }

// The device pixels an extent covers along one axis: [a, a + n) for a positive
// extent, (a + n, a] for a negative one (so -W from W - 1 mirrors W pixels).
struct Axis {
  int first = 0;  // the pixel at index 0
  int count = 0;
  int step = 1;   // +1 or -1
  int low() const { return step > 0 ? first : first - count + 1; }
};

Axis axis(int a, int b) {
  Axis r;
  r.first = a;
  r.count = std::abs(b - a);
  r.step = b >= a ? 1 : -1;
  return r;
}

// For each destination pixel, left to right, the source pixel it shows: the
// first of the pixels it stands for (COLORONCOLOR drops the others).
std::vector<int> sample_map(const Axis& dst, const Axis& src, int from, int to) {
  std::vector<int> map(std::max(0, to - from));
  for (int k = 0; k < to - from; ++k) {
    int x = from + k;
    long long i = (x - dst.first) * dst.step;  // index along the destination extent
    long long j = (i * src.count) / dst.count;
    map[k] = src.first + static_cast<int>(j) * src.step;
  }
  return map;
}

bool stretch(Dc& dst, int x, int y, int w, int h, Dc* src, int sx, int sy, int sw, int sh, DWORD rop) {
  uint8_t code = rop_code(rop);
  POINT d0 = dst.to_device(POINT{x, y}), d1 = dst.to_device(POINT{x + w, y + h});
  Axis ax = axis(d0.x, d1.x), ay = axis(d0.y, d1.y);
  if (ax.count == 0 || ay.count == 0) return true;
  RECT dst_rect{ax.low() + dst.origin.x, ay.low() + dst.origin.y, 0, 0};
  dst_rect.right = dst_rect.left + ax.count;
  dst_rect.bottom = dst_rect.top + ay.count;

  Pattern pattern;
  if (rop3_uses_pattern(code)) pattern = realise_brush(dst, *dst.state.brush);

  DrawScope draw(dst);
  if (!rop3_uses_source(code)) {
    blit(dst, dst_rect, nullptr, BlitMaps{}, &pattern, code);
    return true;
  }
  DrawScope read(*src, false);
  POINT s0 = src->to_device(POINT{sx, sy}), s1 = src->to_device(POINT{sx + sw, sy + sh});
  Axis bx = axis(s0.x, s1.x), by = axis(s0.y, s1.y);
  if (bx.count == 0 || by.count == 0) return true;
  BlitSource source = make_source(dst, *src);
  BlitMaps maps;
  if (bx.count == ax.count && by.count == ay.count && bx.step == ax.step && by.step == ay.step) {
    maps.dx = bx.low() + src->origin.x - dst_rect.left;
    maps.dy = by.low() + src->origin.y - dst_rect.top;
  } else {
    // Maps only for the part that can be drawn: the extents may be huge.
    const std::vector<RECT>& clips = dst.clip_rects();
    if (clips.empty()) return true;
    dst_rect = rect_intersect(dst_rect, bounding_box(clips));
    if (rect_empty(dst_rect)) return true;
    maps.stretched = true;
    maps.map_left = dst_rect.left;
    maps.map_top = dst_rect.top;
    maps.x_map = sample_map(ax, bx, dst_rect.left - dst.origin.x, dst_rect.right - dst.origin.x);
    maps.y_map = sample_map(ay, by, dst_rect.top - dst.origin.y, dst_rect.bottom - dst.origin.y);
    for (int& v : maps.x_map) v += src->origin.x;
    for (int& v : maps.y_map) v += src->origin.y;
  }
  blit(dst, dst_rect, &source, maps, &pattern, code);
  return true;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

extern "C" {

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  auto dst = lookup_dc(hdc);
  if (!dst) return fail(ERROR_INVALID_HANDLE, FALSE);
  std::shared_ptr<Dc> src;
  if (rop3_uses_source(rop_code(rop))) {
    src = lookup_dc(hdcSrc);
    if (!src) return fail(ERROR_INVALID_HANDLE, FALSE);
  }
  // BitBlt never mirrors: a negative extent names the same rectangle from its other corner.
  if (cx < 0) {
    x += cx;
    x1 += cx;
    cx = -cx;
  }
  if (cy < 0) {
    y += cy;
    y1 += cy;
    cy = -cy;
  }
  return stretch(*dst, x, y, cx, cy, src.get(), x1, y1, cx, cy, rop) ? TRUE : FALSE;
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  auto dst = lookup_dc(hdcDest);
  if (!dst) return fail(ERROR_INVALID_HANDLE, FALSE);
  std::shared_ptr<Dc> src;
  if (rop3_uses_source(rop_code(rop))) {
    src = lookup_dc(hdcSrc);
    if (!src) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (wSrc == 0 || hSrc == 0) return fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  return stretch(*dst, xDest, yDest, wDest, hDest, src.get(), xSrc, ySrc, wSrc, hSrc, rop) ? TRUE : FALSE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (rop3_uses_source(rop_code(rop))) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  return stretch(*dc, x, y, w, h, nullptr, 0, 0, 0, 0, rop) ? TRUE : FALSE;
}

}  // extern "C"
