// The QuenSola face's tables as the face reads them: the fader law and its
// read-outs, the clock selector both ways, the titles, the on switches and
// the routing rows' places in their words.
#include <gtest/gtest.h>

#include "quensola_tables.h"

namespace {

using namespace quensola;
// Checks the face's lookup tables and its keyboard rules without opening a window. Literal cases
// go through the table functions, mostly in both directions: position to code and back, row to
// routing word and back, value to list position and back. The navigation tests treat the focus
// table as a graph and walk it from row 0. The last test ties the routing lists to the check that
// a preset number fits its control. The tests share this reference and otherwise keep no state, so
// their order does not matter.
const face::FaceTables& T = Tables();

TEST(QuenSolaTables, FaderLawReadOuts) {
  // The cases sit where the law changes its step: positions 1 to 31 cover 30 dB in 30 steps, 32 to
  // 90 cover 29 dB in 58 steps, so 0.5 dB each. Position 300 lies past the top and must read as
  // 255 does. A small positive value keeps a leading space.
  struct Case {
    int position;
    const char* text;
  } cases[] = {{0, "OFF"},   {1, "-69.0"}, {31, "-39.0"}, {32, "-37.5"}, {90, "-8.5"}, {91, "-8.4"},
               {158, "0"}, {159, " 0.1"}, {254, "12.0"}, {255, "12.0"}, {300, "12.0"}};
  for (const Case& c : cases) EXPECT_EQ(FaderText(c.position).Render(), c.text) << c.position;
  // 158 gives -0.025 dB, within 0.05 of 0: "0".
  EXPECT_FLOAT_EQ(face::ApplyLaw(T, T.faderLaw, 255), 11.975f);
}

TEST(QuenSolaTables, ClockSelectorTitlesAndCardTypes) {
  // Positions write 0, 1, 2, 3, 6, 5; codes 0-6 map back; others show position 0.
  const int codes[] = {0, 1, 2, 3, 6, 5};
  for (int p = 0; p < 6; ++p) EXPECT_EQ(face::ClockCodeOfPosition(T, p), codes[p]);
  // Position 4 writes code 6, so code 6 comes back as 4. No position writes code 4, which
  // therefore shows at 0.
  const int positions[] = {0, 1, 2, 3, 0, 5, 4, 0, 0, 0};
  for (int code = 0; code < 10; ++code) EXPECT_EQ(face::ClockPositionOfCode(T, code), positions[code]) << code;
  // Codes 7 to 9 fall back to position 0, but 10 gives -1, so a caller must test the result before
  // using it as an index.
  EXPECT_EQ(face::ClockPositionOfCode(T, 10), -1);
  EXPECT_EQ(face::TitleOf(T, 6), std::string("Quen Sola  Control Panel"));
  EXPECT_EQ(face::TitleOf(T, 3), std::string("Quen Alto+  Control Panel"));
  EXPECT_EQ(face::TitleOf(T, 1), std::string("Quen Alto  Control Panel"));
  EXPECT_EQ(face::TitleOf(T, 8), std::string("Unknown card type"));
  for (int type = 0; type <= 9; ++type) EXPECT_EQ(face::Serves(T, type), type == 1 || type == 3 || type == 6) << type;
  // The menu number is the card index plus one: index 1 shows as 2. Type 7 has a menu name
  // although the panel does not serve it.
  EXPECT_EQ(face::CardMenuText(T, 1, 6), "&2: Quen Sola");
  EXPECT_EQ(face::CardMenuText(T, 0, 7), "&1: Vireo Kappa");
  // Six names of eight characters make 48, so the name at position p starts at 8 * p. Position 3
  // starts at 24, and a shorter name is padded with a space to hold the width.
  EXPECT_EQ(std::string(ClockNames(0)).size(), 48u);
  EXPECT_EQ(std::string(ClockNames(1)).substr(24, 8), "Toslink ");
}

TEST(QuenSolaTables, StripsAndRoutingRows) {
  EXPECT_EQ(OnSwitchOf(8), 0x09C403);
  EXPECT_EQ(SecondOnSwitchOf(8), 0x0AC403);
  EXPECT_EQ(OnSwitchOf(13), 0x49C403);
  EXPECT_EQ(SecondOnSwitchOf(13), 0x4AC403);
  // A strip with a single channel answers 0 for its second switch, which means there is nothing
  // more to write.
  EXPECT_EQ(SecondOnSwitchOf(7), 0);
  // OnSwitch counts in another numbering than OnSwitchOf: its 19 is the second switch of strip 13.
  EXPECT_EQ(OnSwitch(19), 0x4AC403);
  EXPECT_EQ(GainOf(15), 0x81C401);
  EXPECT_EQ(GainOf(16), 0x81C401);
  EXPECT_EQ(SecondGainOf(11), 0x44C401);
  struct Row {
    int row, word;
  } rows[] = {{0, 0xFFC501}, {1, 0xFFC501}, {9, 0xFFC505}, {10, 0xFFC507}, {14, 0xFFC50B}, {15, 0xFFC50D}};
  for (const Row& r : rows) {
    EXPECT_EQ(RoutingWordOf(r.row), r.word) << r.row;
    int served[2];
    RowsOfRoutingWord(r.word, served);
    // A word can serve two rows, so the row may stand in either slot. Rows 0 and 1 both come from
    // 0xFFC501.
    EXPECT_TRUE(served[0] == r.row || served[1] == r.row) << r.row;
  }
  int none[2];
  RowsOfRoutingWord(0xFFC506, none);
  EXPECT_EQ(none[0], -1);
  // Two output rows share a word: each change keeps the other's byte.
  EXPECT_EQ(WithRowValue(2, 0x1234, 0x56), 0x5634);
  // The even row of a shared word holds the high byte and the odd row the low one: 0x1234 becomes
  // 0x5634 through row 2 and 0x1256 through row 3.
  EXPECT_EQ(WithRowValue(3, 0x1234, 0x56), 0x1256);
  EXPECT_EQ(RowValue(2, 0x5634), 0x56);
  EXPECT_EQ(RowValue(3, 0x5634), 0x34);
  // Row 12 has its word to itself, so the whole value is replaced and nothing of 0x1234 stays.
  EXPECT_EQ(WithRowValue(12, 0x1234, 0x0506), 0x0506);
}

}  // namespace

