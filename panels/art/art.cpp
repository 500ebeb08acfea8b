/*
 * Draws pieces of studio hardware onto a Cairo context and turns finished surfaces into 24-bit
 * bitmaps. picture and sprite own the surface: they create it, let the caller's callback paint,
 * destroy the context and pass the pixels to write_bmp, sprite after splitting the drawing into a
 * colour image and a mask. The pieces build on each other, so a fader slot is a brushed plate with
 * a recess on top, and each layer relies on being painted after the one beneath it. Those pieces
 * save and restore the context's state, while rounded leaves a path for its caller to fill.
 * Irregular detail comes from noise, a pure function, so the same arguments give the same drawing.
 */
#include "art.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace art {

namespace {

// Low byte first, whatever the host's byte order, as the BMP header fields need; put32 builds on
// it by sending the low half before the high half.
void put16(std::ofstream& out, uint16_t v) { out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); }
void put32(std::ofstream& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

void set(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }
// Only the upper end is clamped: 0.75 * 1.6 would be 1.2 and becomes 1.0, so strong highlights
// flatten to full brightness and may shift in hue.
Rgb scale(Rgb c, double k) { return {std::min(1.0, c.r * k), std::min(1.0, c.g * k), std::min(1.0, c.b * k)}; }

// The stops of a lit surface: `light` at its start, `colour` at `middle`
// and `shade` at its end.
void lit_stops(cairo_pattern_t* g, Rgb light, double middle, Rgb colour, Rgb shade) {
  cairo_pattern_add_color_stop_rgb(g, 0, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(g, middle, colour.r, colour.g, colour.b);
  cairo_pattern_add_color_stop_rgb(g, 1, shade.r, shade.g, shade.b);
}
// Straight interpolation, not clamped: t 0 gives a and t 1 gives b. With t 0.25 towards white, a
// channel of 0.2 becomes 0.4.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Works on a copy because replace_extension alters the path in place; face_red.bmp becomes
// face_red.png in the same directory.
std::string fs_png(const std::filesystem::path& file) {
  std::filesystem::path p = file;
  return p.replace_extension(".png").string();
}

}  // namespace

// The radius is cut to half the shorter side, so passing a large one gives a pill or a circle
// instead of crossing arcs. The arcs go clockwise from the top right corner, and Cairo joins each
// to the end of the one before with a straight line; those joins are the sides, so the order of
// the calls matters.
void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  // Without a new sub-path, a current point left by earlier text would be joined to the first arc
  // by a stray line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// An integer hash of seed and index that keeps no state; unsigned arithmetic wraps by definition,
// so the values repeat on each run. The low 24 bits divided by 0xFFFFFF give a range that includes
// both 0 and 1. Changing a constant here changes the grain of every plate.
double noise(unsigned seed, unsigned i) {
  uint32_t x = seed * 0x9E3779B9u ^ (i + 0x7F4A7C15u) * 0x85EBCA6Bu;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return (x & 0xFFFFFF) / 16777215.0;
}

void write_bmp(cairo_surface_t* surface, const std::filesystem::path& file) {
  // Finishes pending drawing before the pixels are read directly from memory.
  cairo_surface_flush(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // BMP rows are padded to a multiple of four bytes: a width of 17 needs 51 bytes and gets (51 +
  // 3) & ~3 = 52.
  int row = (w * 3 + 3) & ~3;
  // Callers needn't prepare the output tree; the directory is made here on demand, and a failure
  // to make it throws.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out.put('B').put('M');
  // The file size: 14 bytes of file header, 40 of info header and the padded rows. The same 54 is
  // written below as the offset of the pixels.
  put32(out, 54 + row * h);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, static_cast<uint32_t>(w));
  // A positive height declares the rows as bottom-up, which is why the loop below starts at the
  // last row.
  put32(out, static_cast<uint32_t>(h));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, static_cast<uint32_t>(row * h));
  // Horizontal and vertical resolution in pixels per metre, about 72 dots per inch.
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  // One buffer serves all the rows. The loop never touches the padding bytes at its end, so they
  // keep the zero set here.
  std::vector<char> line(row, 0);
  for (int y = h - 1; y >= 0; --y) {
    // Steps by Cairo's stride, which may be wider than w pixels. A pixel is one native 32-bit word
    // with blue in its lowest byte, and BMP wants blue, green, red, so the shifts below go
    // upwards.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      // Premultiplied ARGB: the colour over black is the stored colour.
      line[3 * x] = static_cast<char>(px[x] & 0xFF);
      line[3 * x + 1] = static_cast<char>((px[x] >> 8) & 0xFF);
      line[3 * x + 2] = static_cast<char>((px[x] >> 16) & 0xFF);
    }
    out.write(line.data(), row);
  }
}

