// The QuenSola face's tables as the face reads them: the fader law and its
// read-outs, the clock selector both ways, the titles, the on switches and
// the routing rows' places in their words.
#include <gtest/gtest.h>

#include "quensola_tables.h"

namespace {

using namespace quensola;
const face::FaceTables& T = Tables();

TEST(QuenSolaTables, FaderLawReadOuts) {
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
  const int positions[] = {0, 1, 2, 3, 0, 5, 4, 0, 0, 0};
  for (int code = 0; code < 10; ++code) EXPECT_EQ(face::ClockPositionOfCode(T, code), positions[code]) << code;
  EXPECT_EQ(face::ClockPositionOfCode(T, 10), -1);
  EXPECT_EQ(face::TitleOf(T, 6), std::string("Quen Sola  Control Panel"));
  EXPECT_EQ(face::TitleOf(T, 3), std::string("Quen Alto+  Control Panel"));
  EXPECT_EQ(face::TitleOf(T, 1), std::string("Quen Alto  Control Panel"));
  EXPECT_EQ(face::TitleOf(T, 8), std::string("Unknown card type"));
  for (int type = 0; type <= 9; ++type) EXPECT_EQ(face::Serves(T, type), type == 1 || type == 3 || type == 6) << type;
  EXPECT_EQ(face::CardMenuText(T, 1, 6), "&2: Quen Sola");
  EXPECT_EQ(face::CardMenuText(T, 0, 7), "&1: Vireo Kappa");
  EXPECT_EQ(std::string(ClockNames(0)).size(), 48u);
  EXPECT_EQ(std::string(ClockNames(1)).substr(24, 8), "Toslink ");
}

TEST(QuenSolaTables, StripsAndRoutingRows) {
  EXPECT_EQ(OnSwitchOf(8), 0x09C403);
  EXPECT_EQ(SecondOnSwitchOf(8), 0x0AC403);
  EXPECT_EQ(OnSwitchOf(13), 0x49C403);
  EXPECT_EQ(SecondOnSwitchOf(13), 0x4AC403);
  EXPECT_EQ(SecondOnSwitchOf(7), 0);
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
    EXPECT_TRUE(served[0] == r.row || served[1] == r.row) << r.row;
  }
  int none[2];
  RowsOfRoutingWord(0xFFC506, none);
  EXPECT_EQ(none[0], -1);
  // Two output rows share a word: each change keeps the other's byte.
  EXPECT_EQ(WithRowValue(2, 0x1234, 0x56), 0x5634);
  EXPECT_EQ(WithRowValue(3, 0x1234, 0x56), 0x1256);
  EXPECT_EQ(RowValue(2, 0x5634), 0x56);
  EXPECT_EQ(RowValue(3, 0x5634), 0x34);
  EXPECT_EQ(WithRowValue(12, 0x1234, 0x0506), 0x0506);
}

}  // namespace
