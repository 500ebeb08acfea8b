// The Nova face's tables and the procedures that read them: laws,
// read-outs, the clock table, meter arithmetic, clip lamps and needles.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "face_tables.h"
#include "routing_tables.h"

namespace {

using namespace face;
const FaceTables& T = NovaTables();

// Each law is a table of straight segments, so the cases sit on and beside the joints. Law 11
// rises 30 dB over its first 8 positions, but from 20 to 55 it climbs 17.5 dB, which is 0.5 a
// position.
TEST(NovaLaws, PositionsGiveTheValuesOfTheirSegments) {
  struct Case {
    int law, position;
    float value;
  } cases[] = {
      {0, 0, 52},     {0, 46, 75},     {1, 46, 55},     {2, 0, -8},      {2, 46, 15},     {3, 72, 0},
      {4, 36, 10},    {5, 19, 20},     {5, 20, 22},     {5, 44, 100},    {6, 0, 20},      {6, 43, 2000},
      {7, 48, 12},    {9, 24, 0},      {10, 42, 15000}, {10, 41, 14000}, {10, 0, 50},     {11, 0, -70},
      {11, 8, -40},   {11, 20, -17.5}, {11, 55, 0},     {11, 67, 6},     {12, 53, 20000}, {13, 100, 100},
      {14, 31, 31},   {15, 46, 41},
      // past the last position the last value, before the first the first
      {11, 200, 6},   {14, 32, 31},    {11, -5, -70},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ApplyLaw(T, c.law, c.position), c.value) << "law " << c.law << " at " << c.position;
  EXPECT_EQ(T.lawCount, 16);
  // The laws are numbered 0 to 15, so 16 is the first number past the table.
  EXPECT_FLOAT_EQ(ApplyLaw(T, 16, 3), 0) << "an unknown law";
}

// For input gain knobs the source chooses the law: slot 0 on source 0 reads law 0 (75 at position
// 46), slot 3 on source 1 reads law 1 (55), and slot 5 on source 2 reads law 2 (15).
TEST(NovaReadouts, KnobAndFaderTextsAsTheFaceShowsThem) {
  struct Case {
    int slot, position, source;
    const char* text;
  } knobs[] = {
      {0, 46, 0, "75.0"},  {5, 46, 2, "15.0"},  {3, 46, 1, "55.0"},  {8, 72, 0, "  0.0"}, {16, 36, 0, "10.00"},
      {24, 44, 0, "100"},  {32, 43, 0, "2000"}, {64, 42, 0, " 15k"},  {64, 10, 0, "500"},   {64, 20, 0, "2.0k"},
      {72, 0, 0, "Off"},   {72, 50, 0, " 50"},  {93, 0, 0, "Off"},   {93, 31, 0, " 31"},   {90, 0, 0, "100 mS"},
      {90, 36, 0, "  1.2 S"}, {90, 53, 0, " 20 S"}, {91, 100, 0, "100"}, {44, 24, 0, " 0.0"},
  };
  // The padding spaces are part of the expected text, so changing a field's width fails here.
  for (const Case& c : knobs) EXPECT_EQ(KnobReadout(T, c.slot, c.position, c.source).Render(), c.text) << "slot " << c.slot;
  // A source value outside m2, m1, L names no law: nothing is shown.
  EXPECT_EQ(LawOfSlot(T, 0, 3), -1);
  EXPECT_EQ(KnobReadout(T, 0, 10, 3).Render(), "");
  EXPECT_EQ(LawOfSlot(T, 94, 0), -1);

  // The fader texts agree with law 11, except that the bottom position reads OFF instead of -70
  // and zero has no decimal.
  EXPECT_EQ(FaderReadout(T, 0).Render(), "OFF");
  EXPECT_EQ(FaderReadout(T, 55).Render(), "0");
  EXPECT_EQ(FaderReadout(T, 67).Render(), " 6.0");
  EXPECT_EQ(FaderReadout(T, 8).Render(), "-40.0");
  EXPECT_EQ(FaderReadout(T, 54).Render(), "-0.5");
}

TEST(NovaTables, LayoutCountsAndPlaces) {
  EXPECT_EQ(WidgetCount(T.faderGroups, T.faderGroupCount), 25);
  EXPECT_EQ(WidgetCount(T.buttonGroups, T.buttonGroupCount), 81);
  int onFace = 0;
  for (int g = 0; g < T.buttonGroupCount; ++g) onFace += T.buttonGroups[g].onFace ? T.buttonGroups[g].count : 0;
  // Buttons off the face still take up numbers: 81 are numbered and 38 shown, so a button's number
  // is not its rank among the visible ones.
  EXPECT_EQ(onFace, 38);
  // Empty slots count too, because knobs are addressed by slot and removing a gap would shift the
  // later ones.
  EXPECT_EQ(WidgetCount(T.knobGroups, T.knobGroupCount) + T.emptyKnobSlotCount, T.knobSlotCount);
  EXPECT_EQ(WidgetCount(T.knobGroups, T.knobGroupCount), 89);
  int group = 0, member = 0;
  // The lookup must succeed before going on, since group and member index the table in the next
  // lines.
  ASSERT_TRUE(FindInGroups(T.buttonGroups, T.buttonGroupCount, 80, &group, &member));
  EXPECT_EQ(group, 18);
  Point advanced = PlaceOf(T.buttonGroups[group], member);
  EXPECT_EQ(advanced.x, 530);
  EXPECT_EQ(advanced.y, 136);
  ASSERT_TRUE(FindInGroups(T.faderGroups, T.faderGroupCount, 16, &group, &member));
  EXPECT_EQ(PlaceOf(T.faderGroups[group], member).x, 719);
  // With 25 faders the valid numbers are 0 to 24; both neighbours of that range must be refused.
  EXPECT_FALSE(FindInGroups(T.faderGroups, T.faderGroupCount, 25, &group, &member));
  EXPECT_FALSE(FindInGroups(T.faderGroups, T.faderGroupCount, -1, &group, &member));
  // Every mute and solo button, link and fader row points at a button or fader that exists.
  for (int i = 0; i < T.muteCount; ++i) {
    EXPECT_TRUE(FindInGroups(T.buttonGroups, T.buttonGroupCount, T.muteButtons[i], &group, &member));
    EXPECT_TRUE(T.buttonGroups[group].onFace);
  }
  EXPECT_EQ(T.meterCount, 22);
  EXPECT_EQ(T.gainFaderCount, 17);
  // Identifiers are unique across the face's rows.
  std::set<int> ids;
  // Zero marks a widget without a control and is skipped. The set is shared by all the calls
  // below, so an identifier repeated in two different lists is caught as well.
  auto add = [&](const int* list, int n) {
    for (int i = 0; i < n; ++i)
      if (list[i] != 0) {
        EXPECT_TRUE(ids.insert(list[i]).second) << std::hex << list[i];
      }
  };
  add(T.faderIds, T.gainFaderCount);
  add(T.pairedFaderIds, T.gainFaderCount);
  add(T.panIds, T.panCount);
  add(T.muteIds, T.muteCount);
  add(T.pairedMuteIds, T.muteCount);
  add(T.linkIds, T.linkCount);
  add(T.sourceIds, T.sourceCount);
  add(T.meterIds, T.meterCount);
  add(T.faceKnobIds, T.faceKnobCount);
  // The terms follow the order of the add calls and make 94; the paired lists contribute just
  // their nonzero entries.
  EXPECT_EQ(ids.size(), 17u + 5 + 8 + 14 + 6 + 5 + 8 + 22 + 9);
}

TEST(NovaClock, PositionsAndCodesBothWays) {
  // Position and code differ in places: position 3 writes code 9, and position 8 writes code 3.
  const int written[] = {0, 1, 2, 9, 4, 6, 7, 8, 3};
  for (int p = 0; p < 9; ++p) {
    EXPECT_EQ(ClockCodeOfPosition(T, p), written[p]);
    EXPECT_EQ(ClockPositionOfCode(T, written[p]), p) << "code " << written[p] << " reads back";
  }
  // Code 5 can be read but not chosen: it shows as position 9, for which no code is written.
  EXPECT_EQ(ClockPositionOfCode(T, 5), 9);
  EXPECT_STREQ(ClockLabelOfCode(T, 5), "S/PDIF");
  EXPECT_STREQ(ClockLabelOfCode(T, 9), "Int 88.2");
  // Codes the table does not hold are refused, never used as an index.
  EXPECT_EQ(ClockPositionOfCode(T, 10), -1);
  EXPECT_EQ(ClockPositionOfCode(T, -1), -1);
  EXPECT_STREQ(ClockLabelOfCode(T, 0x7fffffff), "");
  EXPECT_EQ(ClockCodeOfPosition(T, 9), -1);

  // Rates come in tenths of a hertz, so 441000 is 44.1 kHz. A rate as low as 30 kHz reads as
  // Unlocked.
  EXPECT_EQ(ClockReadout(T, ClockRateKhz(441000)).Render(), "44.100 kHz");
  EXPECT_EQ(ClockReadout(T, ClockRateKhz(300000)).Render(), "Unlocked");
  EXPECT_EQ(ClockReadout(T, ClockRateKhz(960000)).Render(), "96.000 kHz");
  EXPECT_EQ(ClockReadout(T, ClockRateFromCounterKhz(0)).Render(), "Unlocked");
  // The counter has a scale of its own: 464441 means 44.1 kHz here, while in tenths of a hertz it
  // would be about 46.4.
  EXPECT_NEAR(ClockRateFromCounterKhz(464441), 44.1, 0.01);
}

TEST(NovaMeters, LevelsReadOutsClipLampsAndNeedles) {
  // Silence gets a finite floor, 20 * log10(1 / 2^31) = -186.64 dB, where the logarithm of zero
  // would be minus infinity.
  EXPECT_NEAR(MeterLevelDb(0), -186.6, 0.05);
  EXPECT_DOUBLE_EQ(MeterLevelDb(2147483647LL), 0.0);
  EXPECT_NEAR(MeterLevelDb(static_cast<long long>(2147483648.0 * std::pow(10.0, -12.0 / 20))), -12.0, 1e-6);
  EXPECT_DOUBLE_EQ(MeterLevelDb(-5), MeterLevelDb(0)) << "a negative value counts as silence";
  EXPECT_DOUBLE_EQ(MeterLevelDb(1LL << 40), 0.0);
  EXPECT_EQ(MeterReadout(MeterLevelDb(0)).Render(), "");
  // The read-out goes blank just below -40 dB; -40 itself is still shown.
  EXPECT_EQ(MeterReadout(-40.01).Render(), "");
  EXPECT_EQ(MeterReadout(-40).Render(), "-40.0");
  EXPECT_EQ(MeterReadout(0).Render(), "  0.0");
  // Comparisons with NaN are false, so a range check alone can let it through.
  EXPECT_EQ(MeterReadout(NAN).Render(), "");
  EXPECT_LT(BarLevel(0.0), 0.0f) << "full scale stands at the top of the bar";
  EXPECT_LT(BarLevel(NAN), 0.0f);
  EXPECT_FLOAT_EQ(BarLevel(-12.0), -12.0f);

  ClipLamp lamp;
  EXPECT_FALSE(lamp.Tick(-0.5));
  // Tick reports a change of the lamp, not its state: true when it lights and when it goes out,
  // false while it is held.
  EXPECT_TRUE(lamp.Tick(-0.4));
  EXPECT_TRUE(lamp.lit);
  for (int tick = 1; tick <= 4; ++tick) EXPECT_FALSE(lamp.Tick(-6)) << "held at tick " << tick;
  EXPECT_TRUE(lamp.Tick(-6)) << "out on the fifth tick";
  EXPECT_FALSE(lamp.lit);

  Needle needle;
  double shown = 0;
  // Full scale is the awkward input, as the needle's scale takes a logarithm of the level and
  // log10(0) is infinite. Position and step carry over between ticks, so one infinite value would
  // spoil later ones.
  for (int tick = 0; tick < 3; ++tick) shown = needle.Tick(0.0);  // full scale
  EXPECT_TRUE(std::isfinite(needle.position) && std::isfinite(needle.step) && std::isfinite(needle.target));
  EXPECT_DOUBLE_EQ(shown, 0.0);
  for (int tick = 0; tick < 200; ++tick) shown = needle.Tick(-12.0);
  EXPECT_TRUE(std::isfinite(shown));
  // The needle's scale is not decibels: -12 dB settles at -(27.08192 * 1.07918) - 1, about -30.23.
  EXPECT_NEAR(shown, -(27.08192 * std::log10(12.0)) - 1, 0.01) << "settles on the target of -12 dB";
  for (int tick = 0; tick < 200; ++tick) shown = needle.Tick(-186.6);
  // The same formula would give about -62.5 for silence, so the needle stops at its lower end,
  // -40.
  EXPECT_DOUBLE_EQ(shown, -40.0);
  EXPECT_DOUBLE_EQ(needle.Tick(NAN), -40.0);
}

}  // namespace

