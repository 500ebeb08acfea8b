// Draws every bitmap of the panels into OUT_DIR: panel_art OUT_DIR
//
//   OUT_DIR/common/  widget parts the panels share (caps, keys, LEDs, lamps,
//                    meter strips, needle scale and needle, knob balls)
//   OUT_DIR/vir/     the Vir panel's larger parts
//   OUT_DIR/<panel>/face_<skin>.bmp  the faces, one per background family
//   OUT_DIR/demo/face.bmp            the framework's demonstration face
//
// Sizes are those the panels' widget styles fix; faces put a knob body under
// every knob, a slot under every fader, a window round every meter and the
// engraved legends of the strips.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "art.h"

using namespace art;
namespace fs = std::filesystem;

namespace {

// One background family. The name becomes part of the file name, face_<name>.bmp, so renaming a
// skin renames its bitmaps.
struct Skin {
  const char* name;
  Rgb plate;
  bool dark;  // anodised: light legends
};
// The first entry has a second role: the fader tracks, the demonstration face and the dialog
// backgrounds take their plate from kSkins[0]. The order also decides which grain each face gets
// in faces.
const Skin kSkins[] = {
    {"silver", {0.74, 0.75, 0.77}, false},
    {"gold", {0.76, 0.64, 0.38}, false},
    {"red", {0.46, 0.11, 0.10}, true},
    {"blue", {0.13, 0.20, 0.38}, true},
};

// A darker tone of the plate for the wells under the buttons, so they take on the colour of the
// skin.
Rgb scale_plate(Rgb p) { return {p.r * 0.55, p.g * 0.55, p.b * 0.55}; }

Rgb legend_ink(const Skin& s) { return s.dark ? Rgb{0.92, 0.92, 0.88} : Rgb{0.08, 0.08, 0.1}; }

// ---- what a face is made of ----

struct Knob {
  // x, y, w and h are the knob's box on the face; cx and cy are counted from the corner of that
  // box, not from the face.
  int x, y, w, h, cx, cy;
  double R;
};
struct Slot {
  int x, y, w, h;
  bool horizontal;
};
struct Box {
  int x, y, w, h;
};
struct Label {
  // The position of the text's baseline, with x its middle as long as centred keeps its default.
  int x, y;
  std::string text;
  double size;
  bool centred = true;
};

// One face as plain data, in pixels from its top left corner. The builders below only fill the
// lists and draw_face does all the painting. The order between kinds of pieces is fixed there, so
// the order in which a builder adds them matters only where pieces of one kind overlap.
struct Face {
  int width, height;
  std::vector<Knob> knobs;
  std::vector<Slot> faders;
  std::vector<Box> meters, needles, readouts, buttons, lamps, selectors;
  std::vector<Label> labels;
  std::vector<Box> sections;  // slightly sunk panels grouping strips
  std::vector<std::pair<Box, std::string>> brand;  // name plates
};

// Paints from the plate upwards. Sections come first because they only tint the plate, and the
// fader slots then repaint their own rectangles with fresh plate. Legends come after all the wells
// and knobs, so no well can cover a letter.
void draw_face(cairo_t* cr, const Face& f, const Skin& skin, unsigned seed) {
  brushed_plate(cr, 0, 0, f.width, f.height, skin.plate, seed);
  // Section panels: a shallow step with an edge of light and shadow.
  for (const Box& s : f.sections) {
    cairo_save(cr);
    cairo_rectangle(cr, s.x, s.y, s.w, s.h);
    // A dark plate needs a stronger tint for the step to show.
    cairo_set_source_rgba(cr, 0, 0, 0, skin.dark ? 0.18 : 0.07);
    cairo_fill(cr);
    cairo_restore(cr);
    groove(cr, s.x, s.y, s.x + s.w, s.y);
    // Only the top and left edges get a groove; the other two are marked by the change of tint
    // alone.
    groove(cr, s.x, s.y, s.x, s.y + s.h);
  }
  // The seed is mixed with the slot's position, so slots on one face differ in grain and yet look
  // the same in each build.
  for (const Slot& s : f.faders) fader_slot(cr, s.x, s.y, s.w, s.h, s.horizontal, skin.plate, seed + s.x * 7 + s.y);
  // The wells are larger than the boxes by a margin that depends on the kind, so a dark border
  // stays visible round the widget drawn on top. Readouts are the exception and use their box as
  // it is.
  for (const Box& m : f.meters) recess(cr, m.x - 2, m.y - 2, m.w + 4, m.h + 4, 1.5, {0.02, 0.02, 0.02});
  for (const Box& n : f.needles) recess(cr, n.x - 3, n.y - 3, n.w + 6, n.h + 6, 3, {0.05, 0.05, 0.05});
  for (const Box& r : f.readouts) recess(cr, r.x, r.y, r.w, r.h, 1, {0.0, 0.0, 0.0});
  for (const Box& b : f.buttons) recess(cr, b.x - 1, b.y - 1, b.w + 2, b.h + 2, 2, scale_plate(skin.plate));
  // The radius is half the shorter side of the enlarged well, which gives round ends: a 10 x 10
  // lamp sits in a 12 x 12 circle.
  for (const Box& l : f.lamps) recess(cr, l.x - 1, l.y - 1, l.w + 2, l.h + 2, std::min(l.w, l.h) / 2.0 + 1, {0.05, 0.05, 0.05});
  for (const Box& s : f.selectors) recess(cr, s.x - 1, s.y - 1, s.w + 2, s.h + 2, 1, {0.1, 0.1, 0.1});
  for (const Knob& k : f.knobs) {
    // The body is 3.5 larger than R unless the box is too narrow on one side. With R 5, cx 8 and w
    // 18 the candidates are 8.5, 7.5 and 9.5, so the radius is 7.5. The height of the box isn't
    // considered, and 4 is the least radius.
    double r = std::max(4.0, std::min({k.R + 3.5, k.cx - 0.5, static_cast<double>(k.w - k.cx) - 0.5}));
    knob_body(cr, k.x + k.cx + 0.5, k.y + k.cy + 0.5, r, skin.dark ? Rgb{0.35, 0.35, 0.37} : Rgb{0.42, 0.42, 0.45},
              true);
  }
  Rgb ink = legend_ink(skin);
  for (const Label& l : f.labels) engraved_text(cr, l.x, l.y, l.text, l.size, l.centred, true, ink);
  for (auto& [b, text] : f.brand) {
    recess(cr, b.x, b.y, b.w, b.h, 3, {0.07, 0.07, 0.08});
    // The baseline lies 4 below the middle of the plate, which roughly centres capitals of size
    // 11.
    engraved_text(cr, b.x + b.w / 2.0, b.y + b.h / 2.0 + 4, text, 11, true, true, {0.85, 0.85, 0.8});
  }
  // Corner screws hold the plate.
  for (auto [sx, sy] : {std::pair{6, 6}, {f.width - 7, 6}, {6, f.height - 7}, {f.width - 7, f.height - 7}})
    screw(cr, sx, sy, 3.2);
}

}  // namespace