// A new ARGB32 surface starts out transparent, so whatever paint leaves uncovered comes out black
// in the bitmap.
void picture(const std::filesystem::path& file, int w, int h, const std::function<void(cairo_t*)>& paint) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  paint(cr);
  cairo_destroy(cr);
  write_bmp(s, file);
  // A PNG beside it, for a person looking at the art.
  if (std::getenv("PANEL_ART_PNG")) cairo_surface_write_to_png(s, fs_png(file).c_str());
  cairo_surface_destroy(s);
}

void sprite(const std::filesystem::path& image, const std::filesystem::path& mask, int w, int h,
            const std::function<void(cairo_t*)>& paint) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  paint(cr);
  cairo_destroy(cr);
  // The loop below reads and rewrites the pixels behind Cairo's back, so its drawing must have
  // reached memory first.
  cairo_surface_flush(s);
  // Where the drawing covers half a pixel or more the sprite shows, in its
  // colour undone from the coverage; elsewhere it is black, and the mask white.
  cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  unsigned char* sd = cairo_image_surface_get_data(s);
  unsigned char* md = cairo_image_surface_get_data(m);
  int ss = cairo_image_surface_get_stride(s), ms = cairo_image_surface_get_stride(m);
  for (int y = 0; y < h; ++y) {
    auto* sp = reinterpret_cast<uint32_t*>(sd + y * ss);
    auto* mp = reinterpret_cast<uint32_t*>(md + y * ms);
    for (int x = 0; x < w; ++x) {
      // Coverage is the alpha byte. The bitmaps have no partial transparency, so an antialiased
      // edge pixel is either fully shown or fully dropped, with 128 as the first value shown.
      uint32_t a = sp[x] >> 24;
      if (a >= 128) {
        // Undoes the premultiplication, or edge pixels would come out too dark: a stored 100 at
        // alpha 200 becomes 100 * 255 / 200 = 127. The alpha is at least 128 here, so the division
        // is defined, and the cap keeps a result above 255 from spilling into the next channel.
        auto un = [&](int shift) { return std::min<uint32_t>(255, ((sp[x] >> shift) & 0xFF) * 255 / a); };
        sp[x] = 0xFF000000u | un(16) << 16 | un(8) << 8 | un(0);
        mp[x] = 0xFF000000u;
      } else {
        sp[x] = 0xFF000000u;
        mp[x] = 0xFFFFFFFFu;
      }
    }
  }
  // Tells Cairo that the pixels were changed directly, before write_bmp uses the surfaces again.
  cairo_surface_mark_dirty(s);
  cairo_surface_mark_dirty(m);
  write_bmp(s, image);
  write_bmp(m, mask);
  cairo_surface_destroy(s);
  cairo_surface_destroy(m);
}

