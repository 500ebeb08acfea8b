// The panels' art, drawn with Cairo and written as the bitmaps the
// resource scripts take: faces, fader tracks and caps, knob balls, LEDs,
// lamps, buttons, meter strips and needle scales, each with its mask where
// the widgets make masked draws (mask black where the image shows, image
// black where it is transparent).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Rgb {
  double r, g, b;
};

// Writes an ARGB32 surface as a 24-bit bottom-up BMP, its alpha laid over black.
void write_bmp(cairo_surface_t* surface, const std::filesystem::path& file);

// A picture drawn by `paint` on a w x h surface, written to `file`.
void picture(const std::filesystem::path& file, int w, int h, const std::function<void(cairo_t*)>& paint);

// An image and its mask from one drawing with transparency: the image keeps
// the drawn colours (black where nothing is drawn), the mask is black where
// the drawing covers at least half and white elsewhere.
void sprite(const std::filesystem::path& image, const std::filesystem::path& mask, int w, int h,
            const std::function<void(cairo_t*)>& paint);

// A rounded rectangle as the current path's new sub-path.
void rounded(cairo_t* cr, double x, double y, double w, double h, double r);

// ---- pieces of studio hardware ----

// A face plate: metal or anodised, with fine horizontal brushing.
void brushed_plate(cairo_t* cr, double x, double y, double w, double h, Rgb base, unsigned seed, double grain = 1.0);
// Text cut into the plate: a dark letter with a light edge below it.
void engraved_text(cairo_t* cr, double x, double y, const std::string& text, double size, bool centred = true,
                   bool bold = true, Rgb ink = {0.1, 0.1, 0.12});
// A sunken area: a dark well with a shadow above and light below.
void recess(cairo_t* cr, double x, double y, double w, double h, double radius, Rgb fill);
// A raised bevelled panel line.
void groove(cairo_t* cr, double x0, double y0, double x1, double y1);
// A screw head.
void screw(cairo_t* cr, double cx, double cy, double r);
// A knob body as seen from above with its pointer ring, centred on (cx, cy).
void knob_body(cairo_t* cr, double cx, double cy, double r, Rgb cap, bool ticks = true, double sweep = 2.6179938);
// A fader slot with its scale marks, for a track bitmap or the face.
void fader_slot(cairo_t* cr, double x, double y, double w, double h, bool horizontal, Rgb plate, unsigned seed);
// A fader cap, vertical (a grip across) or horizontal.
void fader_cap(cairo_t* cr, double w, double h, bool horizontal, Rgb body);
// A round LED, lit with its glow or dark.
void led(cairo_t* cr, double cx, double cy, double r, Rgb colour, bool lit);
// A square key with a light window, in the key's three looks.
enum class Look { off, on, pressed };
void key(cairo_t* cr, double w, double h, Rgb light, Look look);
// A VU scale 0 at the pivot, with its arc, marks and red zone.
void vu_scale(cairo_t* cr, int w, int h, double pivot_x, double pivot_y, double radius, double sweep);
// A level meter strip: the lit column at x 1, the unlit one at x width + 3,
// `count` segments of `seg_h` rows with `gap` rows between, from row 1.
void meter_strip(cairo_t* cr, int count, int seg_w, int seg_h, int gap);

// A random number of a seed and an index, 0 to 1 (the same every build).
double noise(unsigned seed, unsigned i);

}  // namespace art
