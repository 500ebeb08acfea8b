// Draws the card manager's pictures into OUT_DIR: manager_art OUT_DIR
//
//   OUT_DIR/manager.ico   the program's icon, 32 x 32 and 16 x 16: a level
//                         meter and a signal on a blue plate
//   OUT_DIR/picture.bmp   the Advanced page's picture, over the statistics
//                         while diagnostics are off: a card and its signal
//   OUT_DIR/*.bmp         the hardware pages' connectors and logos (connector_art.h)
//
// Drawn by code on every build; nothing drawn is kept in the source tree.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include "art.h"
#include "connector_art.h"

namespace fs = std::filesystem;
using art::Rgb;
using art::rounded;

namespace {

// The page's picture, in pixels (the template's 190 x 220 dialog units).
constexpr int kPictureWidth = 285, kPictureHeight = 357;

void vertical_gradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, g);
  cairo_pattern_destroy(g);
}

// The colour of a meter segment: green, then yellow, red at the top.
Rgb SegmentColour(double t) {
  if (t > 0.85) return {0.95, 0.2, 0.15};
  if (t > 0.65) return {0.95, 0.8, 0.15};
  return {0.25, 0.9, 0.35};
}

// A signal of a few partials, 0 to 1 across, about -1 to 1.
double Signal(double x) { return 0.7 * std::sin(2 * M_PI * 2 * x) + 0.25 * std::sin(2 * M_PI * 5 * x + 0.6); }

// ---- the icon ----

void DrawIcon(cairo_t* cr, int side) {
  double s = side;
  rounded(cr, 0.5, 0.5, s - 1, s - 1, s * 0.18);
  vertical_gradient(cr, 0, s, {0.25, 0.45, 0.85}, {0.06, 0.14, 0.42});
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0.02, 0.05, 0.2);
  cairo_stroke(cr);
  // Three meter bars on the right, lit to different heights.
  if (side >= 32) {
    const double levels[] = {0.55, 0.8, 0.4};
    for (int i = 0; i < 3; ++i) {
      double x = s * 0.62 + i * s * 0.1, bottom = s * 0.86, top = s * 0.14;
      int segments = 8;
      double h = (bottom - top) / segments;
      for (int k = 0; k < segments; ++k) {
        double t = (k + 1.0) / segments;
        Rgb c = SegmentColour(t);
        double a = t <= levels[i] ? 1.0 : 0.2;
        cairo_rectangle(cr, x, bottom - (k + 1) * h + 0.5, s * 0.07, h - 1);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
        cairo_fill(cr);
      }
    }
  }
  // The signal across the plate.
  double right = side >= 32 ? s * 0.58 : s * 0.86;
  cairo_set_line_width(cr, side >= 32 ? 2.0 : 1.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i <= 40; ++i) {
    double t = i / 40.0, x = s * 0.14 + t * (right - s * 0.14), y = s * 0.5 - Signal(t) * s * 0.28;
    if (i == 0) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
  }
  cairo_set_source_rgb(cr, 0.92, 0.97, 1.0);
  cairo_stroke(cr);
}

void put16(std::ofstream& out, uint16_t v) { out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); }
void put32(std::ofstream& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

// An icon file of one image per side: 32-bit colours (unpremultiplied) and
// an AND mask that lets the screen show where the drawing is mostly clear.
void WriteIcon(const fs::path& file, const std::vector<int>& sides, const std::function<void(cairo_t*, int)>& paint) {
  struct Image {
    int side;
    std::vector<uint32_t> colour;  // top row first
    std::vector<uint8_t> mask;     // 1: transparent
  };
  std::vector<Image> images;
  for (int side : sides) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(s);
    paint(cr, side);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    Image image{side, {}, {}};
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < side; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < side; ++x) {
        uint32_t p = row[x], a = p >> 24;
        auto channel = [&](int shift) { return a == 0 ? 0u : std::min(255u, ((p >> shift) & 0xFF) * 255 / a); };
        image.colour.push_back(a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0));
        image.mask.push_back(a < 128 ? 1 : 0);
      }
    }
    cairo_surface_destroy(s);
    images.push_back(std::move(image));
  }
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  auto mask_row = [](int side) { return ((side + 31) / 32) * 4; };
  auto bytes = [&](const Image& i) { return 40 + i.side * i.side * 4 + mask_row(i.side) * i.side; };
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<uint16_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (const Image& i : images) {
    out.put(static_cast<char>(i.side)).put(static_cast<char>(i.side)).put(0).put(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<uint32_t>(bytes(i)));
    put32(out, offset);
    offset += static_cast<uint32_t>(bytes(i));
  }
  for (const Image& i : images) {
    put32(out, 40);
    put32(out, static_cast<uint32_t>(i.side));
    put32(out, static_cast<uint32_t>(2 * i.side));  // colours and mask
    put16(out, 1);
    put16(out, 32);
    for (int k = 0; k < 6; ++k) put32(out, 0);
    for (int y = i.side - 1; y >= 0; --y)
      for (int x = 0; x < i.side; ++x) put32(out, i.colour[y * i.side + x]);
    for (int y = i.side - 1; y >= 0; --y) {
      std::vector<char> row(mask_row(i.side), 0);
      for (int x = 0; x < i.side; ++x)
        if (i.mask[y * i.side + x]) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
  }
}

