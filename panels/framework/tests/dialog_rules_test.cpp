// The framework dialogs' rules, case by case from their description: the
// status texts and formats of the Advanced dialog's pages, the ASIO page's
// latency, steps and card list, the hot rectangles, and the colour transforms.
#include <gtest/gtest.h>

#include <cstring>

#include "advanced_dialog.h"
#include "color_dialog.h"

namespace {

TEST(AdvancedPages, StatusTextsRatesAndLevelsInTheirFormats) {
  // Value 3 is the one whose text is shown for both settings of the flag: Overflow when recording,
  // Underrun when not. Values outside 0 to 3, negative ones included, must come out as Error and
  // never index past the known texts.
  struct Status {
    int value;
    bool record;
    const char* text;
  } statuses[] = {{0, true, "Idle"},      {1, false, "In Use"},   {2, true, "Paused"}, {3, true, "Overflow"},
                  {3, false, "Underrun"}, {4, false, "Error"},    {7, true, "Error"},  {-1, false, "Error"}};
  for (const Status& s : statuses) EXPECT_STREQ(CSoft::StatusText(s.value, s.record), s.text) << s.value;

  // The expected rates fit the scale divided by the count: 0.001 / 450560 stands for 50 kHz, and
  // 0.000909165 / 464437 is 0.882 of that, hence 44.1 kHz. A count of zero or less has no rate and
  // reads Unlocked.
  EXPECT_EQ(CPCIst::RateText(464437, 0.0009091652953423463), "44.100009 kHz");
  EXPECT_EQ(CPCIst::RateText(0, 0.0009091652953423463), "Unlocked") << "no division by zero";
  EXPECT_EQ(CPCIst::RateText(-5, 0.001), "Unlocked");
  EXPECT_EQ(CPCIst::RateText(450560, 0.001), "50.000000 kHz");

  // Levels are 20 * log10(peak / 2^31): half of full scale gives -6.0206 and a peak of 1 gives 31
  // times that, -186.638597. Zero and negative peaks have no logarithm, so they show the level of
  // 1.
  EXPECT_EQ(CVmeter::LevelText(0x7FFFFFFF), "-0.000000");
  EXPECT_EQ(CVmeter::LevelText(0), "-186.638597");
  EXPECT_EQ(CVmeter::LevelText(1), "-186.638597");
  EXPECT_EQ(CVmeter::LevelText(-100), "-186.638597") << "a negative peak is no number of dB";
  EXPECT_EQ(CVmeter::LevelText(0x40000000), "-6.020600");
}

TEST(AsioDxPage, LatencyStepsPairsAndCardEntries) {
  // Rates are passed in tenths of a hertz, so the 960000 below is 96 kHz.
  const int k44k1 = 441000;
  EXPECT_EQ(CAsioDxPage::LatencyText(2048, false, k44k1), "55 milliseconds");
  EXPECT_EQ(CAsioDxPage::LatencyText(2048, true, k44k1), "46 milliseconds");
  EXPECT_EQ(CAsioDxPage::LatencyText(128, true, k44k1), "8 milliseconds");
  EXPECT_EQ(CAsioDxPage::LatencyText(128, false, 960000), "5 milliseconds");

  // Positions go to the nearest multiple of 64: 991 lies just under 992, the middle between 960
  // and 1024, and falls to 960, while 1000 rises to 1024.
  struct Step {
    int position, max, value;
  } steps[] = {{1000, 2048, 1024}, {128, 2048, 128}, {2047, 2048, 2048}, {2040, 2048, 2048},
               {991, 2048, 960},   {6399, 6400, 6400}, {100, 6400, 128}, {64, 6400, 64}};
  for (const Step& s : steps) EXPECT_EQ(CAsioDxPage::SnapToStep(s.position, s.max), s.value) << s.position;

  // Indexed by card type; the loop's upper bound must follow the length of this table.
  int pairs[] = {0, 5, 4, 5, 4, 3, 5, 3, 5, 16, 0};
  for (int type = 0; type <= 10; ++type) EXPECT_EQ(CAsioDxPage::MaxPairsOfType(type), pairs[type]) << type;
  EXPECT_EQ(CAsioDxPage::MaxPairsOfType(5) + CAsioDxPage::MaxPairsOfType(8), 8);

  // The first argument counts from 0 and the text from 1. A type without a name still gets an
  // entry.
  EXPECT_EQ(CAsioDxPage::MasterCardEntry(0, 5), "1: VirDuo");
  EXPECT_EQ(CAsioDxPage::MasterCardEntry(1, 8), "2: Nova");
  EXPECT_EQ(CAsioDxPage::MasterCardEntry(3, 7), "4: Vireo Kappa");
  EXPECT_EQ(CAsioDxPage::MasterCardEntry(2, 3), "3: QuenAlto+");
  EXPECT_EQ(CAsioDxPage::MasterCardEntry(0, 12), "1: Unknown");
}

TEST(AdvancedDialog, HotRectanglesByFontsAndLanguageAreInclusive) {
  AdvancedPanel nova = NovaAdvancedPanel();
  struct Case {
    int smallFonts;
    WORD languageClass;
    POINT inside, outside;
  } cases[] = {{1, 1033, {288, 26}, {287, 18}}, {1, 1041, {362, 8}, {363, 8}},
               {0, 1028, {345, 30}, {345, 31}}, {0, 1041, {433, 27}, {371, 20}}};
  // Points one pixel apart pin the edges: x = 362 is in and 363 is out, y = 30 is in and 31 is
  // out. PtInRect would leave the right and bottom edges out.
  for (const Case& c : cases) {
    const RECT& r = nova.pciHot.Choose(c.smallFonts, c.languageClass);
    EXPECT_TRUE(InsideInclusive(r, c.inside)) << c.smallFonts << " " << c.languageClass;
    EXPECT_FALSE(InsideInclusive(r, c.outside)) << c.smallFonts << " " << c.languageClass;
  }
  EXPECT_TRUE(InsideInclusive(nova.pci.exactHot.Choose(1, 1033), POINT{468, 11}));
  EXPECT_FALSE(InsideInclusive(nova.pci.exactHot.Choose(1, 1033), POINT{469, 11}));
  ASSERT_EQ(nova.tabs.size(), 4u);
  EXPECT_EQ(nova.exact.lists.size(), 22u);
  EXPECT_EQ(nova.soft.rows.size(), 5u);
}

// Pixels as blue, green, red, spare.
struct Pixel {
  uint8_t b, g, r, s;
};

TEST(ColorTransforms, EachCodeOnOnePixel) {
  // The channels differ so that each swap or rotation shows, and twice the red passes 255 to show
  // the cap. The spare byte is not zero because codes 2 to 6 clear it and the others keep it. The
  // average is 103: green is 3 away, so code 13 leaves it, while blue, 93 below, is doubled by 14.
  const Pixel in{10, 100, 200, 77};
  struct Case {
    int code;
    Pixel out;
  } cases[] = {
      {2, {100, 10, 200, 0}},  {3, {10, 200, 100, 0}},  {4, {200, 10, 100, 0}},  {5, {100, 200, 10, 0}},
      {6, {200, 100, 10, 0}},  {7, {245, 155, 55, 77}}, {8, {103, 103, 103, 77}}, {9, {10, 100, 255, 77}},
      {10, {10, 200, 200, 77}}, {11, {20, 100, 200, 77}}, {12, {10, 100, 255, 77}}, {13, {10, 100, 200, 77}},
      {14, {20, 100, 200, 77}}, {1, {10, 100, 200, 77}},  {15, {10, 100, 200, 77}}, {0, {10, 100, 200, 77}},
  };
  for (const Case& c : cases) {
    uint8_t p[4] = {in.b, in.g, in.r, in.s};
    TransformPixel(c.code, p);
    EXPECT_EQ(p[0], c.out.b) << "code " << c.code;
    EXPECT_EQ(p[1], c.out.g) << "code " << c.code;
    EXPECT_EQ(p[2], c.out.r) << "code " << c.code;
    EXPECT_EQ(p[3], c.out.s) << "code " << c.code;
  }
  // 12 to 14 leave a channel within 15 of the average alone, and double one 16 away.
  uint8_t near[4] = {60, 50, 65, 0};  // average 58
  TransformPixel(12, near);
  EXPECT_EQ(near[2], 65);
  uint8_t far[4] = {50, 50, 74, 0};  // average 58, red 16 above
  TransformPixel(12, far);
  EXPECT_EQ(far[2], 148);
}

TEST(ColorTransforms, BuffersOf16_24And32BitsAgreeWithTheSinglePixel) {
  // Packing this sample to 16 bits loses nothing, so the buffer and the single pixel start from
  // the same colour.
  const uint8_t sample[4] = {0x48, 0x9C, 0xF8, 0};  // exact in 5-6-5
  for (int code = 0; code <= 15; ++code) {
    uint8_t expect[4];
    std::memcpy(expect, sample, 4);
    TransformPixel(code, expect);
    for (int bits : {16, 24, 32}) {
      // A 16-bit pixel holds what its fields can of the transformed bytes.
      uint8_t want[4];
      std::memcpy(want, expect, 4);
      // Code 8 turns the sample into grey 158, which is no multiple of 8 and does not fit the 5
      // bits of blue and red; the expected value has to take the same round trip.
      if (bits == 16) WidenPixel16(NarrowPixel16(expect), want);
      std::vector<unsigned char> bytes;
      for (int n = 0; n < 3; ++n) {
        if (bits == 16) {
          uint16_t v = NarrowPixel16(sample);
          bytes.push_back(static_cast<unsigned char>(v & 0xFF));
          bytes.push_back(static_cast<unsigned char>(v >> 8));
        } else {
          bytes.insert(bytes.end(), sample, sample + bits / 8);
        }
      }
      TransformBackgroundPixels(code, FaceBuffer{&bytes, bits});
      uint8_t got[4] = {0, 0, 0, 0};
      // The last of the three pixels is compared, so a wrong stride or an early stop shows up.
      size_t last = bytes.size() - static_cast<size_t>(bits / 8);
      if (bits == 16) WidenPixel16(static_cast<uint16_t>(bytes[last] | bytes[last + 1] << 8), got);
      else std::memcpy(got, &bytes[last], static_cast<size_t>(bits / 8));
      // The spare byte is left out, as pixels of 16 and 24 bits have none.
      for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(got[ch], want[ch]) << "code " << code << ", " << bits << " bits";
    }
  }
}

TEST(ColorDialog, SwatchesAreTheSamplePixelThroughTheColoursList) {
  // A colour's number is not its list's number: colour 6 uses list 10 and colour 10 uses list 15.
  const ColorPanel& nova = NovaColorPanel();
  // Blue comes first here, whereas RGB takes red first.
  const uint8_t sample[4] = {40, 80, 120, 0};
  EXPECT_EQ(CColorDlg::SwatchOf(nova, 6, sample), RGB(120, 80, 40)) << "colour 6: silver, list 10 is empty";
  // colour 0: list 0 doubles red and green, then greys: (40 + 160 + 240) / 3
  EXPECT_EQ(CColorDlg::SwatchOf(nova, 0, sample), RGB(146, 146, 146));
  EXPECT_EQ(CColorDlg::SwatchOf(nova, 10, sample), RGB(80, 120, 40)) << "colour 10: list 15 swaps green and red";
  // The entries follow no single step: 1044 + 2 * 7 is 1058, but 1044 + 2 * 32 is 1108 and the
  // table holds 1109.
  EXPECT_EQ(nova.swatches[0], 1044u);
  EXPECT_EQ(nova.swatches[7], 1058u);
  EXPECT_EQ(nova.swatches[32], 1109u);
  EXPECT_EQ(nova.swatches[47], 1139u);
}

}  // namespace