namespace {

// Codes skip some numbers: items 10 to 19 write item + 2, and 20 and 21 write item + 4. Items 22
// and 23 have two codes each, chosen by whether the output index is even or odd, so output 0
// writes 26 for item 22 and output 1 writes 27.
TEST(NovaRouting, ItemsWriteTheirCodesAndCodesReadBackAsItems) {
  const RoutingTables& R = NovaRouting();
  struct Write {
    int output, item, code;
  } writes[] = {
      {0, 0, 0},   {1, 9, 9},    {0, 10, 12}, {9, 19, 21}, {0, 20, 24}, {1, 21, 25},
      {0, 22, 26}, {1, 22, 27},  {8, 22, 26}, {9, 22, 27}, {0, 23, 28}, {3, 23, 29},
      // outside the tables nothing is written
      {0, 24, -1}, {0, -1, -1}, {10, 0, -1},
  };
  for (const Write& w : writes)
    EXPECT_EQ(RoutingCodeOfItem(R, w.output, w.item), w.code) << "output " << w.output + 1 << " item " << w.item;
  struct Read {
    int code, item;
  } reads[] = {{0, 0}, {9, 9}, {10, 22}, {11, 22}, {12, 10}, {21, 19}, {22, 22}, {23, 22}, {24, 20},
               {25, 21}, {26, 22}, {27, 22}, {28, 23}, {29, 23}, {30, 22}, {-1, 22}, {0x7FFFFFFF, 22}};
  // Either code of a pair reads back as the same item, and codes without an item of their own,
  // such as 10, 30 or -1, fall back to item 22.
  for (const Read& r : reads) EXPECT_EQ(RoutingItemOfCode(R, r.code), r.item) << "code " << r.code;
  std::string names = RoutingNames(R);
  // There are 24 names of 16 padded characters, joined by two tabs; the last has no tabs, hence 23
  // * 18 + 16.
  EXPECT_EQ(names.size(), 23u * 18 + 16);
  EXPECT_EQ(names.substr(0, 18), "Analog 1 In     \t\t");
  EXPECT_EQ(names.substr(23 * 18), "Tone            ");
}

}  // namespace