namespace {

// ---- the Nova face (736 x 376), from its layout tables ----

Face nova_face(bool quensola) {
  // One table serves two panels. What they share is added unconditionally; the quensola branches
  // swap the input knobs for switch legends and lamps, and add or leave out controls further down.
  // A moved shared coordinate therefore changes both sets of faces.
  Face f{736, 376};
  // The sections meet or nearly meet across the full width: 0 to 376, 377 to 427, 427 to 680 and
  // 680 to 736. The strip above y 18 stays plain for headings.
  f.sections = {{0, 18, 376, 358}, {377, 18, 50, 358}, {427, 125, 253, 251}, {680, 125, 56, 251}};
  for (int k = 0; k < 8; ++k) {
    // Eight input strips, 47 apart: the last starts at 329 and ends at 376, where the first
    // section ends.
    int x = 47 * k;
    if (quensola) {
      // The level switch (+4dB / -10dB) and the ADAT light.
      f.labels.push_back({8 + x, 29, "+4", 5});
      f.labels.push_back({38 + x, 29, "-10", 5});
      f.lamps.push_back({14 + x, 43, 10, 10});
    } else {
      f.knobs.push_back({26 + x, 44, 18, 17, 8, 8, 5});
      f.readouts.push_back({4 + x, 47, 20, 11});
    }
    // The height of 109 is that of the 54 segment strip from meter_pictures, 54 * 2 + 1, and 6 is
    // the width of one of its columns. The two have to change together.
    f.meters.push_back({29 + x, 88, 6, 109});
    // The fader sizes match the track bitmaps made in common_parts, 12 x 120 and 38 x 8, so a
    // track fits exactly into its slot on the face.
    f.faders.push_back({28 + x, 224, 12, 120, false});
    f.faders.push_back({3 + x, 362, 38, 8, true});
    f.readouts.push_back({3 + x, 206, 20, 11});
    f.buttons.push_back({2 + x, 305, 17, 8});
    f.buttons.push_back({2 + x, 330, 17, 8});
    if (!quensola) f.labels.push_back({23 + x, 16, std::to_string(k + 1), 9});
    f.labels.push_back({10 + x, 303, "M", 6});
    f.labels.push_back({10 + x, 328, "S", 6});
    f.lamps.push_back({29 + x, 80, 6, 4});
  }
  // A step of 94 is two input strips, so there is one button for each pair of channels.
  for (int k = 0; k < 4; ++k) f.buttons.push_back({1 + 94 * k, 240, 22, 12});
  f.buttons.push_back({377, 240, 22, 12});
  // S/PDIF 9/10.
  f.faders.push_back({403, 224, 6, 120, false});
  f.faders.push_back({410, 224, 6, 120, false});
  f.meters.push_back({383, 88, 6, 109});
  f.meters.push_back({403, 88, 6, 109});
  f.lamps.push_back({388, quensola ? 43 : 44, 10, 10});
  f.buttons.push_back({378, 305, 17, 8});
  f.buttons.push_back({378, 330, 17, 8});
  if (!quensola) f.labels.push_back({401, 16, "S/PDIF", 8});
  f.labels.push_back({393, 41, "LOCK", 6});
  // Playback pairs.
  const int pb_meters[] = {427, 458, 478, 509, 529, 560, 580, 611, 631, 662};
  for (int x : pb_meters) f.meters.push_back({x, 235, 6, 109});
  for (int k = 0; k < 5; ++k) {
    f.faders.push_back({440 + 51 * k, 224, 12, 120, false});
    f.buttons.push_back({427 + 51 * k, 360, 17, 8});
    f.buttons.push_back({449 + 51 * k, 360, 17, 8});
    f.readouts.push_back({435 + 51 * k, 206, 20, 11});
    // k counts from 0 and the legend from 1, so k 2 reads "PB 5,6".
    f.labels.push_back({452 + 51 * k, 200, "PB " + std::to_string(2 * k + 1) + "," + std::to_string(2 * k + 2), 7});
  }
  f.labels.push_back({553, 188, "SOFTWARE PLAYBACK", 7});
  // Monitor.
  f.faders.push_back({680, 205, 12, 140, false});
  f.faders.push_back({719, 205, 12, 140, false});
  // The taller meters of 131 rows take the 65 segment strip, 65 * 2 + 1.
  f.meters.push_back({698, 214, 6, 131});
  f.meters.push_back({708, 214, 6, 131});
  f.readouts.push_back({680, 191, 20, 11});
  f.readouts.push_back({710, 191, 20, 11});
  f.buttons.push_back({684, 360, 17, 8});
  f.buttons.push_back({712, 360, 17, 8});
  if (quensola) {
    // The digital-input panel, the monitor Mute and Mono.
    f.selectors.push_back({378, 5, 44, 12});
    f.selectors.push_back({581, 135, 44, 12});
    f.selectors.push_back({630, 135, 44, 12});
    f.labels.push_back({603, 160, "INPUTS", 6});
    f.labels.push_back({652, 160, "OPT. OUT", 6});
    f.buttons.push_back({684, 172, 17, 8});
    f.buttons.push_back({712, 172, 17, 8});
    f.labels.push_back({692, 170, "MUTE", 5});
    f.labels.push_back({720, 170, "MONO", 5});
    f.labels.push_back({708, 188, "MONITOR", 6});
  } else {
    f.labels.push_back({708, 186, "MONITOR", 6});
  }
  f.labels.push_back({692, 357, "PEAK", 5});
  f.labels.push_back({720, 357, "RESET", 5});
  // Needles, the function keys, brightness, phantom power and the clock.
  f.needles.push_back({454, 29, 118, 76});
  f.needles.push_back({585, 29, 118, 76});
  for (int k = 0; k < 3; ++k) f.buttons.push_back({434 + 48 * k, 136, 22, 12});
  f.labels.push_back({445, 160, "ROUTING", 6});
  f.labels.push_back({493, 160, "PRESETS", 6});
  f.labels.push_back({541, 160, "ADVANCED", 6});
  if (!quensola) {
    f.knobs.push_back({653, 140, 18, 17, 8, 8, 5});
    f.readouts.push_back({625, 143, 22, 11});
    f.labels.push_back({662, 170, "BRIGHT", 6});
    f.lamps.push_back({586, 138, 10, 10});
    f.labels.push_back({591, 160, "+48V", 6});
  }
  f.selectors.push_back({682, 135, 50, 12});
  f.labels.push_back({707, 130, quensola ? "SOURCE SELECT" : "CLOCK", 6});
  f.brand.push_back({{454, 108, 249, 14}, quensola ? "QUEN SOLA  DIGITAL MIXER" : "VIREO NOVA  DIGITAL MIXER"});
  // The legends of the pair buttons placed above at y 240, with the same step of 94, so the two
  // loops must stay aligned.
  for (int k = 0; k < 4; ++k) f.labels.push_back({12 + 94 * k, 237, "LINK", 5});
  f.labels.push_back({388, 237, "LINK", 5});
  return f;
}

// ---- the Vir face (600 x 500) ----

Face vir_face() {
  // The layout rests on two grids: four input strips 66 apart on the left, and three playback
  // pairs 80 apart in the middle. Repeated knobs and buttons are listed as rows and expanded in
  // loops.
  Face f{600, 500};
  f.sections = {{0, 14, 266, 486}, {266, 14, 244, 486}, {510, 14, 90, 486}};
  // A run of equal knobs: count copies, each dx to the right of the last, with one box size and
  // one centre. A run of one has dx 0.
  struct Row {
    int count, x, y, dx, w, h, cx, cy;
    double R;
  };
  // The first entry gives knobs at x 42, 108, 174 and 240, one per input strip. The centre differs
  // between rows of the same size, so copying a row needs its cx and cy checked too.
  const Row rows[] = {{4, 42, 45, 66, 24, 16, 12, 8, 5},   {4, 8, 79, 66, 28, 30, 11, 21, 5},
                      {4, 38, 79, 66, 27, 30, 12, 21, 5},  {4, 8, 123, 66, 28, 26, 11, 18, 5},
                      {4, 37, 123, 66, 28, 26, 13, 18, 5}, {4, 8, 193, 66, 27, 30, 12, 21, 5},
                      {4, 37, 193, 66, 27, 30, 14, 21, 5}, {4, 8, 237, 66, 27, 26, 12, 18, 5},
                      {4, 37, 237, 66, 28, 26, 14, 18, 5}, {4, 39, 309, 66, 23, 20, 11, 11, 5},
                      {3, 309, 309, 80, 23, 20, 11, 11, 5}, {1, 296, 165, 0, 34, 25, 18, 15, 7},
                      {1, 378, 165, 0, 34, 25, 16, 15, 7}, {1, 461, 165, 0, 34, 25, 16, 15, 7}};
  for (const Row& r : rows)
    for (int k = 0; k < r.count; ++k) f.knobs.push_back({r.x + r.dx * k, r.y, r.w, r.h, r.cx, r.cy, r.R});
  for (int k = 0; k < 4; ++k) {
    f.faders.push_back({49 + 66 * k, 346, 14, 120, false});
    f.faders.push_back({8 + 66 * k, 483, 54, 10, true});
    f.labels.push_back({35 + 66 * k, 12, "INPUT " + std::to_string(k + 1), 8});
  }
  // Faders of the playback pairs, two to a pair and 44 apart; the gap between them holds that
  // pair's two meters.
  for (int x : {277, 321, 357, 401, 437, 481}) f.faders.push_back({x, 346, 14, 120, false});
  f.faders.push_back({523, 323, 14, 143, false});
  f.faders.push_back({569, 323, 14, 143, false});
  // The first four meters belong to the input strips, the other six to the playback pairs. Each
  // gets a lamp above it that is one pixel wider on both sides, in the 9 x 6 size of the lamp from
  // vir_parts.
  for (int x : {37, 103, 169, 235, 295, 309, 375, 389, 455, 469}) {
    f.meters.push_back({x, 357, 7, 109});
    f.lamps.push_back({x - 1, 346, 9, 6});
  }
  for (int x : {542, 557}) {
    f.meters.push_back({x, 335, 7, 131});
    f.lamps.push_back({x - 1, 323, 9, 6});
  }
  f.needles.push_back({304, 29, 118, 76});
  f.needles.push_back({442, 29, 118, 76});
  struct Buttons {
    int count, x, y, dx, w, h;
  };
  // Expanded in the same way as the knob rows: the entry at 277 with step 80 puts buttons at x
  // 277, 357 and 437, directly under the first fader of each playback pair.
  const Buttons buttons[] = {{2, 3, 370, 133, 30, 16},  {4, 8, 400, 66, 24, 16},  {4, 53, 164, 66, 10, 10},
                             {4, 53, 278, 66, 10, 10}, {1, 562, 195, 0, 10, 10}, {4, 7, 164, 66, 10, 10},
                             {4, 7, 278, 66, 10, 10},  {1, 516, 195, 0, 10, 10}, {4, 8, 430, 66, 24, 10},
                             {3, 277, 483, 80, 24, 10}, {4, 8, 456, 66, 24, 10}, {3, 311, 483, 80, 24, 10},
                             {1, 523, 483, 0, 24, 10}, {1, 559, 483, 0, 24, 10}, {3, 303, 250, 67, 30, 16}};
  for (const Buttons& b : buttons)
    for (int k = 0; k < b.count; ++k) f.buttons.push_back({b.x + b.dx * k, b.y, b.w, b.h});
  f.selectors.push_back({520, 170, 50, 12});
  f.selectors.push_back({527, 249, 50, 12});
  f.labels.push_back({545, 166, "REVERB", 7});
  f.labels.push_back({552, 245, "CLOCK", 7});
  f.labels.push_back({387, 160, "EFFECTS", 8});
  f.labels.push_back({555, 12, "MONITOR", 8});
  f.labels.push_back({388, 12, "PLAYBACK", 8});
  f.labels.push_back({318, 303, "PB 1,2", 6});
  f.labels.push_back({398, 303, "PB 3,4", 6});
  f.labels.push_back({478, 303, "PB 5,6", 6});
  f.labels.push_back({318, 248, "PATCH", 6});
  f.labels.push_back({385, 248, "PRESETS", 6});
  f.labels.push_back({452, 248, "ADVANCED", 6});
  f.brand.push_back({{304, 112, 256, 15}, "VIREO  PROFESSIONAL AUDIO"});
  return f;
}

// ---- the framework's demonstration face (736 x 376) ----

Face demo_face() {
  // Holds at least one piece of every kind a Face can carry, in sizes also used by the panel
  // faces, so this one bitmap exercises all of draw_face.
  Face f{736, 376};
  f.sections = {{20, 30, 200, 320}, {240, 30, 250, 320}, {510, 30, 206, 320}};
  f.faders.push_back({60, 120, 12, 120, false});
  f.faders.push_back({40, 300, 38, 8, true});
  f.knobs.push_back({150, 140, 34, 27, 17, 15, 7});
  f.meters.push_back({110, 120, 6, 109});
  f.meters.push_back({120, 120, 6, 109});
  f.needles.push_back({270, 60, 118, 76});
  f.buttons.push_back({270, 200, 22, 12});
  f.buttons.push_back({310, 200, 17, 8});
  f.lamps.push_back({420, 62, 10, 10});
  f.readouts.push_back({56, 100, 20, 11});
  f.readouts.push_back({156, 120, 22, 11});
  f.selectors.push_back({530, 70, 60, 12});
  f.selectors.push_back({620, 70, 50, 12});
  f.labels.push_back({120, 50, "FADER  /  METER", 9});
  f.labels.push_back({167, 180, "GAIN", 7});
  f.labels.push_back({365, 50, "MONITOR", 9});
  f.labels.push_back({281, 226, "LINK", 6});
  f.labels.push_back({318, 226, "MUTE", 6});
  f.labels.push_back({425, 85, "LOCK", 6});
  f.labels.push_back({360, 255, "SOURCE", 7});
  f.labels.push_back({560, 62, "ROUTE", 7});
  f.labels.push_back({645, 62, "CLOCK", 7});
  f.labels.push_back({59, 318, "PAN", 6});
  f.brand.push_back({{510, 300, 206, 18}, "QUENALTO  SKIN WIDGETS"});
  return f;
}

// ---- the widget parts ----

// Fader caps (cap_WxH with its mask), tracks (track_WxH, their own
// background on a silver plate) and keys (NAME_on, _off, _pressed with one
// NAME_mask) of one panel's sizes.
struct Cap {
  // The size in pixels, which is also the file name: a change here renames the bitmap. The same
  // type describes caps and tracks.
  int w, h;
  bool horizontal;
};
struct KeySet {
  const char* name;
  int w, h;
  Rgb light;
};
// Each list entry yields a fixed set of files in d: two per cap, one per track and four per key.
void caps_tracks_keys(const fs::path& d, std::initializer_list<Cap> caps, std::initializer_list<Cap> tracks,
                      std::initializer_list<KeySet> keys) {
  auto sized = [](const char* kind, int w, int h) {
    return std::string(kind) + "_" + std::to_string(w) + "x" + std::to_string(h);
  };
  for (const Cap& c : caps) {
    // Vertical caps are nearly black and horizontal ones grey, so the two kinds are easy to tell
    // apart.
    Rgb body = c.horizontal ? Rgb{0.42, 0.42, 0.45} : Rgb{0.13, 0.13, 0.14};
    std::string name = sized("cap", c.w, c.h);
    sprite(d / (name + ".bmp"), d / (name + "_mask.bmp"), c.w, c.h,
           [&](cairo_t* cr) { fader_cap(cr, c.w, c.h, c.horizontal, body); });
  }
  // The track lambda captures this by reference and raises it on each drawing, so each track gets
  // a grain of its own. Reordering or inserting tracks changes the look of the later ones.
  unsigned seed = 11;
  for (const Cap& t : tracks)
    picture(d / (sized("track", t.w, t.h) + ".bmp"), t.w, t.h,
            [&](cairo_t* cr) { fader_slot(cr, 0, 0, t.w, t.h, t.horizontal, kSkins[0].plate, seed++); });
  // The looks write the same mask file in turn and the last one stays. That works because key
  // gives all of them the same outline.
  for (const KeySet& k : keys)
    for (auto [look, suffix] : {std::pair{Look::on, "_on"}, {Look::off, "_off"}, {Look::pressed, "_pressed"}})
      sprite(d / (std::string(k.name) + suffix + ".bmp"), d / (std::string(k.name) + "_mask.bmp"), k.w, k.h,
             [&](cairo_t* cr) { key(cr, k.w, k.h, k.light, look); });
}

const Rgb kBlueLight{0.35, 0.75, 1.0}, kAmberLight{1.0, 0.75, 0.2}, kRedLight{1.0, 0.22, 0.15},
    kYellowLight{1.0, 0.85, 0.15};

// The two meter strips (54 and 65 segments, `width` wide, each segment
// `segment` wide) and the peak segment, peak_<segment>x1.
void meter_pictures(const fs::path& d, int width, int segment) {
  // Two rows per segment and one on top: 109 rows for 54 segments and 131 for 65, the meter
  // heights used on the faces. The width has to be 2 * segment + 3 to fit both columns, as in 15
  // for 6 and 17 for 7.
  for (int count : {54, 65})
    picture(d / ("meter_" + std::to_string(count) + ".bmp"), width, count * 2 + 1,
            [&](cairo_t* cr) { meter_strip(cr, count, segment, 1, 1); });
  picture(d / ("peak_" + std::to_string(segment) + "x1.bmp"), segment, 1, [](cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 0.95, 0.9);
    cairo_paint(cr);
  });
}

