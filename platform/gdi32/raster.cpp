/*
 * Turns brushes into rows of pixels, keeps sets of spans, and combines both with a destination
 * surface through binary and ternary raster operations. realise_brush or solid_pattern converts
 * colours up front, so the Pattern that paint and blit read row by row is already in the target's
 * format. Shapes arrive as a Coverage, whose normalize has to run before subtract or paint, while
 * rectangle copies go from make_source into blit. The Dc supplies the target surface, clip
 * rectangles and colours throughout. Nothing here opens a DrawScope, so the caller has to hold one
 * when a DIB section needs its bits refreshed and written back.
 */
#include "raster.h"

#include <algorithm>
#include <cstring>

namespace gdi {
namespace {

// The % operator keeps the sign of a, so negative offsets are shifted up into 0..m-1: for a = -3
// and m = 8 the remainder -3 becomes 5. m must be positive.
int floor_mod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}

// A zero pixel of a monochrome pattern takes the text colour and a set one the background colour.
// When pattern and target are of the same sort the pixel passes unchanged, so fg and bg play no
// part.
uint32_t convert_pattern_pixel(uint32_t px, bool pattern_mono, bool target_mono, uint32_t fg, uint32_t bg) {
  if (pattern_mono && !target_mono) return px ? bg : fg;
  if (!pattern_mono && target_mono) return nearest_mono(px);
  return px;
}

// 8 x 8 hatch masks, top row first, bit 7 = leftmost pixel.
const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// The operands reach f in the order pattern, source, destination. The mask is needed because ~ in
// an operation also sets the unused top byte of the word.
template <class F>
inline void loop3(uint32_t* d, const uint32_t* s, const uint32_t* p, int n, F f) {
  for (int i = 0; i < n; ++i) d[i] = f(p[i], s[i], d[i]) & kPixelMask;
}
template <class F>
inline void loop_s(uint32_t* d, const uint32_t* s, int n, F f) {
  for (int i = 0; i < n; ++i) d[i] = f(s[i], d[i]) & kPixelMask;
}
template <class F>
inline void loop_p(uint32_t* d, const uint32_t* p, int n, F f) {
  for (int i = 0; i < n; ++i) d[i] = f(p[i], d[i]) & kPixelMask;
}

}  // namespace

void Pattern::fill_row(uint32_t* out, int x, int y, int n) const {
  if (solid) {
    std::fill(out, out + n, color);
    return;
  }
  const uint32_t* row = pixels.data() + static_cast<size_t>(floor_mod(y - origin.y, height)) * width;
  // The tile repeats in both directions from origin, left and above it too. With width 8 and x
  // three pixels left of the origin, the row starts at column 5 and runs 5, 6, 7, 0, 1.
  int px = floor_mod(x - origin.x, width);
  for (int i = 0; i < n; ++i) {
    out[i] = row[px];
    if (++px == width) px = 0;
  }
}

// Uses the same wrapping as fill_row, so flag i belongs to pixel i when both get the same x, y and
// n. Without holes the paint array is never read and may be empty.
void Pattern::paint_row(uint8_t* out, int x, int y, int n) const {
  if (!has_holes) {
    std::memset(out, 1, n);
    return;
  }
  const uint8_t* row = paint.data() + static_cast<size_t>(floor_mod(y - origin.y, height)) * width;
  int px = floor_mod(x - origin.x, width);
  for (int i = 0; i < n; ++i) {
    out[i] = row[px];
    if (++px == width) px = 0;
  }
}

Pattern solid_pattern(Dc& dc, COLORREF color) {
  Pattern p;
  uint32_t px = to_pixel(color);
  p.color = dc.target_mono() ? nearest_mono(px) : px;
  return p;
}

