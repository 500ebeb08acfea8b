// The skin widgets: their laws and hit tests against values worked out by
// hand, and the pixels their drawing touches on a memory DC.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "machine.h"
#include "skin_widgets.h"
#include "panel_machine.h"

namespace {

// Angles are in radians, zero straight up and positive clockwise, as the knob cases below show.
// Sweeping this far to each side leaves a 60-degree gap at the bottom that no value maps to.
constexpr float kSweep = 2.6179938f;  // 150 degrees each way

// The statics in panel_machine() create the machine and set its root on the first call alone, so
// calling this before each test costs nothing and keeps one machine for the whole program.
void use_machine() { panel_machine(); }

// A 32-bit bitmap filled by a function of (x, y) (0x00RRGGBB).
struct Picture {
  CBitmap bitmap;
  int width, height;
  Picture(int w, int h, const std::function<uint32_t(int, int)>& f) : width(w), height(h) {
    // Rows are packed without padding, which suits CreateBitmap because a 32-bit row is already
    // aligned. CreateBitmap copies the bits, so the vector may go when the constructor ends.
    std::vector<uint32_t> bits(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bits[static_cast<size_t>(y) * w + x] = f(x, y);
    bitmap.Attach(CreateBitmap(w, h, 1, 32, bits.data()));
  }
};

// A memory DC over a picture, read back pixel by pixel.
struct Canvas {
  // The order matters: the picture is built before the DC that selects it, and destroyed after it.
  Picture picture;
  CDC dc;
  CBitmap* old;
  Canvas(int w, int h, uint32_t fill) : picture(w, h, [fill](int, int) { return fill; }) {
    dc.CreateCompatibleDC(nullptr);
    old = dc.SelectObject(&picture.bitmap);
  }
  // A bitmap cannot be deleted while a DC holds it, so the old one goes back in before the members
  // are destroyed.
  ~Canvas() { dc.SelectObject(old); }
  uint32_t at(int x, int y) {
    COLORREF c = dc.GetPixel(x, y);
    // A COLORREF keeps red in its low byte, while Picture keeps blue there. Swapping makes the two
    // comparable: a pixel filled with 0xFF2010 comes from GetPixel as 0x1020FF and leaves here as
    // 0xFF2010 again.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  // The points whose pixel differs from `fill`.
  std::vector<CPoint> changed(uint32_t fill) {
    // The scan runs row by row from the top, so the first point lies in the topmost changed row
    // and the last in the lowest; the level meter test relies on this. A pixel redrawn in the fill
    // colour does not count, so the fill must differ from whatever is to be detected.
    std::vector<CPoint> out;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        if (at(x, y) != fill) out.push_back(CPoint(x, y));
    return out;
  }
};

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override { use_machine(); }
};

// ---- knob ----

KnobStyle nova_knob_style() {  // style 0 of the Nova face: 0 to 46 in 18 x 17, centre (8, 8)
  return KnobStyle{18, 17, 8, 8, 0.0f, 5.0f, 1.3f, 0.0f, 46.0f, -kSweep, kSweep, 0};
}

TEST_F(Widgets, KnobAnglesDeadZoneAndBall) {
  KnobStyle style = nova_knob_style();
  CKnob knob;
  knob.Init(&style, 100, 100);
  EXPECT_EQ(knob.GetValue(), 0.0f);
  EXPECT_EQ(knob.GetBall(), CPoint(108, 108)) << "the ball starts on the centre";
  knob.SetValue(20);
  // Radians for one unit of value, about 0.1138. The value is the angle measured from the minimum
  // end: straight up gives 2.618 / 0.1138 = 23, and right gives (1.571 + 2.618) / 0.1138 = 36.8.
  const float k = 2 * kSweep / 46;
  struct Case {
    int dx, dy;
    float angle;  // NAN: the current value comes back
    const char* where;
  };
  const Case cases[] = {
      {3, 0, NAN, "3 pixels right: dead zone"},
      {0, -3, NAN, "3 pixels up: dead zone"},
      {2, 2, NAN, "2.8 pixels away: dead zone"},
      {4, 0, 1.5707964f, "right"},
      {0, -10, 0.0f, "straight up"},
      {-10, 0, -1.5707964f, "left"},
      {0, 10, -3.1415927f, "straight below"},
      {10, 10, 2.3561945f, "below right"},
      {-10, 10, -2.3561945f, "below left"},
      {10, -10, 0.7853982f, "above right"},
  };
  for (const Case& c : cases) {
    float got = knob.ValueFromPoint(108 + c.dx, 108 + c.dy);
    // Straight below expects (-3.1416 + 2.6180) / 0.1138 = -4.6: ValueFromPoint returns values
    // outside the range unclamped, and SetValue does the clamping. NAN needs isnan, since it
    // compares unequal even to itself.
    float want = std::isnan(c.angle) ? 20.0f : (c.angle + kSweep) / k;
    EXPECT_NEAR(got, want, 1e-3) << c.where;
  }
  // Straight below is -pi, past the minimum angle: SetValue makes it the minimum.
  knob.SetValue(knob.ValueFromPoint(108, 118));
  EXPECT_EQ(knob.GetValue(), 0.0f);
  knob.SetValue(99);
  EXPECT_EQ(knob.GetValue(), 46.0f) << "clamped to the maximum";

  // The ball on its circle: at the minimum, the middle and the maximum.
  Canvas canvas(200, 200, 0);
  struct Ball {
    float value;
    CPoint at;
  };
  // Value 23 is angle 0, so the ball sits 5 pixels above the centre. At the ends the sideways
  // reach is 5 * sin(150 degrees) = 2.5, and 105.5 and 110.5 are expected as 106 and 111, which is
  // why the two points are not symmetric about 108.
  for (const Ball& b : {Ball{0, CPoint(106, 111)}, Ball{23, CPoint(108, 103)}, Ball{46, CPoint(111, 111)}}) {
    knob.SetValue(b.value);
    knob.Draw(&canvas.dc, nullptr, nullptr, nullptr);
    EXPECT_EQ(knob.GetBall(), b.at) << b.value;
  }
}

TEST_F(Widgets, AFocusedKnobLeavesTheRasterOperationAsItFoundIt) {
  KnobStyle style = nova_knob_style();
  CKnob knob;
  knob.Init(&style, 10, 10);
  knob.m_focus = 1;
  // The face has the canvas's colour, so copying it back changes nothing visible and a differing
  // pixel at the outline comes from the focus mark.
  Picture face(60, 60, [](int, int) { return 0x404040u; });
  Canvas canvas(60, 60, 0x404040);
  knob.Draw(&canvas.dc, &face.bitmap, nullptr, nullptr);
  // Each channel is inverted: 0xFF - 0x40 = 0xBF.
  EXPECT_EQ(canvas.at(10, 10), 0xBFBFBFu) << "the focus mark inverts the outline";
  // R2_COPYPEN is the mode of a fresh DC. If the inverting mode stayed set, whatever pens and
  // brushes draw next on the same DC would be inverted too.
  EXPECT_EQ(canvas.dc.GetROP2(), R2_COPYPEN);
}

// ---- fader ----

TEST_F(Widgets, FaderRoundsTheMouseAndStopsAtItsEnds) {
  FaderStyle vertical{nullptr, nullptr, nullptr, 6, 107, 6, 13, 12, 120, 12, 26, 0, 67};  // Nova style 0
  FaderStyle pan{nullptr, nullptr, nullptr, 8, 4, 30, 4, 38, 8, 16, 8, 0, 127};           // Nova style 2
  CFader fader, slider;
  fader.Init(&vertical, 28, 224);
  slider.Init(&pan, 3, 362);
  EXPECT_EQ(fader.GetValue(), 0.0f);
  EXPECT_EQ(fader.GetCapY(), 107.0f);
  struct Case {
    CFader* f;
    int x, y;
    float value;
    const char* what;
  };
  // Points are in the parent's coordinates, hence the added origins. The vertical track spans 94
  // pixels for 67 units: at 60 the mouse is 47 pixels from the start, 47 * 67 / 94 = 33.5, giving
  // 34. The pan track spans 22 pixels for 127 units, so 11 pixels give 63.5 and then 64. The
  // coordinate across the track has no effect.
  const Case cases[] = {
      {&fader, 34, 224 + 107, 0, "the start point"},  {&fader, 34, 224 + 13, 67, "the end point"},
      {&fader, 34, 224 + 300, 0, "below the track"},  {&fader, 34, 100, 67, "above the track"},
      {&fader, 90, 224 + 61, 33, "32.79 rounds down"}, {&fader, 0, 224 + 60, 34, "33.5 rounds up"},
      {&slider, 3 + 8, 362, 0, "pan left end"},        {&slider, 3 + 30, 362, 127, "pan right end"},
      {&slider, 3 + 19, 300, 64, "pan middle, 63.5"},  {&slider, 500, 362, 127, "pan beyond its end"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.f->ValueFromPoint(c.x, c.y), c.value) << c.what;
    // Unlike the knob's, this ValueFromPoint is expected to store the value as well as return it;
    // no SetValue comes between the two checks.
    EXPECT_EQ(c.f->GetValue(), c.value) << c.what;
  }
  fader.SetValue(67);
  EXPECT_EQ(fader.GetCapX(), 6.0f);
  EXPECT_EQ(fader.GetCapY(), 13.0f);
  fader.SetValue(-5);
  EXPECT_EQ(fader.GetCapY(), 107.0f) << "clamped to the minimum";
}

// ---- LED switch ----

TEST_F(Widgets, LedSwitchBoundariesLieInTheGaps) {
  LedSwitchSet three{nullptr, nullptr, nullptr, nullptr, 3, 40, 12, 5, 10, 11};
  LedSwitchSet two{nullptr, nullptr, nullptr, nullptr, 2, 40, 12, 20, 10, 11};
  struct Case {
    const LedSwitchSet* set;
    int dx;
    int index, state;
  };
  // LEDs are 10 wide and the boundary is the middle of the gap. With a gap of 5 the first gap
  // covers 10 to 14 and splits at 12, the next covers 25 to 29 and splits at 27. With a gap of 20
  // the split is at 20. The state is one bit, 1 shifted left by the index.
  const Case cases[] = {
      {&three, 0, 0, 1},  {&three, 11, 0, 1}, {&three, 12, 1, 2}, {&three, 26, 1, 2}, {&three, 27, 2, 4},
      {&three, 39, 2, 4}, {&two, 19, 0, 1},   {&two, 20, 1, 2},   {&two, 39, 1, 2},
  };
  for (const Case& c : cases) {
    CLedSwitch sw;
    sw.Init(c.set, 3, 31);
    // Starting from the last LED means that a state of 1 or 2 can only come from HitTest storing
    // its hit.
    if (c.set == &three) sw.SetState(4);
    EXPECT_EQ(sw.HitTest(3 + c.dx), c.index) << c.set->count << " LEDs, " << c.dx << " in";
    EXPECT_EQ(sw.GetState(), c.state) << c.dx;
  }
  // Beyond the last boundary (outside the row) nothing changes.
  CLedSwitch sw;
  sw.Init(&three, 3, 31);
  sw.SetState(2);
  // A miss returns 0, the same number as a hit on the first LED, so the unchanged state is what
  // tells them apart.
  EXPECT_EQ(sw.HitTest(3 + 42), 0);
  EXPECT_EQ(sw.GetState(), 2);
  EXPECT_EQ(sw.GetRect(), CRect(3, 31, 43, 43));
}

// ---- level meter ----

Picture meter_strip() {
  // Lit column at x 1..6 and unlit column at x 9..14, each pixel naming its row.
  return Picture(15, 109, [](int x, int y) -> uint32_t {
    // The row number, at most 108, fits in the low byte, so a copied pixel tells both its column
    // and its source row. Pixels outside both columns are magenta and would expose a copy from a
    // wrong offset.
    if (x >= 1 && x <= 6) return 0x00F000u | static_cast<uint32_t>(y);
    if (x >= 9 && x <= 14) return 0x300000u | static_cast<uint32_t>(y);
    return 0xFF00FF;
  });
}

TEST_F(Widgets, LevelMeterLawAndFallsByThirds) {
  LevelMeterStyle style{54, 6, 1, 1, nullptr, nullptr, -53.0f, 0.0f, 40.0f};
  CLevelMeter m;
  m.Init(&style, 0, 0);
  EXPECT_EQ(m.GetPosition(), -53.0f);
  struct Step {
    float level;
    float position;
    int lit;
    const char* what;
  };
  // The positions fit 1 - 54 * log(-level) / log(40): -10 dB gives 1 - 33.7066 = -32.7066, and -40
  // dB gives -53, the rest position. The lit count fits 54 * (position + 53) / 53 to the nearest
  // whole, so -32.7066 gives 20.68 and 21 segments. Each step starts from the position the one
  // before left, so their order cannot change.
  const Step steps[] = {
      {-1.0f, 0.0f, 54, "-1 dB is position 1, held at the top"},
      {0.0f, 0.0f, 54, "0 dB is ignored"},
      {3.0f, 0.0f, 54, "a positive level too"},
      {-40.0f, -17.666666f, 36, "silence: two thirds of the way stay"},
      {-40.0f, -29.444445f, 24, "a third of what remains goes each tick"},
      {-40.0f, -37.296295f, 16, ""},
      {-10.0f, -32.706604f, 21, "a rise is at once"},
  };
  for (const Step& s : steps) {
    m.SetLevel(s.level);
    EXPECT_NEAR(m.GetPosition(), s.position, 1e-4) << s.what;
    EXPECT_EQ(m.SegmentsOf(m.GetPosition()), s.lit) << s.what;
  }
  // The ignored levels 0 and 3 must not reach the peak either, or it would read 3 here.
  EXPECT_EQ(m.GetPeak(), -1.0f) << "the highest level seen";
  m.SetLevel(NAN);
  EXPECT_NEAR(m.GetPosition(), -32.706604f, 1e-4) << "not a number is ignored";
  m.SetPeakHold(1);
  EXPECT_EQ(m.GetHeld(), m.GetPosition());
  EXPECT_EQ(m.GetPeak(), -10.0f) << "turning peak hold on resets the peak";
  m.SetLevel(-40.0f);
  EXPECT_NEAR(m.GetHeld(), -32.706604f, 1e-4) << "the held position stays up";
}

TEST_F(Widgets, LevelMeterDrawChangeCopiesOnlyTheChangedSegments) {
  // Picture holds a CBitmap and is not copied: the returned object is built directly in this
  // variable, so one owner holds the bitmap handle.
  Picture strip = meter_strip();
  Picture peak(6, 1, [](int, int) { return 0xFFFFFFu; });
  LevelMeterStyle style{54, 6, 1, 1, &strip.bitmap, &peak.bitmap, -53.0f, 0.0f, 40.0f};
  // Neither column nor the peak strip contains this colour, so a pixel that still has it was not
  // drawn on.
  constexpr uint32_t kSentinel = 0x123456;
  Canvas canvas(20, 120, kSentinel);
  CLevelMeter m;
  m.Init(&style, 4, 5);
  auto lit = [](int row) { return 0x00F000u | static_cast<uint32_t>(row); };
  auto unlit = [](int row) { return 0x300000u | static_cast<uint32_t>(row); };

  m.Draw(&canvas.dc);  // nothing lit: all 109 rows of the unlit column
  EXPECT_EQ(canvas.changed(kSentinel).size(), 6u * 109);
  EXPECT_EQ(canvas.at(4, 5), unlit(0));
  EXPECT_EQ(canvas.at(9, 5 + 108), unlit(108));

  // Rising to 21 segments copies rows 67..108 of the lit column, and nothing else.
  Canvas rise(20, 120, kSentinel);
  // The meter compares with the segments it drew last, whatever DC they went to. That is why each
  // step can use a fresh canvas and see just its own change.
  m.SetLevel(-10.0f);
  m.DrawChange(&rise.dc);
  std::vector<CPoint> touched = rise.changed(kSentinel);
  // A segment takes two rows, and n segments start at row 109 - 2n: 21 segments start at row 67
  // and cover 42 rows.
  ASSERT_EQ(touched.size(), 6u * 42);
  for (const CPoint& p : touched) {
    EXPECT_GE(p.y, 5 + 67);
    EXPECT_EQ(rise.at(p.x, p.y), lit(p.y - 5)) << p.x << "," << p.y;
  }
  // The same level again changes no segment: nothing is drawn.
  Canvas still(20, 120, kSentinel);
  m.SetLevel(-10.0f);
  m.DrawChange(&still.dc);
  EXPECT_TRUE(still.changed(kSentinel).empty());
  // Falling from 21 to 14 segments (a third of the way to silence) copies the unlit rows 67..80.
  Canvas fall(20, 120, kSentinel);
  m.SetLevel(-40.0f);
  // A third of the way from -32.7066 to -53 is -39.471, which gives 13.78 and so 14 segments,
  // starting at row 81.
  ASSERT_EQ(m.SegmentsOf(m.GetPosition()), 14);
  m.DrawChange(&fall.dc);
  touched = fall.changed(kSentinel);
  ASSERT_EQ(touched.size(), 6u * 14);
  for (const CPoint& p : touched) EXPECT_EQ(fall.at(p.x, p.y), unlit(p.y - 5)) << p.x << "," << p.y;
  EXPECT_EQ(touched.front().y, 5 + 67);
  EXPECT_EQ(touched.back().y, 5 + 80);

  // With peak hold the held segment stays when the bar falls from it.
  m.SetPeakHold(1);  // held at 14 segments (row 83)
  Canvas held(20, 120, kSentinel);
  m.SetLevel(-40.0f);
  m.DrawChange(&held.dc);
  touched = held.changed(kSentinel);
  ASSERT_FALSE(touched.empty());
  EXPECT_EQ(touched.front().y, 5 + 81 + 1) << "row 81 is the held segment";
}

// ---- needle meter ----

TEST_F(Widgets, NeedleBoxFollowsTheAngle) {
  Picture scale(118, 76, [](int, int) { return 0xE0E0D0u; });
  NeedleMeterStyle style{&scale.bitmap, nullptr, nullptr, 118, 76, 58, 74, 58.0f, 34.0f, -40.0f, 0.0f,
                         -0.88357294f, 0.88357294f};
  CNeedleMeter needle;
  needle.Init(&style, 454, 29);
  EXPECT_EQ(needle.GetBox(), CRect(14, 37, 14 + 18, 37 + 15)) << "at rest, without the rounding";
  // The canvas has the scale's colour, so wherever the scale is copied back over an old needle no
  // difference remains and changed() finds only ink.
  Canvas canvas(600, 120, 0xE0E0D0);
  struct Case {
    float level;
    CRect box;
  };
  // Boxes are relative to the meter's origin. At -20, half of the range, the needle is upright: it
  // runs from 58 to 34 pixels above the pivot at y 74, so from 16 to 40, and its box has no width.
  // Levels beyond either end give the end's box.
  const Case cases[] = {
      {-40.0f, CRect(14, 37, 14 + 19, 37 + 15)}, {-60.0f, CRect(14, 37, 14 + 19, 37 + 15)},
      {-20.0f, CRect(58, 16, 58, 16 + 24)},      {-30.0f, CRect(34, 22, 34 + 10, 22 + 22)},
      {0.0f, CRect(84, 37, 84 + 19, 37 + 15)},   {6.0f, CRect(84, 37, 84 + 19, 37 + 15)},
  };
  for (const Case& c : cases) {
    needle.SetLevel(c.level);
    needle.DrawNeedle(&canvas.dc);
    EXPECT_EQ(needle.GetBox(), c.box) << c.level;
  }
  // The needle is black and lies inside its box; the old one is gone.
  std::vector<CPoint> ink = canvas.changed(0xE0E0D0);
  ASSERT_FALSE(ink.empty());
  for (const CPoint& p : ink) {
    EXPECT_EQ(canvas.at(p.x, p.y), 0u);
    // PtInRect leaves out the right and bottom edges, so the rectangle is one pixel larger than
    // the box to admit a line ending on them.
    EXPECT_TRUE(CRect(454 + 84, 29 + 37, 454 + 84 + 20, 29 + 37 + 16).PtInRect(p)) << p.x << "," << p.y;
  }
}

// ---- list and step selectors ----

const char kSources[] =  // 24 names of 16-byte slots
    "Analog 1\0       Analog 2\0       Analog 3\0       Analog 4\0       Analog 5\0       Analog 6\0       "
    "Analog 7\0       Analog 8\0       S/PDIF L\0       S/PDIF R\0       PB 1\0           PB 2\0           "
    "PB 3\0           PB 4\0           PB 5\0           PB 6\0           PB 7\0           PB 8\0           "
    "PB 9\0           PB 10\0          Monitor L\0      Monitor R\0      Mute\0           Test tone\0      ";

TEST_F(Widgets, ListSelectorTopRowScrollBarAndHits) {
  // A face of 60 x 12 (arrows of 15 round a 30-wide name), a list of 76 high
  // showing 6 rows of 12, a 10-wide scroll bar with 10-high arrows.
  ListSelectorStyle style{60, 12, 30, 70, 76, 24, 6, {0, 0}, kSources, 16, 10, 10};
  CListSelector list;
  list.Init(&style, 100, 50, 90, 62);
  Canvas canvas(300, 200, 0xFFFFFF);
  struct Top {
    int selection, top;
  };
  // The selection is shown in the fourth row where it can be: the top is the selection less 3,
  // held between 0 and 18. Selection 20 gives 17, while 23 would give 20 and is held at 18.
  for (const Top& t : {Top{0, 0}, Top{2, 0}, Top{3, 0}, Top{4, 1}, Top{20, 17}, Top{21, 18}, Top{23, 18}}) {
    list.SetSelection(t.selection);
    list.DrawFace(&canvas.dc);
    EXPECT_EQ(list.GetTopIndex(), t.top) << "selection " << t.selection;
  }
  EXPECT_EQ(list.GetTopIndex(), 24 - 6) << "the last item puts the top at count - visible";
  list.SetOpen(TRUE);
  list.DrawList(&canvas.dc, &canvas.picture.bitmap);
  // The arrows leave a track of 56, and 6 of 24 rows visible make a thumb of 14. At the last top
  // row the thumb has moved the full 42 and touches the lower arrow.
  EXPECT_EQ(list.GetThumbHeight(), (76 - 20) * 6 / 24);
  EXPECT_EQ(list.GetThumbOffset(), (56 - 14) * 18 / 18);

  // Parts of the face, rows of the list (the bottom strip is the last row), and the scroll bar.
  for (auto [x, part] : {std::pair{0, 0}, {14, 0}, {15, 1}, {44, 1}, {45, 2}, {59, 2}})
    EXPECT_EQ(list.HitPart(x), part) << x;
  // The row is the top index plus y / 12. At y 75 that is 18 + 6 = 24, past the end, so it is held
  // at 23.
  for (auto [y, item] : {std::pair{0, 18}, {11, 18}, {12, 19}, {71, 23}, {75, 23}}) EXPECT_EQ(list.ItemFromY(y), item) << y;
  const int sx = 90 + 70 - 1, sy = 62;
  struct Hit {
    int x, y, part;
  };
  // The thumb stands at the bottom here, so no track lies below it and no case covers that part.
  // The bar is 10 wide from sx, and its right and lower ends are exclusive.
  for (const Hit& h : {Hit{sx - 1, sy + 30, 0}, Hit{sx, sy, 1}, Hit{sx + 9, sy + 9, 1}, Hit{sx, sy + 10, 2},
                       Hit{sx, sy + 10 + 41, 2}, Hit{sx, sy + 10 + 42, 3}, Hit{sx, sy + 10 + 42 + 13, 3},
                       Hit{sx, sy + 66, 5}, Hit{sx, sy + 75, 5}, Hit{sx, sy + 76, 0}, Hit{sx + 10, sy + 30, 0}})
    EXPECT_EQ(list.HitScrollBar(h.x, h.y), h.part) << h.x - sx << "," << h.y - sy;
  // Dragging the thumb: the top row for a point, the current one outside the track.
  EXPECT_EQ(list.ScrollPosFromY(sy + 10), 24 * (10 - 5 - 10) / 56);
  // 24 * 25 / 56 is 10 in whole numbers. The point at the top of the track gives -120 / 56 = -2,
  // so the result can be negative, and it is SetTopIndex that brings it into range.
  EXPECT_EQ(list.ScrollPosFromY(sy + 40), 24 * (40 - 5 - 10) / 56);
  EXPECT_EQ(list.ScrollPosFromY(sy + 5), 18);
  EXPECT_EQ(list.ScrollPosFromY(sy + 71), 18);
  // Clamps.
  list.SetTopIndex(40);
  EXPECT_EQ(list.GetTopIndex(), 18);
  list.SetTopIndex(-3);
  EXPECT_EQ(list.GetTopIndex(), 0);
  list.SetSelection(99);
  EXPECT_EQ(list.GetSelection(), 23);
  list.SetHighlight(30);
  EXPECT_EQ(list.GetHighlight(), 23) << "a highlight outside the list is ignored";
  EXPECT_EQ(list.Name(8), CString("S/PDIF L"));
  // The rectangle covers the scroll bar too: 70 for the names, 10 for the bar and 2 more.
  EXPECT_EQ(list.GetListRect(), CRect(90, 62, 90 + 70 + 10 + 2, 62 + 76));
}

TEST_F(Widgets, StepSelectorRowsAndClamps) {
  const char names[] = "Int 32  Int 44.1Int 48  Int 88.2Int 96  WC      WC 96   WC 2x   S/PDIF  ";
  StepSelectorStyle style{50, 12, 44, 100, 9, names, 8, 20};
  CStepSelector sel;
  sel.Init(&style, 682, 135, 629, 113);
  // Rows are 100 / 9 = 11 high in whole numbers, which leaves one pixel over: y 99 would be row 9
  // and is held at 8.
  for (auto [y, item] : {std::pair{0, 0}, {10, 0}, {11, 1}, {98, 8}, {99, 8}, {500, 8}, {-4, 0}}) EXPECT_EQ(sel.ItemFromY(y), item) << y;
  // The 50-wide face less its 20-wide middle leaves 15 for each arrow.
  for (auto [x, part] : {std::pair{0, 0}, {14, 0}, {15, 1}, {34, 1}, {35, 2}}) EXPECT_EQ(sel.HitPart(x), part) << x;
  sel.SetSelection(9);
  EXPECT_EQ(sel.GetSelection(), 8) << "position 9 shows as the last item";
  EXPECT_EQ(sel.Name(8), CString("S/PDIF  "));
  EXPECT_EQ(sel.Name(1), CString("Int 44.1")) << "a name fills its slot without a terminator";
}

// ---- masked draws and read-outs, pixel by pixel ----

TEST_F(Widgets, AMaskedDrawChangesOnlyWhereTheMaskIsBlack) {
  // A 6 x 4 button whose mask is black on a 4 x 2 middle; the image is red there.
  auto inside = [](int x, int y) { return x >= 1 && x <= 4 && y >= 1 && y <= 2; };
  Picture mask(6, 4, [&](int x, int y) { return inside(x, y) ? 0u : 0xFFFFFFu; });
  // The images are black outside the middle, so a plain copy would blacken the canvas there
  // instead of keeping its grey.
  Picture on(6, 4, [&](int x, int y) { return inside(x, y) ? 0xFF2010u : 0u; });
  Picture off(6, 4, [&](int x, int y) { return inside(x, y) ? 0x102030u : 0u; });
  ButtonBitmaps set{&on.bitmap, &off.bitmap, &on.bitmap, &mask.bitmap, 6, 4};
  Canvas canvas(20, 10, 0x5A5A5A);
  CStateButton button;
  button.Init(&set, 7, 3);
  button.SetState(CStateButton::kOn);
  button.Draw(&canvas.dc);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(canvas.at(x, y), inside(x - 7, y - 3) ? 0xFF2010u : 0x5A5A5Au) << x << "," << y;
  button.SetState(CStateButton::kOff);
  EXPECT_EQ(button.GetPrevState(), CStateButton::kOn);
  button.Draw(&canvas.dc);
  EXPECT_EQ(canvas.at(8, 4), 0x102030u);
  // The second draw lands on the first one's red: the 4 x 2 middle changes and nothing round it
  // does.
  EXPECT_EQ(canvas.changed(0x5A5A5A).size(), 8u);
}

TEST_F(Widgets, AReadOutDrawsInItsBoxAndCutsItsText) {
  ReadoutStyle filled{RGB(0, 0, 0), RGB(0, 0xEA, 0xEA), {0, 0, 0, 0}, 1, 0, 20, 11};
  constexpr uint32_t kFace = 0x8090A0;
  Picture face(100, 40, [](int, int) { return kFace; });
  Canvas canvas(100, 40, kFace);
  CReadout r;
  r.Init(&filled, 30, 10);
  EXPECT_EQ(r.Text(), CString("  1.0"));
  r.SetFormat("%4.1f");
  r.SetValue(-17.5f);
  EXPECT_EQ(r.GetPrevValue(), 1.0f);
  r.Draw(&canvas.dc, &face.bitmap);
  bool text = false;
  for (const CPoint& p : canvas.changed(kFace)) {
    // The text may run up to 5 rows below the 11-high box, but never past its sides.
    EXPECT_TRUE(CRect(30, 10, 50, 10 + 11 + 5).PtInRect(p)) << "outside the box: " << p.x << "," << p.y;
    text = text || canvas.at(p.x, p.y) == 0x00EAEAu;
  }
  EXPECT_TRUE(text) << "the text is drawn in its colour";
  EXPECT_EQ(canvas.at(30, 10), 0u) << "the box, outlined with the DC's black pen";
  EXPECT_EQ(canvas.at(40, 20), 0u) << "and filled with the background colour";

  // Hidden with an erase pending, the box goes back to the face once.
  ReadoutStyle plain{RGB(0, 0, 0), RGB(0, 0, 0), {0, 0, 0, 0}, 0, 0, 20, 11};
  CReadout label;
  label.Init(&plain, 30, 10);
  label.SetVisible(FALSE);
  label.SetErasePending(TRUE);
  // The label shares the box just drawn above, so there are black pixels for the erase to replace
  // with the face; on an untouched canvas the check would pass without any erase.
  label.Draw(&canvas.dc, &face.bitmap);
  for (int y = 10; y < 21; ++y)
    for (int x = 30; x < 50; ++x) EXPECT_EQ(canvas.at(x, y), kFace) << x << "," << y;

  // Mode 2: the number and a suffix, cut to 19 characters.
  r.SetFormat("%8.3f");
  r.SetValue(44.1f);
  // The format gives 8 characters and this suffix 11, exactly the 19 allowed, so nothing is lost.
  // The longer suffix below would make 32.
  r.SetText(2, " kHz sample");
  EXPECT_EQ(r.Text(), CString("  44.100 kHz sample"));
  r.SetText(2, " kHz sampling rate, long");
  EXPECT_EQ(r.Text().GetLength(), 19);
  // Mode 1 shows the text alone, without the number.
  r.SetText(1, "OFF");
  EXPECT_EQ(r.Text(), CString("OFF"));
}

}  // namespace