// Writes the shared parts into one directory, each by its own call. A part drawn in several states
// names the same mask each time, so all its states must cover the same pixels.
void common_parts(const fs::path& d) {
  caps_tracks_keys(d, {{12, 26, false}, {6, 26, false}, {16, 8, true}},
                   {{12, 120, false}, {12, 140, false}, {6, 120, false}, {38, 8, true}},
                   {{"key_22x12", 22, 12, kBlueLight}, {"key_19x12", 19, 12, kAmberLight},
                    {"mute_17x8", 17, 8, kRedLight}, {"solo_17x8", 17, 8, kYellowLight}});
  // The 10 x 10 LED of style-0 buttons and source switches.
  Rgb green{0.2, 1.0, 0.3}, red{1.0, 0.15, 0.1}, amber{1.0, 0.62, 0.1};
  // A radius of 4.6 round (5, 5) keeps the disc just inside the 10 x 10 bitmap. On and off differ
  // in colour only, and the pressed state is a lit lens in amber.
  sprite(d / "led10_on.bmp", d / "led10_mask.bmp", 10, 10, [&](cairo_t* cr) { led(cr, 5, 5, 4.6, green, true); });
  sprite(d / "led10_off.bmp", d / "led10_mask.bmp", 10, 10, [&](cairo_t* cr) { led(cr, 5, 5, 4.6, green, false); });
  sprite(d / "led10_pressed.bmp", d / "led10_mask.bmp", 10, 10, [&](cairo_t* cr) { led(cr, 5, 5, 4.6, amber, true); });
  // Lamps: clip, phantom power, lock.
  sprite(d / "clip_on.bmp", d / "clip_mask.bmp", 6, 4, [&](cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, 6, 4);
    cairo_set_source_rgb(cr, 1.0, 0.25, 0.15);
    cairo_fill(cr);
    cairo_rectangle(cr, 1, 1, 4, 1);
    cairo_set_source_rgb(cr, 1.0, 0.8, 0.7);
    cairo_fill(cr);
  });
  sprite(d / "clip_off.bmp", d / "clip_mask.bmp", 6, 4, [&](cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, 6, 4);
    cairo_set_source_rgb(cr, 0.25, 0.05, 0.04);
    cairo_fill(cr);
  });
  sprite(d / "lamp_red_on.bmp", d / "lamp_mask.bmp", 10, 10, [&](cairo_t* cr) { led(cr, 5, 5, 4.6, red, true); });
  sprite(d / "lamp_green_on.bmp", d / "lamp_mask.bmp", 10, 10, [&](cairo_t* cr) { led(cr, 5, 5, 4.6, green, true); });
  // One dark picture stands for both lamps above when they are off, and it keeps the red tint.
  sprite(d / "lamp_off.bmp", d / "lamp_mask.bmp", 10, 10, [&](cairo_t* cr) { led(cr, 5, 5, 4.6, red, false); });
  // Meter strips and the peak segment.
  meter_pictures(d, 15, 6);
  // The VU scale, and the needle for the stretched drawing.
  picture(d / "vu_118x76.bmp", 118, 76, [](cairo_t* cr) { vu_scale(cr, 118, 76, 58, 74, 58, 0.88357294); });
  // The needle lies on the diagonal of its square. A width of 1.2 covers about 98% of a pixel on
  // the diagonal and about 36% of its neighbours, so the half coverage cut in sprite leaves a
  // clean line one pixel thick.
  sprite(d / "needle.bmp", d / "needle_mask.bmp", 29, 29, [](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, 0.5, 0.5);
    cairo_line_to(cr, 28.5, 28.5);
    cairo_stroke(cr);
  });
  // Knob pointer balls: a bright dot (2 x 2 and 4 x 4 are drawn from it).
  sprite(d / "ball.bmp", d / "ball_mask.bmp", 4, 4, [](cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, 4, 4);
    cairo_set_source_rgb(cr, 1.0, 0.62, 0.2);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 0, 2, 2);
    cairo_set_source_rgb(cr, 1.0, 0.92, 0.75);
    cairo_fill(cr);
  });
}