// ---- the page's picture ----

void DrawChip(cairo_t* cr, double x, double y, double w, double h, int pins) {
  // The pins on all four sides, then the black body over them.
  cairo_set_source_rgb(cr, 0.72, 0.72, 0.7);
  for (int i = 0; i < pins; ++i) {
    double px = x + 3 + (w - 6) * (i + 0.5) / pins, py = y + 3 + (h - 6) * (i + 0.5) / pins;
    cairo_rectangle(cr, px - 0.6, y - 2.5, 1.2, h + 5);
    cairo_rectangle(cr, x - 2.5, py - 0.6, w + 5, 1.2);
  }
  cairo_fill(cr);
  rounded(cr, x, y, w, h, 1.5);
  vertical_gradient(cr, y, y + h, {0.2, 0.2, 0.22}, {0.06, 0.06, 0.07});
  cairo_fill(cr);
  // The marking dot.
  cairo_arc(cr, x + 4, y + 4, 1.3, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.38);
  cairo_fill(cr);
}

void DrawCard(cairo_t* cr, double x, double y, double w, double h) {
  // The bracket on the left, with its jacks and screw.
  double bw = 14;
  cairo_rectangle(cr, x, y - 8, bw, h + 16);
  cairo_pattern_t* g = cairo_pattern_create_linear(x, 0, x + bw, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.57, 0.6);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.85, 0.86, 0.88);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.5, 0.52, 0.55);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  art::screw(cr, x + bw / 2, y - 3, 3.5);
  for (int i = 0; i < 4; ++i) {
    double cy = y + 18 + i * (h - 30) / 3;
    cairo_arc(cr, x + bw / 2, cy, 4.5, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
    cairo_fill(cr);
    cairo_arc(cr, x + bw / 2, cy, 2, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.8, 0.68, 0.3);
    cairo_fill(cr);
  }
  // The board, its gold fingers along the bottom edge.
  double bx = x + bw, bwid = w - bw;
  for (int i = 0; i < 24; ++i) {
    double fx = bx + 30 + i * (bwid - 50) / 24;
    cairo_rectangle(cr, fx, y + h - 2, (bwid - 50) / 24 - 1.5, 9);
  }
  cairo_set_source_rgb(cr, 0.86, 0.7, 0.3);
  cairo_fill(cr);
  rounded(cr, bx, y, bwid, h, 3);
  vertical_gradient(cr, y, y + h, {0.1, 0.42, 0.25}, {0.04, 0.27, 0.15});
  cairo_fill(cr);
  // Traces between the parts.
  cairo_set_line_width(cr, 0.8);
  cairo_set_source_rgba(cr, 0.45, 0.8, 0.55, 0.45);
  for (int i = 0; i < 9; ++i) {
    double ty = y + 12 + i * (h - 24) / 8;
    cairo_move_to(cr, bx + 4, ty);
    cairo_line_to(cr, bx + 22 + 4 * (i % 3), ty);
    cairo_line_to(cr, bx + 34 + 4 * (i % 3), ty + (i < 4 ? 8 : -8));
    cairo_line_to(cr, bx + bwid * 0.42, ty + (i < 4 ? 8 : -8));
  }
  for (int i = 0; i < 6; ++i) {
    double tx = bx + bwid * 0.45 + i * 9;
    cairo_move_to(cr, tx, y + h * 0.62);
    cairo_line_to(cr, tx, y + h - 6);
  }
  cairo_stroke(cr);
  // The parts: the DSP, its memory, the converters, a crystal.
  DrawChip(cr, bx + bwid * 0.42, y + h * 0.2, bwid * 0.3, bwid * 0.3, 10);
  DrawChip(cr, bx + bwid * 0.8, y + h * 0.14, bwid * 0.13, h * 0.22, 5);
  DrawChip(cr, bx + bwid * 0.8, y + h * 0.5, bwid * 0.13, h * 0.22, 5);
  DrawChip(cr, bx + bwid * 0.2, y + h * 0.12, bwid * 0.12, bwid * 0.12, 4);
  DrawChip(cr, bx + bwid * 0.2, y + h * 0.62, bwid * 0.12, bwid * 0.12, 4);
  rounded(cr, bx + bwid * 0.48, y + h * 0.74, 18, 7, 3.5);
  vertical_gradient(cr, y + h * 0.74, y + h * 0.74 + 7, {0.92, 0.92, 0.94}, {0.55, 0.56, 0.6});
  cairo_fill(cr);
  // A status light.
  art::led(cr, bx + bwid - 8, y + h - 10, 2.5, {0.2, 1.0, 0.3}, true);
}