Pattern realise_brush(Dc& dc, const Brush& brush) {
  Pattern p;
  bool target_mono = dc.target_mono();
  uint32_t fg = to_pixel(dc.state.text_color), bg = to_pixel(dc.state.bk_color);
  // Pattern pixels go to the raster operation without further conversion, so on a monochrome
  // target the colours are reduced to black or white here.
  if (target_mono) {
    fg = nearest_mono(fg);
    bg = nearest_mono(bg);
  }
  // brush_org is relative to the DC, while fill_row is called with surface coordinates, so the
  // DC's own offset is added.
  p.origin = POINT{dc.origin.x + dc.state.brush_org.x, dc.origin.y + dc.state.brush_org.y};
  switch (brush.style) {
    case BS_NULL:
      p.null = true;
      return p;
    case BS_HATCHED: {
      p.solid = false;
      p.width = p.height = 8;
      p.pixels.resize(64);
      p.paint.resize(64);
      uint32_t line = to_pixel(brush.color);
      if (target_mono) line = nearest_mono(line);
      p.has_holes = dc.state.bk_mode == TRANSPARENT;
      // A hatch number outside 0 to 5 falls back to the horizontal hatch, which keeps the table
      // index in range.
      const uint8_t* mask = kHatch[brush.hatch >= 0 && brush.hatch <= 5 ? brush.hatch : 0];
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          bool on = (mask[y] >> (7 - x)) & 1;
          p.pixels[y * 8 + x] = on ? line : bg;
          // Line pixels are painted in either mode. Background pixels get 1 in opaque mode and 0
          // in transparent mode, where the bg stored in pixels is then skipped.
          p.paint[y * 8 + x] = on ? 1 : !p.has_holes;
        }
      return p;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
      if (brush.pattern && brush.pattern->width > 0 && brush.pattern->height > 0) {
        const Bitmap& b = *brush.pattern;
        p.solid = false;
        p.width = b.width;
        p.height = b.height;
        p.pixels.resize(static_cast<size_t>(b.width) * b.height);
        for (size_t i = 0; i < p.pixels.size(); ++i)
          p.pixels[i] = convert_pattern_pixel(b.pixels[i], b.mono(), target_mono, fg, bg);
        return p;
      }
      // A missing or empty pattern bitmap draws nothing, just as BS_NULL does; it also keeps a
      // zero width or height away from floor_mod.
      p.null = true;
      return p;
    default: {
      uint32_t px = to_pixel(brush.color);
      p.color = target_mono ? nearest_mono(px) : px;
      return p;
    }
  }
}

// ---- coverage ----

void Coverage::normalize() {
  // Sorting by row and then left edge means a span can only join the last one written. Ends are
  // exclusive, so touching spans merge: [2,5) and [5,9) become [2,9). The max matters for a nested
  // span: [2,9) followed by [3,5) must still end at 9.
  std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) {
    return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
  });
  std::vector<Span> out;
  out.reserve(spans_.size());
  for (const Span& s : spans_) {
    if (!out.empty() && out.back().y == s.y && s.x0 <= out.back().x1)
      out.back().x1 = std::max(out.back().x1, s.x1);
    else
      out.push_back(s);
  }
  spans_.swap(out);
}

// Walks both sorted lists together. j skips spans that end before s and never moves back, while k
// scans ahead from j because one span of other may cut several of ours. For [0,10) minus [2,4) and
// [6,12), the pieces [0,2) and [4,6) are written, x reaches 12 and nothing is left over.
void Coverage::subtract(const Coverage& other) {
  std::vector<Span> out;
  size_t j = 0;
  const auto& o = other.spans_;
  for (const Span& s : spans_) {
    while (j < o.size() && (o[j].y < s.y || (o[j].y == s.y && o[j].x1 <= s.x0))) ++j;
    int x = s.x0;
    for (size_t k = j; k < o.size() && o[k].y == s.y && o[k].x0 < s.x1; ++k) {
      if (o[k].x0 > x) out.push_back(Span{s.y, x, o[k].x0});
      x = std::max(x, o[k].x1);
    }
    if (x < s.x1) out.push_back(Span{s.y, x, s.x1});
  }
  spans_.swap(out);
}

namespace {

// Calls f(row pointer, y, x0, x1) for each clipped piece of each span.
template <class F>
void for_each_clipped(Dc& dc, const Coverage& coverage, F f) {
  Surface t = dc.target();
  if (!t) return;
  const std::vector<RECT>& clips = dc.clip_rects();
  for (const Span& s : coverage.spans()) {
    for (const RECT& c : clips) {
      // A span crossing several clip rectangles gives one piece for each. A pixel lying in two of
      // them would be handed to f twice, which matters for operations such as XOR.
      if (s.y < c.top || s.y >= c.bottom) continue;
      int x0 = std::max<int>(s.x0, c.left), x1 = std::min<int>(s.x1, c.right);
      if (x0 < x1) f(t.row(s.y), s.y, x0, x1);
    }
  }
}

}  // namespace

void paint(Dc& dc, const Coverage& coverage, const Pattern& pattern, int code) {
  if (pattern.null || code == R2_NOP) return;
  uint32_t keep = dc.target().pixel_mask;
  std::vector<uint32_t> prow;
  std::vector<uint8_t> mask;
  for_each_clipped(dc, coverage, [&](uint32_t* row, int y, int x0, int x1) {
    int n = x1 - x0;
    uint32_t* d = row + x0;
    if (pattern.solid) {
      uint32_t c = pattern.color;
      switch (code) {
        case R2_COPYPEN: std::fill(d, d + n, c); break;
        case R2_NOT: for (int i = 0; i < n; ++i) d[i] = ~d[i] & kPixelMask; break;
        case R2_XORPEN: for (int i = 0; i < n; ++i) d[i] ^= c; break;
        default: for (int i = 0; i < n; ++i) d[i] = rop2(code, c, d[i]); break;
      }
    } else {
      // The pattern is fetched from the clipped x0, not the span's start, so clipping does not
      // shift its alignment.
      prow.resize(n);
      mask.resize(n);
      pattern.fill_row(prow.data(), x0, y, n);
      pattern.paint_row(mask.data(), x0, y, n);
      for (int i = 0; i < n; ++i)
        if (mask[i]) d[i] = rop2(code, prow[i], d[i]);
    }
    mask_row(d, n, keep);
  });
}

