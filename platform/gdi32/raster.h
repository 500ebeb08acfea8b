// The rasteriser underneath the GDI calls: brushes realised for a target,
// sets of pixel spans, and blits with ternary raster operations. Everything
// here works in surface coordinates and clips to the DC's clip rectangles.
#pragma once

#include <vector>

#include "objects.h"

namespace gdi {

// A brush made ready for one destination: its colours converted to the
// target's format and its pattern aligned to the brush origin.
struct Pattern {
  bool null = false;       // draws nothing
  bool solid = true;
  uint32_t color = 0;      // solid brushes
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width x height
  std::vector<uint8_t> paint;    // per pixel: 0 = hole (transparent hatch background)
  bool has_holes = false;
  POINT origin{0, 0};  // surface position of pattern pixel (0, 0)

  void fill_row(uint32_t* out, int x, int y, int n) const;
  void paint_row(uint8_t* out, int x, int y, int n) const;
};

Pattern realise_brush(Dc& dc, const Brush& brush);
Pattern solid_pattern(Dc& dc, COLORREF color);  // a pen colour or a plain fill

// Pixel spans [x0, x1) on row y.
struct Span {
  int y, x0, x1;
};

class Coverage {
 public:
  void add(int y, int x0, int x1) {
    if (x1 > x0) spans_.push_back(Span{y, x0, x1});
  }
  void add_point(int x, int y) { spans_.push_back(Span{y, x, x + 1}); }
  void add_rect(const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y) add(y, r.left, r.right);
  }
  // Sorts and merges so that every pixel appears once.
  void normalize();
  // Removes the pixels of `other` (both normalised).
  void subtract(const Coverage& other);
  const std::vector<Span>& spans() const { return spans_; }
  bool empty() const { return spans_.empty(); }

 private:
  std::vector<Span> spans_;
};

// Paints each pixel of a normalised coverage once with the binary raster operation.
void paint(Dc& dc, const Coverage& coverage, const Pattern& pattern, int rop2_code);
// Copies a colour onto a coverage, ignoring the raster operation (text).
void paint_copy(Dc& dc, const Coverage& coverage, uint32_t pixel);

// The source of a blit, with the colour conversions between monochrome and colour.
struct BlitSource {
  Surface surface;
  bool mono_to_color = false;  // 0 bits become `fg`, 1 bits `bg`
  uint32_t fg = 0, bg = kWhite;
  bool color_to_mono = false;  // pixels equal to `src_bk` become white, others black
  uint32_t src_bk = kWhite;
};

BlitSource make_source(Dc& dst, Dc& src);

// A blit onto `dst_rect` (surface coordinates, right/bottom exclusive) with the
// ternary code `rop`. The source pixel of destination (x, y) is (x + dx, y + dy),
// or when stretched (x_map[x - map_left], y_map[y - map_top]). Destination
// pixels whose source lies outside the source surface are left alone.
struct BlitMaps {
  bool stretched = false;
  int dx = 0, dy = 0;
  int map_left = 0, map_top = 0;
  std::vector<int> x_map, y_map;
};
void blit(Dc& dst, RECT dst_rect, const BlitSource* src, const BlitMaps& maps, const Pattern* pattern, uint8_t rop);

// One row of a ternary operation.
void rop3_row(uint8_t code, uint32_t* d, const uint32_t* s, const uint32_t* p, int n);

}  // namespace gdi

namespace gdi {

// Brackets a drawing on a DC (or a read of a source DC): a DIB section whose
// bits are not in drawing format is refreshed before and written back after.
class DrawScope {
 public:
  explicit DrawScope(Dc& dc, bool writes = true) : bitmap_(dc.memory ? dc.state.bitmap.get() : nullptr), writes_(writes) {
    if (bitmap_ && bitmap_->dib && !bitmap_->direct_dib()) bitmap_->sync_in();
    else bitmap_ = nullptr;
  }
  ~DrawScope() {
    if (bitmap_ && writes_) bitmap_->sync_out();
  }
  DrawScope(const DrawScope&) = delete;
  DrawScope& operator=(const DrawScope&) = delete;

 private:
  Bitmap* bitmap_;
  bool writes_;
};

// A new bitmap of the given format with black pixels; null (and the last
// error) for a size out of range.
std::shared_ptr<Bitmap> make_bitmap(int width, int height, int bits_per_pixel);

}  // namespace gdi