#include <set>

#include "quensola_navigation.h"

namespace {

TEST(QuenSolaNavigation, SeventySevenRowsAllReachedByTabAndShiftTab) {
  ASSERT_EQ(NavRowCount(), 77);
  std::set<std::string> names;
  for (int r = 0; r < NavRowCount(); ++r) {
    names.insert(NavRowName(r));
    for (NavMove m : {NavMove::Tab, NavMove::ShiftTab, NavMove::Left, NavMove::Right, NavMove::Up, NavMove::Down})
      EXPECT_GE(NavTarget(r, m), 0) << NavRowName(r) << " move " << static_cast<int>(m);
  }
  EXPECT_EQ(names.size(), 77u) << "every row has a name of its own";
  // From L1 the two moves together reach every row. Tab alone passes F9 by:
  // S9 and F10 both lead past it to F10 and ROUT, and only Shift+Tab from
  // ROUT lands on it.
  std::set<int> seen = {0};
  // Rows still to be expanded. A row enters only when its insertion into the seen set succeeds, so
  // the search ends even though the moves form loops.
  std::vector<int> open = {0};
  while (!open.empty()) {
    int r = open.back();
    open.pop_back();
    for (NavMove m : {NavMove::Tab, NavMove::ShiftTab})
      if (seen.insert(NavTarget(r, m)).second) open.push_back(NavTarget(r, m));
  }
  EXPECT_EQ(seen.size(), 77u);
  std::set<int> byTab;
  // The loop stops at the first row met twice, so the set holds the distinct rows of the Tab
  // chain.
  for (int r = 0; byTab.insert(r).second; r = NavTarget(r, NavMove::Tab)) {
  }
  EXPECT_EQ(byTab.size(), 76u);
  EXPECT_EQ(byTab.count(NavRowOf("F9")), 0u);
}

TEST(QuenSolaNavigation, MovesTheFaceNames) {
  struct Case {
    const char* from;
    NavMove move;
    const char* to;
  } cases[] = {{"", NavMove::Tab, "K1"},         {"F5", NavMove::CtrlTab, "L1"}, {"L8", NavMove::Right, "SEL0"},
               {"F9", NavMove::Tab, "ROUT"},     {"S14", NavMove::Tab, "MON"},   {"CTR", NavMove::Right, "F1"},
               {"CLK", NavMove::Down, "MON"},    {"P8", NavMove::Right, "M10"},  {"K5", NavMove::ShiftTab, "SEL0"}};
  for (const Case& c : cases)
    EXPECT_STREQ(NavRowName(NavTarget(*c.from ? NavRowOf(c.from) : -1, c.move)), c.to) << c.from;
  // KindOf also hands back a number counted from 0. SEL2 gives 2 because the selector names start
  // at SEL0, while M14 gives 13 and P1 gives 0.
  int n = -1;
  EXPECT_EQ(KindOf(NavRowOf("SEL2"), &n), NavKind::Selector);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(KindOf(NavRowOf("M14"), &n), NavKind::Mute);
  EXPECT_EQ(n, 13);
  EXPECT_EQ(KindOf(NavRowOf("P1"), &n), NavKind::Pan);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(KindOf(NavRowOf("PRES"), &n), NavKind::Presets);
  EXPECT_EQ(KindOf(NavRowOf("MON"), &n), NavKind::MonitorMute);
}

TEST(QuenSolaNavigation, FaderKeysMoveWithinTheRange) {
  struct Case {
    UINT key;
    float from, to;
  } cases[] = {{VK_PRIOR, 100, 151}, {VK_NEXT, 40, 0},  {VK_HOME, 3, 255}, {VK_END, 200, 0},
               {VK_UP, 255, 255},    {VK_RIGHT, 7, 8},  {VK_LEFT, 0, 0},   {VK_DOWN, 9, 8},  {'A', 9, 9}};
  // The page keys move by 51 and the arrows by 1, held within the limits: 40 less 51 stops at 0. A
  // key without a meaning leaves the value alone.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(face::FaderKeyValue(c.key, c.from, 0, 255), c.to) << c.key;
}

}  // namespace