void DrawPicture(cairo_t* cr) {
  const double w = kPictureWidth, h = kPictureHeight;
  cairo_rectangle(cr, 0, 0, w, h);
  vertical_gradient(cr, 0, h, {0.11, 0.16, 0.27}, {0.02, 0.04, 0.09});
  cairo_fill(cr);
  // A faint graticule, as on a measuring screen.
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgba(cr, 0.5, 0.7, 1.0, 0.08);
  for (double x = 0.5; x < w; x += 19) cairo_move_to(cr, x, 0), cairo_line_to(cr, x, h);
  for (double y = 0.5; y < h; y += 19) cairo_move_to(cr, 0, y), cairo_line_to(cr, w, y);
  cairo_stroke(cr);

  DrawCard(cr, 18, 34, w - 36, 108);

  // The signal the card carries, with its glow.
  const double mid = 214, amp = 30, left = 14, right = w - 14;
  auto trace = [&] {
    for (int i = 0; i <= 200; ++i) {
      double t = i / 200.0, x = left + t * (right - left), y = mid - Signal(t) * amp * (0.6 + 0.4 * std::sin(M_PI * t));
      if (i == 0) cairo_move_to(cr, x, y);
      else cairo_line_to(cr, x, y);
    }
  };
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (double width : {7.0, 4.0}) {
    trace();
    cairo_set_line_width(cr, width);
    cairo_set_source_rgba(cr, 0.3, 1.0, 0.7, width > 5 ? 0.08 : 0.16);
    cairo_stroke(cr);
  }
  trace();
  cairo_set_line_width(cr, 1.5);
  cairo_set_source_rgb(cr, 0.6, 1.0, 0.85);
  cairo_stroke(cr);

  // Level bars along the bottom, ten channels.
  const double barsTop = 262, barsBottom = h - 20;
  const int segments = 16;
  double gap = 4, bar = (w - 28 - 9 * gap) / 10, seg = (barsBottom - barsTop) / segments;
  for (int c = 0; c < 10; ++c) {
    double level = 0.35 + 0.55 * art::noise(7, c);
    double x = 14 + c * (bar + gap);
    for (int k = 0; k < segments; ++k) {
      double t = (k + 1.0) / segments;
      Rgb col = SegmentColour(t);
      cairo_rectangle(cr, x, barsBottom - (k + 1) * seg + 1, bar, seg - 2);
      cairo_set_source_rgba(cr, col.r, col.g, col.b, t <= level ? 0.95 : 0.12);
      cairo_fill(cr);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: manager_art OUT_DIR\n");
    return 2;
  }
  try {
    fs::path out = argv[1];
    WriteIcon(out / "manager.ico", {32, 16}, DrawIcon);
    art::picture(out / "picture.bmp", kPictureWidth, kPictureHeight, DrawPicture);
    DrawConnectorPictures(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "manager_art: %s\n", e.what());
    return 1;
  }
  return 0;
}