// Paints a vertical light gradient, then one faint line per pixel row, then short random streaks.
// The seed itself drives the rows and seed + 1 to seed + 4 drive the streaks' x, y, length and
// shade. A larger grain makes the brushing stronger without moving it.
void brushed_plate(cairo_t* cr, double x, double y, double w, double h, Rgb base, unsigned seed, double grain) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  // Streaks can start near the right edge and run on past it, so without the clip they would mark
  // whatever lies beside the plate.
  cairo_clip(cr);
  // A soft light from above.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
  lit_stops(g, scale(base, 1.10), 0.45, base, scale(base, 0.86));
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  // The brushing: every row a little lighter or darker, and streaks along it.
  cairo_set_line_width(cr, 1);
  for (int row = 0; row < static_cast<int>(h); ++row) {
    // Gives -0.05 to 0.05 at grain 1. The sign chooses white or black for the row and the size
    // becomes the opacity.
    double v = (noise(seed, row) - 0.5) * 0.10 * grain;
    cairo_set_source_rgba(cr, v > 0 ? 1 : 0, v > 0 ? 1 : 0, v > 0 ? 1 : 0, std::fabs(v));
    // The half pixel centres a line of width 1 on one pixel row; on a whole coordinate it would
    // smear over two.
    cairo_move_to(cr, x, y + row + 0.5);
    cairo_line_to(cr, x + w, y + row + 0.5);
    cairo_stroke(cr);
  }
  // One streak per 60 square pixels, rounded down: a 12 x 120 track gets 24 and a 736 x 376 face
  // 4612. An area below 60 gets none.
  int streaks = static_cast<int>(w * h / 60);
  for (int i = 0; i < streaks; ++i) {
    double sx = x + noise(seed + 1, i) * w, sy = std::floor(y + noise(seed + 2, i) * h) + 0.5;
    // Between 8 and 68 pixels long, whatever the width of the plate.
    double len = 8 + noise(seed + 3, i) * 60;
    double v = (noise(seed + 4, i) - 0.5) * 0.16 * grain;
    cairo_set_source_rgba(cr, v > 0 ? 1 : 0, v > 0 ? 1 : 0, v > 0 ? 1 : 0, std::fabs(v));
    cairo_move_to(cr, sx, sy);
    cairo_line_to(cr, sx + len, sy);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// y is the text's baseline and x its left origin or, when centred, the middle of its ink. The text
// is drawn twice, the pale copy one pixel lower and first, so that the dark letter covers all but
// its lower edge.
void engraved_text(cairo_t* cr, double x, double y, const std::string& text, double size, bool centred, bool bold,
                   Rgb ink) {
  cairo_save(cr);
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // Taking off the bearing centres the visible ink and not the pen origin: at x 100, with a width
  // of 30 and a bearing of 2, the pen starts at 83 and the ink spans 85 to 115. Rounding keeps the
  // glyphs on whole pixels, where full hinting works best.
  double tx = centred ? std::round(x - e.width / 2 - e.x_bearing) : x;
  double ty = std::round(y);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
  cairo_move_to(cr, tx, ty + 1);
  cairo_show_text(cr, text.c_str());
  set(cr, ink, 0.92);
  cairo_move_to(cr, tx, ty);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

// Three fills stacked in a fixed order, each covering most of the one before. What stays visible
// of the first two is a rim one pixel outside the given box, so neighbours need to leave that
// pixel free.
void recess(cairo_t* cr, double x, double y, double w, double h, double radius, Rgb fill) {
  cairo_save(cr);
  rounded(cr, x - 1, y - 1, w + 2, h + 2, radius + 1);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);  // the light edge below
  cairo_fill(cr);
  // One pixel less wide and high than the light shape, so the light survives only along the right
  // and bottom edges.
  rounded(cr, x - 1, y - 1, w + 1, h + 1, radius + 1);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);  // the shadow above
  cairo_fill(cr);
  rounded(cr, x, y, w, h, radius);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(g, 0, fill.r * 0.6, fill.g * 0.6, fill.b * 0.6);
  cairo_pattern_add_color_stop_rgb(g, 0.25, fill.r, fill.g, fill.b);
  cairo_pattern_add_color_stop_rgb(g, 1, fill.r * 1.15, fill.g * 1.15, fill.b * 1.15);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

// A dark line with a light one beside it, one pixel below a horizontal groove or to the right of a
// vertical one. The direction comes from the larger extent, and a tie counts as vertical. From
// (20, 30) to (220, 30) the dark line fills pixel row 30 and the light one row 31.
void groove(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  bool horizontal = std::fabs(y1 - y0) < std::fabs(x1 - x0);
  double dx = horizontal ? 0 : 1, dy = horizontal ? 1 : 0;
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_move_to(cr, std::floor(x0) + 0.5, std::floor(y0) + 0.5);
  cairo_line_to(cr, std::floor(x1) + 0.5, std::floor(y1) + 0.5);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
  cairo_move_to(cr, std::floor(x0) + 0.5 + dx, std::floor(y0) + 0.5 + dy);
  cairo_line_to(cr, std::floor(x1) + 0.5 + dx, std::floor(y1) + 0.5 + dy);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The shadow goes first, shifted down and right, to match the highlight placed up and left of the
// centre. The slot's width follows the radius but never drops below one pixel.
void screw(cairo_t* cr, double cx, double cy, double r) {
  cairo_save(cr);
  cairo_arc(cr, cx + 0.5, cy + 0.8, r, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
  cairo_fill(cr);
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r / 3, cy - r / 3, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.95, 0.95, 0.95);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.45, 0.45, 0.48);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, std::max(1.0, r / 3));
  cairo_set_source_rgba(cr, 0.15, 0.15, 0.17, 0.85);
  cairo_move_to(cr, cx - r * 0.65, cy + r * 0.3);
  cairo_line_to(cr, cx + r * 0.65, cy - r * 0.3);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Painted from the plate upwards: scale, shadow, skirt with its teeth, cap. The scale reaches up
// to 4 pixels outside r, so a caller must leave that room when ticks is set.
void knob_body(cairo_t* cr, double cx, double cy, double r, Rgb cap, bool ticks, double sweep) {
  cairo_save(cr);
  if (ticks) {
    // The scale round the knob, printed on the plate.
    cairo_set_line_width(cr, 1);
    for (int i = 0; i <= 10; ++i) {
      // Spreads eleven marks evenly from -sweep to +sweep. Cairo's angle 0 points right, and
      // taking off a quarter turn makes 0 point up. The default sweep is 150 degrees, which puts a
      // mark every 30 degrees.
      double a = -sweep + 2 * sweep * i / 10 - M_PI / 2;
      // Marks 0, 5 and 10, the two ends and the middle, are longer.
      double r0 = r + 1.5, r1 = r + (i % 5 == 0 ? 4 : 2.5);
      cairo_set_source_rgba(cr, 0.08, 0.08, 0.1, 0.8);
      cairo_move_to(cr, cx + std::cos(a) * r0, cy + std::sin(a) * r0);
      cairo_line_to(cr, cx + std::cos(a) * r1, cy + std::sin(a) * r1);
      cairo_stroke(cr);
    }
  }
  // Its shadow on the plate.
  cairo_arc(cr, cx + 0.8, cy + 1.4, r + 0.6, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_fill(cr);
  // The knurled skirt.
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.09, 0.09, 0.1);
  cairo_fill(cr);
  // The tooth count grows with the radius so the spacing stays similar; r 7.5 gives 22, and small
  // knobs keep at least 12.
  int teeth = std::max(12, static_cast<int>(r * 3));
  cairo_set_line_width(cr, 0.6);
  for (int i = 0; i < teeth; ++i) {
    double a = 2 * M_PI * i / teeth;
    cairo_set_source_rgba(cr, 0.5, 0.5, 0.55, 0.5);
    cairo_move_to(cr, cx + std::cos(a) * r * 0.78, cy + std::sin(a) * r * 0.78);
    cairo_line_to(cr, cx + std::cos(a) * r, cy + std::sin(a) * r);
    cairo_stroke(cr);
  }
  // The cap: turned metal, lit from the top left.
  double rc = r * 0.74;
  cairo_pattern_t* g = cairo_pattern_create_linear(cx - rc, cy - rc, cx + rc, cy + rc);
  lit_stops(g, scale(cap, 1.6), 0.5, cap, scale(cap, 0.55));
  cairo_arc(cr, cx, cy, rc, 0, 2 * M_PI);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_arc(cr, cx, cy, rc, 0, 2 * M_PI);
  cairo_set_line_width(cr, 0.7);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Repaints the plate over its whole rectangle first, so it can stand alone as a track bitmap, and
// anything drawn there earlier is lost.
void fader_slot(cairo_t* cr, double x, double y, double w, double h, bool horizontal, Rgb plate, unsigned seed) {
  brushed_plate(cr, x, y, w, h, plate, seed, 0.8);
  cairo_save(cr);
  // Scale marks either side of the slot.
  cairo_set_line_width(cr, 1);
  int marks = 12;
  for (int i = 0; i <= marks; ++i) {
    double t = static_cast<double>(i) / marks;
    double len = i % 4 == 0 ? 3 : 1.5;
    cairo_set_source_rgba(cr, 0.06, 0.06, 0.08, 0.75);
    if (!horizontal) {
      // The scale stops 8 pixels short of either end: at h 120 the marks run from y + 8 to y +
      // 112. Every fourth of the thirteen is longer.
      double yy = std::floor(y + 8 + t * (h - 16)) + 0.5;
      cairo_move_to(cr, x, yy);
      cairo_line_to(cr, x + len, yy);
      cairo_move_to(cr, x + w - len, yy);
      cairo_line_to(cr, x + w, yy);
    } else {
      double xx = std::floor(x + 4 + t * (w - 8)) + 0.5;
      cairo_move_to(cr, xx, y);
      cairo_line_to(cr, xx, y + len * 0.6);
    }
    cairo_stroke(cr);
  }
  // The slot itself.
  if (!horizontal) {
    // A quarter of the track's width but at least 2: a width of 12 gives 3, a width of 6 gives 2.
    // It is drawn after the marks because on a 6 wide track the long marks from both sides meet in
    // the middle.
    double sw = std::max(2.0, std::round(w / 4));
    recess(cr, std::round(x + (w - sw) / 2), y + 3, sw, h - 6, sw / 2, {0.04, 0.04, 0.05});
  } else {
    double sh = std::max(2.0, std::round(h / 4));
    recess(cr, x + 3, std::round(y + (h - sh) / 2), w - 6, sh, sh / 2, {0.04, 0.04, 0.05});
  }
  cairo_restore(cr);
}

void fader_cap(cairo_t* cr, double w, double h, bool horizontal, Rgb body) {
  cairo_save(cr);
  // The body with its bevel, lit from above.
  rounded(cr, 0.5, 0.5, w - 1, h - 1, 1.5);
  // The shading runs across the cap's travel in one case and along its height in the other: top to
  // bottom for a horizontal cap, left to right for a vertical one.
  cairo_pattern_t* g = horizontal ? cairo_pattern_create_linear(0, 0, 0, h) : cairo_pattern_create_linear(0, 0, w, 0);
  lit_stops(g, scale(body, 1.9), 0.35, body, scale(body, 0.45));
  cairo_set_source(cr, g);
  // Keeps the path, so the outline below follows the same shape.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.9);
  cairo_stroke(cr);
  // Grip ridges and the white index line.
  cairo_set_line_width(cr, 1);
  if (!horizontal) {
    // Two ridges on each side of the middle, leaving room for the index line; at h 26 they fall on
    // rows 5, 8, 17 and 20.
    for (double yy : {h * 0.22, h * 0.34, h * 0.66, h * 0.78}) {
      double ry = std::floor(yy) + 0.5;
      cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
      cairo_move_to(cr, 1.5, ry);
      cairo_line_to(cr, w - 1.5, ry);
      cairo_stroke(cr);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
      cairo_move_to(cr, 1.5, ry + 1);
      cairo_line_to(cr, w - 1.5, ry + 1);
      cairo_stroke(cr);
    }
    // The line ends up centred on floor(h / 2) and is 2 wide, so at h 26 it fills rows 12 and 13,
    // the exact middle.
    double cy = std::floor(h / 2) - 0.5;
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.95);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 1, cy + 0.5);
    cairo_line_to(cr, w - 1, cy + 0.5);
    cairo_stroke(cr);
  } else {
    double cx = std::floor(w / 2);
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.95);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, cx, 1);
    cairo_line_to(cr, cx, h - 1);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void led(cairo_t* cr, double cx, double cy, double r, Rgb colour, bool lit) {
  cairo_save(cr);
  // The bezel.
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
  cairo_fill(cr);
  // Leaves a bezel one pixel wide round the lens; the lens itself never shrinks below radius 1.
  double rl = std::max(1.0, r - 1.0);
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - rl * 0.35, cy - rl * 0.35, 0, cx, cy, rl);
  if (lit) {
    lit_stops(g, mix(colour, {1, 1, 1}, 0.65), 0.45, colour, scale(colour, 0.7));
  } else {
    // An unlit lens keeps a trace of its colour, and the 0.15 added to each channel gives it a
    // greyish glint where the light hits.
    Rgb dark = scale(colour, 0.28), darker = scale(colour, 0.12);
    lit_stops(g, {dark.r + 0.15, dark.g + 0.15, dark.b + 0.15}, 0.5, dark, darker);
  }
  cairo_arc(cr, cx, cy, rl, 0, 2 * M_PI);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