// The same kinds of parts in the larger sizes of this panel. The cap and track names carry the
// size, while names such as lamp_off and meter_54 also occur among the common parts, so the two
// sets need separate directories.
void vir_parts(const fs::path& d) {
  caps_tracks_keys(d, {{14, 28, false}, {20, 10, true}}, {{14, 120, false}, {14, 143, false}, {54, 10, true}},
                   {{"key_30x16", 30, 16, kBlueLight}, {"key_24x16", 24, 16, kAmberLight},
                    {"mute_24x10", 24, 10, kRedLight}, {"solo_24x10", 24, 10, kYellowLight}});
  Rgb green{0.2, 1.0, 0.3}, red{1.0, 0.15, 0.1};
  sprite(d / "led11_on.bmp", d / "led11_mask.bmp", 11, 12, [&](cairo_t* cr) { led(cr, 5.5, 6, 5.0, green, true); });
  sprite(d / "led11_off.bmp", d / "led11_mask.bmp", 11, 12, [&](cairo_t* cr) { led(cr, 5.5, 6, 5.0, green, false); });
  // A disc of radius 2.9 in a 9 x 6 bitmap: it nearly fills the height, and the columns at both
  // sides stay transparent.
  sprite(d / "lamp_on.bmp", d / "lamp_mask.bmp", 9, 6, [&](cairo_t* cr) { led(cr, 4.5, 3, 2.9, red, true); });
  sprite(d / "lamp_off.bmp", d / "lamp_mask.bmp", 9, 6, [&](cairo_t* cr) { led(cr, 4.5, 3, 2.9, red, false); });
  meter_pictures(d, 17, 7);
}