// The colour is reduced to the target's format once, before the loop, so the fill needs no masking
// for each row.
void paint_copy(Dc& dc, const Coverage& coverage, uint32_t pixel) {
  if (dc.target_mono()) pixel = nearest_mono(pixel);
  pixel &= dc.target().pixel_mask;
  for_each_clipped(dc, coverage, [&](uint32_t* row, int, int x0, int x1) { std::fill(row + x0, row + x1, pixel); });
}

// ---- blits ----

BlitSource make_source(Dc& dst, Dc& src) {
  BlitSource b;
  b.surface = src.target();
  bool dst_mono = dst.target_mono();
  bool src_mono = src.target_mono();
  // Colours for expanding monochrome come from the destination DC, but the background colour that
  // decides which pixels turn white comes from the source DC. When both sides are alike neither
  // flag is set and blit copies pixels as they are.
  if (src_mono && !dst_mono) {
    b.mono_to_color = true;
    b.fg = to_pixel(dst.state.text_color);
    b.bg = to_pixel(dst.state.bk_color);
  } else if (!src_mono && dst_mono) {
    b.color_to_mono = true;
    b.src_bk = to_pixel(src.state.bk_color);
  }
  return b;
}

// The code is a truth table indexed by the bits of pattern, source and destination as 4p + 2s + d.
// 0x88 has bits 3 and 7 set, where s and d are both 1, hence s & d. Frequent codes get their own
// loops; the default case reads s and p whatever the code, so both must point to n readable
// pixels.
void rop3_row(uint8_t code, uint32_t* d, const uint32_t* s, const uint32_t* p, int n) {
  switch (code) {
    case 0xCC: std::memmove(d, s, sizeof(uint32_t) * n); return;                          // SRCCOPY
    case 0x88: loop_s(d, s, n, [](uint32_t s, uint32_t d) { return s & d; }); return;      // SRCAND
    case 0x66: loop_s(d, s, n, [](uint32_t s, uint32_t d) { return s ^ d; }); return;      // SRCINVERT
    case 0xEE: loop_s(d, s, n, [](uint32_t s, uint32_t d) { return s | d; }); return;      // SRCPAINT
    case 0x44: loop_s(d, s, n, [](uint32_t s, uint32_t d) { return s & ~d; }); return;     // SRCERASE
    case 0x33: loop_s(d, s, n, [](uint32_t s, uint32_t) { return ~s; }); return;           // NOTSRCCOPY
    case 0x11: loop_s(d, s, n, [](uint32_t s, uint32_t d) { return ~(s | d); }); return;   // NOTSRCERASE
    case 0xBB: loop_s(d, s, n, [](uint32_t s, uint32_t d) { return ~s | d; }); return;     // MERGEPAINT
    case 0xC0: loop3(d, s, p, n, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }); return;  // MERGECOPY
    case 0xF0: std::memcpy(d, p, sizeof(uint32_t) * n); return;                            // PATCOPY
    case 0x5A: loop_p(d, p, n, [](uint32_t p, uint32_t d) { return p ^ d; }); return;      // PATINVERT
    case 0xFB: loop3(d, s, p, n, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }); return;  // PATPAINT
    case 0x55: for (int i = 0; i < n; ++i) d[i] = ~d[i] & kPixelMask; return;              // DSTINVERT
    case 0x00: std::fill(d, d + n, 0u); return;                                             // BLACKNESS
    case 0xFF: std::fill(d, d + n, kWhite); return;                                         // WHITENESS
    case 0xAA: return;                                                                      // destination
    default: loop3(d, s, p, n, [code](uint32_t p, uint32_t s, uint32_t d) { return rop3(code, p, s, d); }); return;
  }
}

