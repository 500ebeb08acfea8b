/*
 * Paints small connector pictures and two logos with cairo, one bitmap per call to art::picture.
 * DrawConnectorPictures pairs each file name with a callback that first covers the canvas with the
 * grey face and then layers shapes on it, so later shapes hide earlier ones. The helpers share
 * only the cairo context, and each one sets its own colours and line widths before drawing.
 */
#include "connector_art.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "art.h"

namespace {

namespace fs = std::filesystem;
using art::Rgb;

constexpr Rgb kFace{0.7529, 0.7529, 0.7529};

// cairo_fill also clears the path, so the next shape starts afresh instead of being filled again
// in the next colour.
void fill(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_fill(cr);
}

void face(cairo_t* cr, int w, int h) {
  cairo_rectangle(cr, 0, 0, w, h);
  fill(cr, kFace);
}

// A round socket: rings around (cx, cy), outermost first, each a share of
// `r` and its colour.
struct Ring {
  double share;
  Rgb colour;
};
// The order of the list matters: each disc is painted whole, and only the smaller one after it
// turns it into a ring. With r = 8, the jack's discs have radii 8, 6.4 and 3.6.
void rings(cairo_t* cr, double cx, double cy, double r, std::initializer_list<Ring> list) {
  for (const Ring& ring : list) {
    cairo_arc(cr, cx, cy, r * ring.share, 0, 2 * M_PI);
    fill(cr, ring.colour);
  }
}

// A round jack: a metal nut around a dark socket.
void jack(cairo_t* cr, double cx, double cy, double r) {
  rings(cr, cx, cy, r, {{1, {0.35, 0.35, 0.38}}, {0.8, {0.82, 0.82, 0.85}}, {0.45, {0.05, 0.05, 0.05}}});
}

// A coaxial socket: a gold collar and its centre pin.
void coaxial(cairo_t* cr, double cx, double cy, double r) {
  rings(cr, cx, cy, r, {{1, {0.80, 0.65, 0.20}}, {0.62, {0.10, 0.10, 0.10}}, {0.2, {0.90, 0.80, 0.40}}});
}

// An optical socket: a square black housing with its lit window.
void optical(cairo_t* cr, double cx, double cy, double r) {
  // Here r is half the side of the square, not a radius: 7 around (9, 9) covers 2 to 16.
  cairo_rectangle(cr, cx - r, cy - r, 2 * r, 2 * r);
  fill(cr, {0.08, 0.08, 0.08});
  cairo_arc(cr, cx, cy, r * 0.45, 0, 2 * M_PI);
  fill(cr, {0.85, 0.10, 0.10});
}

void cross(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_set_source_rgb(cr, 0.85, 0.0, 0.0);
  cairo_set_line_width(cr, 2.0);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_move_to(cr, x1, y0);
  cairo_line_to(cr, x0, y1);
  cairo_stroke(cr);
}

// A bracket over the eight input rows with an optical socket at its middle.
void adat(cairo_t* cr, int w, int h, bool crossed) {
  face(cr, w, h);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, w - 4, 8);
  cairo_line_to(cr, w - 10, 8);
  cairo_line_to(cr, w - 10, h - 8);
  cairo_line_to(cr, w - 4, h - 8);
  cairo_stroke(cr);
  optical(cr, 10, h / 2.0, 8);
  // The socket spans 2 to 18 across, so the cross reaches one pixel past it on either side.
  if (crossed) cross(cr, 1, h / 2.0 - 10, 19, h / 2.0 + 10);
}

// A many-pin connector standing upright, two rows of pins.
void tdif(cairo_t* cr, int w, int h) {
  face(cr, w, h);
  cairo_rectangle(cr, 4, 6, w - 8, h - 12);
  fill(cr, {0.55, 0.55, 0.58});
  cairo_rectangle(cr, 8, 12, w - 16, h - 24);
  fill(cr, {0.12, 0.12, 0.12});
  for (int i = 0; i < 12; ++i)
    for (int c = 0; c < 2; ++c) {
      // Odd rows shift right by 2.5, staggering the pins: x is 11.25 and 16.25 on even rows, 13.75
      // and 18.75 on odd ones, centred on 15 when w is 30. Twelve rows leave eleven gaps, so y
      // runs from 20 to h - 20.
      cairo_arc(cr, 12.5 + c * 5 + (i % 2) * 2.5 - 1.25, 20 + i * (h - 40) / 11.0, 1.3, 0, 2 * M_PI);
      fill(cr, {0.85, 0.75, 0.35});
    }
}

void logo(cairo_t* cr, int w, int h, const char* model) {
  face(cr, w, h);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, h * 0.42);
  cairo_text_extents_t e;
  std::string text = std::string("Quen ") + model;
  cairo_text_extents(cr, text.c_str(), &e);
  // Taking off x_bearing centres the inked text rather than its origin.
  double x = (w - e.width) / 2 - e.x_bearing, y = h * 0.55;
  // The white copy, one pixel right and down, must come first so the blue text covers all but its
  // edge.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, x + 1, y + 1);
  cairo_show_text(cr, text.c_str());
  cairo_set_source_rgb(cr, 0.05, 0.15, 0.45);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
  cairo_set_source_rgb(cr, 0.75, 0.05, 0.05);
  cairo_set_line_width(cr, 2.0);
  cairo_move_to(cr, w * 0.1, h * 0.78);
  cairo_curve_to(cr, w * 0.4, h * 0.68, w * 0.6, h * 0.9, w * 0.9, h * 0.74);
  cairo_stroke(cr);
}

}  // namespace

void DrawConnectorPictures(const fs::path& out) {
  using art::picture;
  picture(out / "jack.bmp", 18, 18, [](cairo_t* cr) {
    face(cr, 18, 18);
    jack(cr, 9, 9, 8);
  });
  picture(out / "optical.bmp", 18, 18, [](cairo_t* cr) {
    face(cr, 18, 18);
    optical(cr, 9, 9, 7);
  });
  picture(out / "optical_absent.bmp", 18, 18, [](cairo_t* cr) {
    face(cr, 18, 18);
    optical(cr, 9, 9, 7);
    cross(cr, 1, 1, 17, 17);
  });
  picture(out / "coaxial_absent.bmp", 18, 18, [](cairo_t* cr) {
    face(cr, 18, 18);
    coaxial(cr, 9, 9, 8);
    cross(cr, 1, 1, 17, 17);
  });
  // The size is given twice, and both must agree for the face to cover the whole bitmap.
  picture(out / "adat.bmp", 30, 276, [](cairo_t* cr) { adat(cr, 30, 276, false); });
  picture(out / "adat_absent.bmp", 30, 276, [](cairo_t* cr) { adat(cr, 30, 276, true); });
  picture(out / "tdif.bmp", 30, 276, [](cairo_t* cr) { tdif(cr, 30, 276); });
  picture(out / "logo_alto.bmp", 192, 59, [](cairo_t* cr) { logo(cr, 192, 59, "Alto"); });
  picture(out / "logo_mira.bmp", 156, 62, [](cairo_t* cr) { logo(cr, 156, 62, "Mira"); });
}