void faces(const fs::path& out) {
  struct Panel {
    const char* dir;
    Face face;
  };
  // The directory name and the layout belong together; nova and quensola come from the same
  // builder with its switch set differently.
  const Panel panels[] = {{"nova", nova_face(false)}, {"quensola", nova_face(true)}, {"vir", vir_face()}};
  // Raised once per face, so the twelve faces take the seeds 1 to 12, panel by panel and skin by
  // skin. A new panel or skin shifts the grain of those after it.
  unsigned seed = 1;
  for (const Panel& p : panels)
    for (const Skin& s : kSkins)
      picture(out / p.dir / (std::string("face_") + s.name + ".bmp"), p.face.width, p.face.height,
              [&](cairo_t* cr) { draw_face(cr, p.face, s, seed++); });
  Face demo = demo_face();
  picture(out / "demo" / "face.bmp", demo.width, demo.height, [&](cairo_t* cr) { draw_face(cr, demo, kSkins[0], 99); });
  // The QuenSola routing dialog's background: outputs 1-10 (odd above, even
  // below), the recording pairs and the monitor bus.
  picture(out / "quensola" / "routing.bmp", 584, 360, [](cairo_t* cr) {
    brushed_plate(cr, 0, 0, 584, 360, kSkins[0].plate, 78);
    engraved_text(cr, 292, 22, "OUTPUT ROUTING", 10);
    // Five columns 96 apart. Column c carries outputs 2c + 1 and 2c + 2, so column 0 reads 1 above
    // 2; the last one, outputs 9 and 10, is named as S/PDIF.
    for (int c = 0; c < 5; ++c) {
      std::string odd = c == 4 ? "9  S/PDIF L" : std::to_string(2 * c + 1);
      std::string even = c == 4 ? "10  S/PDIF R" : std::to_string(2 * c + 2);
      engraved_text(cr, 55 + 96 * c, 56, odd, 7);
      engraved_text(cr, 55 + 96 * c, 106, even, 7);
    }
    engraved_text(cr, 250, 196, "RECORDING ROUTING", 10);
    for (int c = 0; c < 5; ++c)
      engraved_text(cr, 55 + 96 * c, 216, std::to_string(2 * c + 1) + "/" + std::to_string(2 * c + 2), 7);
    // The sixth column of the same grid: 55 + 96 * 5 = 535.
    engraved_text(cr, 535, 216, "MONITOR", 7);
  });
  // The Vir panel's PATCH BAY matrices: sources on the left, the three
  // auxiliary outputs on the right, on the light grey the connections are
  // erased with; one with analog inputs 3-4, one with the S/PDIF input.
  for (bool spdif : {false, true})
    picture(out / "vir" / (spdif ? "patch_spdif.bmp" : "patch_analog.bmp"), 358, 285, [&](cairo_t* cr) {
      // Both variants use the same seed, so the two bitmaps differ only in the legend of the
      // second source.
      brushed_plate(cr, 0, 0, 358, 285, kSkins[0].plate, 91);
      cairo_rectangle(cr, 131, 15, 99, 246);
      // The exact grey 0xC0 in all channels. The field is filled flat and without grain, because
      // erasing with a single colour would otherwise leave visible traces.
      cairo_set_source_rgb(cr, 0xC0 / 255.0, 0xC0 / 255.0, 0xC0 / 255.0);
      cairo_fill(cr);
      const int tops[8] = {23, 42, 90, 109, 126, 178, 225, 245};
      const char* sources[8] = {"INPUT 1/2", spdif ? "S/PDIF IN" : "INPUT 3/4", "PLAY 1/2", "PLAY 3/4",
                                "PLAY 5/6",  "MIX 1",                         "MIX 2",    "MIX 3"};
      // Left aligned text, the baseline 7 below the row's top. tops and sources are matched by
      // index, so a row must be added to both.
      for (int s = 0; s < 8; ++s) engraved_text(cr, 78, tops[s] + 7, sources[s], 7, false);
      const int middles[3] = {49, 141, 213};
      const char* outputs[3] = {"AUX 1/2", "AUX 3/4", "AUX 5/6"};
      for (int d = 0; d < 3; ++d) engraved_text(cr, 236, middles[d] + 3, outputs[d], 7, false);
      engraved_text(cr, 180, 276, "PATCH BAY", 9);
    });
  // The Routing dialog's background of the Nova panel.
  picture(out / "nova" / "routing.bmp", 540, 220, [](cairo_t* cr) {
    brushed_plate(cr, 0, 0, 540, 220, kSkins[0].plate, 77);
    engraved_text(cr, 270, 18, "OUTPUT ROUTING", 10);
  });
}

}  // namespace

// Returns 2 for a wrong argument count, 1 when drawing or writing throws, and 0 otherwise. The
// first failure ends the run, and bitmaps written before it stay on disk.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: panel_art OUT_DIR\n");
    return 2;
  }
  try {
    fs::path out = argv[1];
    common_parts(out / "common");
    vir_parts(out / "vir");
    faces(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "panel_art: %s\n", e.what());
    return 1;
  }
  return 0;
}