void blit(Dc& dst, RECT dst_rect, const BlitSource* src, const BlitMaps& maps, const Pattern* pattern, uint8_t rop) {
  Surface t = dst.target();
  if (!t || rect_empty(dst_rect)) return;
  bool use_src = rop3_uses_source(rop);
  if (use_src && (!src || !src->surface)) return;
  bool use_pat = rop3_uses_pattern(rop);
  if (use_pat && (!pattern || pattern->null)) return;
  bool holes = use_pat && pattern->has_holes;
  Surface ss = use_src ? src->surface : Surface{};
  bool convert = use_src && (src->mono_to_color || src->color_to_mono);

  // A blit within one surface reads a snapshot, so overlapping rectangles
  // see the pixels as they were before the call.
  std::vector<uint32_t> snapshot;
  if (use_src && ss.base == t.base) {
    // The whole surface is copied, not just the source rectangle, so that dx, dy and the maps
    // index the snapshot unchanged. Its rows are packed, hence the new stride; ss is a local copy,
    // so the caller's BlitSource keeps its own base.
    snapshot.resize(static_cast<size_t>(ss.width) * ss.height);
    for (int y = 0; y < ss.height; ++y) std::memcpy(&snapshot[static_cast<size_t>(y) * ss.width], ss.row(y), sizeof(uint32_t) * ss.width);
    ss.base = snapshot.data();
    ss.stride = ss.width;
  }

  // Without stretching, only destination pixels whose source pixel exists are touched.
  if (use_src && !maps.stretched) {
    // Solves 0 <= x + dx < width for x. With a source 100 wide and dx = -20, destination columns
    // 20 to 119 have a source pixel. This bound is what lets the unstretched path below read the
    // row without checks.
    RECT valid{-maps.dx, -maps.dy, ss.width - maps.dx, ss.height - maps.dy};
    dst_rect = rect_intersect(dst_rect, valid);
    if (rect_empty(dst_rect)) return;
  }

  std::vector<uint32_t> srow, prow, zeros, drow;
  std::vector<uint8_t> mask;
  for (const RECT& c : dst.clip_rects()) {
    RECT r = rect_intersect(dst_rect, c);
    if (rect_empty(r)) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      int x0 = r.left, count = r.right - r.left;
      const uint32_t* s = nullptr;
      if (use_src) {
        if (maps.stretched) {
          // Map entries are counted from map_top and map_left, so the maps must cover every row
          // and column of dst_rect that survives clipping.
          int sy = maps.y_map[y - maps.map_top];
          if (sy < 0 || sy >= ss.height) continue;
          const uint32_t* sr = ss.row(sy);
          // Source columns outside the bitmap leave the destination alone;
          // the map is monotonic, so they can only be at the ends.
          auto col = [&](int x) { return maps.x_map[x - maps.map_left]; };
          int a = x0, b = x0 + count;
          while (a < b && (col(a) < 0 || col(a) >= ss.width)) ++a;
          while (b > a && (col(b - 1) < 0 || col(b - 1) >= ss.width)) --b;
          if (a >= b) continue;
          // x0 and count shrink together here, and the pattern fetch, the hole mask and the
          // destination pointer below all use them, so they stay in step with the trimmed source.
          x0 = a;
          count = b - a;
          srow.resize(count);
          for (int i = 0; i < count; ++i) srow[i] = sr[col(x0 + i)];
          s = srow.data();
        } else {
          s = ss.row(y + maps.dy) + x0 + maps.dx;
        }
        if (convert) {
          // A stretched row is already in srow. An unstretched one still points into the source
          // surface or the snapshot, and is copied first so that the conversion does not write to
          // the source.
          if (s != srow.data()) {
            srow.assign(s, s + count);
          }
          if (src->mono_to_color)
            for (int i = 0; i < count; ++i) srow[i] = srow[i] ? src->bg : src->fg;
          else
            for (int i = 0; i < count; ++i) srow[i] = srow[i] == src->src_bk ? kWhite : 0;
          s = srow.data();
        }
      }
      const uint32_t* p = nullptr;
      if (use_pat) {
        prow.resize(count);
        pattern->fill_row(prow.data(), x0, y, count);
        p = prow.data();
      }
      // An operand the code does not use still needs readable memory, since the general loop loads
      // all three. Its value cannot change the result, so zeros will do.
      if (!s || !p) {
        if (zeros.size() < static_cast<size_t>(count)) zeros.assign(count, 0);
        if (!s) s = zeros.data();
        if (!p) p = zeros.data();
      }
      uint32_t* d = t.row(y) + x0;
      if (!holes) {
        rop3_row(rop, d, s, p, count);
        mask_row(d, count, t.pixel_mask);
      } else {
        // The operation runs on a copy of the row, and only pixels with a set flag are copied
        // back, so the destination under the holes keeps its exact old value.
        drow.assign(d, d + count);
        rop3_row(rop, drow.data(), s, p, count);
        mask.resize(count);
        pattern->paint_row(mask.data(), x0, y, count);
        mask_row(drow.data(), count, t.pixel_mask);
        for (int i = 0; i < count; ++i)
          if (mask[i]) d[i] = drow[i];
      }
    }
  }
}

}  // namespace gdi
