// The Vir face's tables: value laws at their ends and joints, read-out
// texts, the knob index holes and the navigation graph.
#include <gtest/gtest.h>

#include <queue>
#include <set>
#include <string>

#include "vir_tables.h"

namespace {

using namespace vir;

// The table pins the listed laws at chosen positions. Neighbouring pairs catch a change of step:
// law 6 goes from 20 at position 19 to 22 at 20, and law 7 from 50 at 15 to 55 at 16. Law 11 gives
// 15000 at 42 and still at 99, so a position past the end must hold the last value.
TEST(VirLaws, EndsAndJointsOfEveryLaw) {
  struct Case {
    int law, position;
    float value;
  } cases[] = {
      {0, 0, 52},     {0, 46, 75},    {1, 46, 55},    {2, 0, -14},    {2, 46, 9},     {3, 48, 12},
      {4, 0, -36},    {4, 72, 0},     {5, 36, 10},    {6, 19, 20},    {6, 20, 22},    {6, 44, 100},
      {7, 0, 20},     {7, 15, 50},    {7, 16, 55},    {7, 43, 2000},  {11, 0, 50},    {11, 42, 15000},
      {11, 99, 15000}, {12, 0, -70},  {12, 55, 0},    {12, 67, 6},    {13, 0, 100},   {13, 53, 20000},
      {14, 100, 100}, {15, 0, -12},   {15, 36, 6},    {16, 36, 18},   {8, 24, 0},     {10, 48, 12},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ApplyLaw(c.law, c.position), c.value) << c.law << " @" << c.position;
  // Each law's last step is the knob style's (or fader's) last position.
  for (int row = 1; row < 15; ++row) {
    int knob = kKnobRows[row].indices[0], steps = kKnobStyles[kKnobRows[row].row.style].steps;
    // The two checks together fix the last position: if steps were too small, ten positions more
    // would still change the value; if it were too large, the position before it would already
    // give the final value.
    EXPECT_FLOAT_EQ(ApplyLaw(DefaultKnobLaw(knob), steps), ApplyLaw(DefaultKnobLaw(knob), steps + 10)) << "row " << row;
    EXPECT_NE(ApplyLaw(DefaultKnobLaw(knob), steps), ApplyLaw(DefaultKnobLaw(knob), steps - 1)) << "row " << row;
  }
}

TEST(VirReadouts, FormatsByKnobIndex) {
  struct Case {
    int knob, law, position;
    const char* text;
  } cases[] = {
      {0, 2, 28, " 0.0"},    {4, 4, 0, "-36.0"},    {8, 5, 36, "10.00"},   {12, 6, 44, "100"},
      {16, 7, 43, "2000"},   {20, 8, 0, "-12.0"},   {32, 11, 42, " 15kHz"}, {32, 11, 0, " 50Hz"},
      {33, 11, 15, "1.0kHz"}, {36, 14, 0, "Off"},   {40, 14, 57, " 57"},   {46, 13, 37, "  1.4 S"},
      {46, 13, 40, "  2 S"}, {46, 13, 33, "900 mS"}, {47, 14, 100, "100"},  {51, 3, 48, "12.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(KnobReadout(c.knob, c.law, c.position).Render(), c.text) << "knob " << c.knob;
  // One state object serves all four calls, so a text must also come out right after the ones
  // shown before it.
  FaderReadoutState fader;
  EXPECT_EQ(fader.Show(0).Render(), "OFF");
  EXPECT_EQ(fader.Show(55).Render(), "0");
  EXPECT_EQ(fader.Show(67).Render(), " 6.0");
  EXPECT_EQ(fader.Show(54).Render(), "-0.5");
}

TEST(VirTables, KnobIndicesHolesAndReadouts) {
  std::set<int> seen, readouts;
  for (const KnobRow& r : kKnobRows)
    for (int k = 0; k < r.row.count; ++k) seen.insert(r.indices[k]);
  EXPECT_EQ(seen.size(), 48u);
  // A hole has to be missing on both sides: KnobExists must deny it and no row may list it.
  for (int hole : {41, 43, 45, 49, 50}) {
    EXPECT_FALSE(KnobExists(hole));
    EXPECT_EQ(seen.count(hole), 0u);
  }
  // Knobs may share a read-out, as 51 and 2 do, so distinct read-outs are counted here, not knobs.
  for (int knob : seen) readouts.insert(KnobReadoutOf(knob));
  EXPECT_EQ(readouts.size(), static_cast<size_t>(kKnobReadoutCount));
  EXPECT_EQ(KnobReadoutOf(51), KnobReadoutOf(2));
  // Controls by model, and the pair knobs' second channel.
  EXPECT_EQ(KnobControl(0, kDuo), 0x010102);
  EXPECT_EQ(KnobControl(3, kKappa), 0x040106);
  EXPECT_EQ(KnobControl(35, kDuo), 0x040304);
  EXPECT_EQ(KnobOfControl(0x444101, kDuo), 42);
  EXPECT_EQ(GainSwitchControl(1, kKappa), 0x020105);
  EXPECT_EQ(ClockPositionOfCode(9), 3);
  EXPECT_EQ(ClockPositionOfCode(77), 0);
  EXPECT_EQ(ClockCodeOfPosition(5), 3);
}

TEST(VirNavigation, EveryRowLeadsToRowsThatExistAndAllAreReachable) {
  for (bool spdif : {false, true}) {
    // A breadth-first walk from row 0. insert().second is true only the first time a row is met,
    // so a row is queued once and the loop ends even where the graph runs in circles.
    std::set<int> reached{0};
    std::queue<int> next;
    next.push(0);
    while (!next.empty()) {
      int row = next.front();
      next.pop();
      for (int c = 0; c < kNavColumns; ++c) {
        int to = NavNext(row, c, spdif);
        // A failed ASSERT leaves the test at once, so an out-of-range row is never fed back into
        // NavNext.
        ASSERT_GE(to, 0);
        ASSERT_LT(to, kNavRows);
        if (reached.insert(to).second) next.push(to);
      }
    }
    // Only the rows of widgets the source mode hides are out of reach: knobs
    // 51 and 52 in analog mode, in S/PDIF mode the gain switches and gain
    // knobs of inputs 3 and 4.
    std::set<int> missing;
    for (int row = 0; row < kNavRows; ++row)
      if (!reached.count(row)) missing.insert(row);
    const std::set<int> hidden = spdif ? std::set<int>{2, 3, 6, 7} : std::set<int>{113, 114};
    EXPECT_EQ(missing, hidden) << "spdif " << spdif;
  }
  EXPECT_EQ(NavNext(5, 3, true), 113);
  // The same cell leads to 113 in S/PDIF mode and to 2 in analog mode; each target is a row hidden
  // in the other mode.
  EXPECT_EQ(NavNext(109, 0, true), 113);
  EXPECT_EQ(NavNext(109, 0, false), 2);
  EXPECT_EQ(NavGroupOf(43), 1);
  EXPECT_EQ(NavGroupOf(44), 2);
  EXPECT_EQ(NavGroupOf(114), 17);
  for (int row = 0; row < kNavRows; ++row) EXPECT_GT(FocusRect(row).w, 0) << row;
}

}  // namespace