void key(cairo_t* cr, double w, double h, Rgb light, Look look) {
  cairo_save(cr);
  bool down = look == Look::pressed;
  double inset = down ? 1 : 0;
  // The outer frame is the same in all three looks and the rest is drawn inside it, so one mask
  // can serve them all.
  rounded(cr, 0.5, 0.5, w - 1, h - 1, 2);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
  cairo_fill(cr);
  // The key top: dark rubber, lit from above, pushed in when pressed.
  rounded(cr, 1.5 + inset * 0.5, 1.5 + inset, w - 3 - inset, h - 3 - inset, 1.5);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  // Pressing narrows the contrast between top and bottom, which makes the key look flatter.
  double top = down ? 0.22 : 0.38, bottom = down ? 0.16 : 0.14;
  cairo_pattern_add_color_stop_rgb(g, 0, top, top, top + 0.02);
  cairo_pattern_add_color_stop_rgb(g, 1, bottom, bottom, bottom + 0.02);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Its light: a window across the key, glowing when on.
  double lw = std::max(3.0, w - 8), lh = std::max(2.0, std::min(3.0, h / 3));
  double lx = (w - lw) / 2, ly = std::round(h / 2 - lh / 2 + inset * 0.5);
  rounded(cr, lx, ly, lw, lh, lh / 2);
  Rgb c = look == Look::on ? mix(light, {1, 1, 1}, 0.25) : look == Look::pressed ? scale(light, 0.7) : scale(light, 0.25);
  set(cr, c);
  cairo_fill(cr);
  if (look == Look::on) {
    rounded(cr, lx + 1, ly, lw - 2, 1, 0.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void vu_scale(cairo_t* cr, int w, int h, double px, double py, double radius, double sweep) {
  cairo_save(cr);
  // The window: a warm backlit card under glass, in a black bezel.
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source_rgb(cr, 0.06, 0.06, 0.07);
  cairo_fill(cr);
  cairo_pattern_t* g = cairo_pattern_create_radial(px, py * 0.55, 4, px, py * 0.55, w * 0.75);
  cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.95, 0.78);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.86, 0.76, 0.52);
  cairo_rectangle(cr, 2, 2, w - 4, h - 4);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Turns an angle measured clockwise from straight up into a point around the pivot. The arcs
  // below use Cairo's own angles instead and so take off a quarter turn.
  auto at = [&](double a, double r, double* x, double* y) {
    *x = px + std::sin(a) * r;
    *y = py - std::cos(a) * r;
  };
  // The arc and its red end.
  double r0 = radius - 12;
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0.1, 0.08, 0.05);
  cairo_arc(cr, px, py, r0, -M_PI / 2 - sweep, -M_PI / 2 + sweep * 0.5);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 3);
  cairo_set_source_rgb(cr, 0.78, 0.08, 0.05);
  // Half the line width is added to the radius, so the red band grows outwards from the thin arc
  // and not across it.
  cairo_arc(cr, px, py, r0 + 1.5, -M_PI / 2 + sweep * 0.5, -M_PI / 2 + sweep);
  cairo_stroke(cr);
  // Marks from -20 to +3 VU at their places on a 40 dB needle.
  const double marks[] = {-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3};
  const char* labels[] = {"20", "10", "7", "5", "3", "", "1", "0", "", "", "3"};
  for (int i = 0; i < 11; ++i) {
    double a = -sweep + (marks[i] + 40 - 20) / 40.0 * 2 * sweep * 0.75 + sweep * 0.25 - sweep * 0.25;
    a = -sweep + (marks[i] + 20) / 23.0 * 2 * sweep;
    double x0, y0, x1, y1;
    at(a, r0, &x0, &y0);
    // A mark with an empty label gets a shorter tick and no text, which keeps the crowded end of
    // the scale readable.
    at(a, r0 + (labels[i][0] ? 5 : 3), &x1, &y1);
    cairo_set_line_width(cr, 1);
    if (marks[i] > 0)
      cairo_set_source_rgb(cr, 0.75, 0.07, 0.04);
    else
      cairo_set_source_rgb(cr, 0.1, 0.08, 0.05);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    if (labels[i][0]) {
      double tx, ty;
      at(a, r0 + 10, &tx, &ty);
      cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 7);
      cairo_text_extents_t e;
      cairo_text_extents(cr, labels[i], &e);
      cairo_move_to(cr, tx - e.width / 2 - e.x_bearing, ty + e.height / 2);
      cairo_show_text(cr, labels[i]);
    }
  }
  cairo_select_font_face(cr, "Liberation Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 11);
  cairo_set_source_rgb(cr, 0.12, 0.1, 0.06);
  cairo_text_extents_t e;
  cairo_text_extents(cr, "VU", &e);
  cairo_move_to(cr, px - e.width / 2 - e.x_bearing, py - radius * 0.35);
  cairo_show_text(cr, "VU");
  // The pivot's cover.
  cairo_rectangle(cr, 2, py - 6, w - 4, h - (py - 6) - 2);
  cairo_set_source_rgb(cr, 0.12, 0.11, 0.1);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Fills the whole surface, so it suits only a bitmap of its own. All rectangles lie on whole
// pixels and stay sharp. The surface has to be 2 * seg_w + 3 wide to hold both columns and a right
// margin.
void meter_strip(cairo_t* cr, int count, int seg_w, int seg_h, int gap) {
  int height = count * (seg_h + gap) + 1;
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.03, 0.03, 0.03);
  cairo_paint(cr);
  for (int s = 1; s <= count; ++s) {  // segment 1 at the bottom
    // Segments are counted from the bottom and rows from the top: with 54 segments of 1 row and a
    // gap of 1, segment 54 is at row 1 and segment 1 at row 107.
    int row = (count - s) * (seg_h + gap) + 1;
    double t = static_cast<double>(s) / count;
    // The colour depends on the share of the full height: of 54 segments, 1 to 38 are green, 39 to
    // 48 amber and 49 to 54 red.
    Rgb lit = t > 0.9 ? Rgb{1.0, 0.16, 0.08} : t > 0.72 ? Rgb{1.0, 0.78, 0.1} : Rgb{0.25, 1.0, 0.3};
    Rgb dim = scale(lit, 0.2);
    cairo_rectangle(cr, 1, row, seg_w, seg_h);
    set(cr, lit);
    cairo_fill(cr);
    cairo_rectangle(cr, 1, row, 1, seg_h);  // a brighter core on the left edge
    set(cr, mix(lit, {1, 1, 1}, 0.4));
    cairo_fill(cr);
    cairo_rectangle(cr, seg_w + 3, row, seg_w, seg_h);
    set(cr, dim);
    cairo_fill(cr);
  }
  (void)height;
  cairo_restore(cr);
}

}  // namespace art
