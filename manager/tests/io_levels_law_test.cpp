// The I/O levels page's law: the analog levels word and the time-code
// generator's frame format and ADAT rate, both ways.
#include <gtest/gtest.h>

#include "io_levels_law.h"

namespace {

// Outputs take bits 0 to 7, inputs bits 8 to 15, and the byte above is 0x84 in each row, even with
// no level set.
TEST(IoLevelsLaw, TheLevelsWordHasOutputsLowAndInputsAbove) {
  struct Case {
    bool outputs, inputs;
    int word;
  } cases[] = {{false, false, 0x840000}, {true, false, 0x8400FF}, {false, true, 0x84FF00}, {true, true, 0x84FFFF}};
  for (const Case& c : cases) {
    bool outputs[8], inputs[8];
    for (int i = 0; i < 8; ++i) outputs[i] = c.outputs, inputs[i] = c.inputs;
    EXPECT_EQ(io_levels_law::LevelsWord(outputs, inputs), c.word);
  }
  // Index 2 of the outputs sets bit 2 (0x04) and index 7 of the inputs sets bit 15 (0x8000), which
  // makes 0x848004.
  bool outputs[8] = {false, false, true}, inputs[8] = {false, false, false, false, false, false, false, true};
  int word = io_levels_law::LevelsWord(outputs, inputs);
  EXPECT_EQ(word, 0x848004);
  // The readers count channels from 1 while the arrays count from 0, so index 2 is output 3 and
  // index 7 is input 8.
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(io_levels_law::OutputProfessional(word, n), n == 3) << n;
    EXPECT_EQ(io_levels_law::InputProfessional(word, n), n == 8) << n;
  }
}

// Drop-frame makes no difference at 24. A rate of 0 without drop-frame falls to the last button,
// and 29 with it shares button 2 with 30.
TEST(IoLevelsLaw, FrameFormatAndAdatRate) {
  struct Case {
    int frameRate, dropFrame, button;
  } cases[] = {{24, 0, 0}, {24, 1, 0}, {25, 0, 1}, {30, 1, 2}, {30, 0, 3}, {29, 1, 2}, {0, 0, 3}};
  for (const Case& c : cases) EXPECT_EQ(io_levels_law::FormatButton(c.frameRate, c.dropFrame), c.button) << c.frameRate;
  for (int b = 0; b < 4; ++b) {
    io_levels_law::Format f = io_levels_law::kFormats[b];
    EXPECT_EQ(io_levels_law::FormatButton(f.frameRate, f.dropFrame), b);
  }
  // Only this exact rate selects entry 0. Anything else, even one unit more, shows as entry 1, so
  // such a rate does not survive the way back.
  EXPECT_EQ(io_levels_law::AdatListIndex(4800000), 0);
  for (int rate : {4410000, 0, 4800001}) EXPECT_EQ(io_levels_law::AdatListIndex(rate), 1) << rate;
  EXPECT_EQ(io_levels_law::AdatRateOf(0), 4800000);
  EXPECT_EQ(io_levels_law::AdatRateOf(1), 4410000);
}

}  // namespace