namespace {

TEST(QuenSolaTables, RoutingListsAndPresetNumbersThatFit) {
  EXPECT_EQ(ValueAt(0, 22), 28) << "Tone";
  EXPECT_EQ(ValueAt(0, 23), 27) << "Silence";
  EXPECT_EQ(PositionOfValue(2, 0x1C1D), 11);
  // Position 0 is also the answer for a value missing from the list, so it does not prove that the
  // value is offered.
  EXPECT_EQ(PositionOfValue(1, 0x0C0D), 0) << "playback pairs are not offered for recording";
  EXPECT_EQ(PositionOfValue(0, 10), 0) << "code 10 is not offered";
  struct Case {
    int id, value;
    bool fits;
  } cases[] = {{0x01C401, 255, true},   {0x01C401, 256, false}, {0x01C401, -1, false}, {0x03C402, 100, true},
               {0x03C402, 101, false},  {0x41C403, 1, true},    {0x41C403, 2, false},  {0xFF8400, 0xFFFF, true},
               {0xFF8400, 0x10000, false}, {0xFFC501, 0x1C1B, true}, {0xFFC501, 0x0A00, false},
               {0xFFC501, 0x011C, true},   {0xFFC507, 0x1819, true}, {0xFFC507, 0x0C0D, false},
               {0xFFC50D, 0x0C0D, true},   {0xFFC50D, 0x11C1D, false}, {0x2601, 9, true}};
  // For 0xFFC501 each byte must be an offered code: 0x1C1B passes as 28 and 27, 0x0A00 fails on
  // its high byte 10. The value 0x11C1D must fail although its low 16 bits form a listed pair, so
  // the range is judged on the full number.
  for (const Case& c : cases) EXPECT_EQ(PresetNumberFits(c.id, c.value), c.fits) << std::hex << c.id << " " << c.value;
}

}  // namespace
