// The meter law: positions of the point table, the fall smoothing, the
// read-outs' texts and colours, the measured rate and the cable warning's count.
#include <gtest/gtest.h>

#include <cmath>

#include "meter_law.h"

namespace {

using namespace meter_law;

// Each reading goes through LevelOf and DecibelsOf once, and the position and both captions are
// taken from that one decibel value.
TEST(MeterLaw, ReadingsGiveTheirPositionAndCaptions) {
  struct Case {
    int reading;
    int position;
    const char* master;
    // A COLORREF holds red in its lowest byte: 0x0000FF is red and 0x00E4F0 is yellow.
    COLORREF master_colour;
    const char* input;
  };
  // Full scale is 2 to the 31st, so a factor of 10^(dB/20) gives the reading for a level. At -4.3
  // dB the position lies between 60 at -5 and 70 at -3: 63.5, cut to 63.
  const Case cases[] = {
      {0, 0, "-INF", 0x000000, ""},
      {2147483647, 100, "0.0", 0x0000FF, " 0"},
      {-5, 0, "-INF", 0x000000, ""},  // below silence counts as silence
      {static_cast<int>(2147483648.0 * std::pow(10.0, -4.3 / 20)), 63, "-4.3", 0x00E4F0, "-4"},
      {static_cast<int>(2147483648.0 * std::pow(10.0, -20.3 / 20)), 29, "-20.3", 0x000000, "-20"},
      {static_cast<int>(2147483648.0 * std::pow(10.0, -0.43 / 20)), 95, "-0.4", 0x0000FF, "-0"},
  };
  for (const Case& c : cases) {
    float dB = DecibelsOf(LevelOf(c.reading));
    EXPECT_EQ(PositionOf(dB), c.position) << c.reading;
    EXPECT_EQ(MasterCaption(dB, false).text, c.master) << c.reading;
    EXPECT_EQ(MasterCaption(dB, false).colour, c.master_colour) << c.reading;
    EXPECT_EQ(InputCaption(dB, false).text, c.input) << c.reading;
  }
  // The lowest int has no positive counterpart, and the logarithm of a negative level would be
  // NaN.
  EXPECT_FALSE(std::isnan(DecibelsOf(LevelOf(-2147483647 - 1))));
}

TEST(MeterLaw, ThePointTableAtItsBreakpoints) {
  // Positions are cut, not rounded up: -69.99 dB is just above the foot of the scale and still
  // gives 0.
  struct Case {
    float dB;
    int position;
  } const cases[] = {{-140, 0}, {-70, 0}, {-69.99f, 0}, {-50, 10}, {-30, 20}, {-20, 30}, {-10, 39},
                     {-7, 50},  {-5, 60}, {-3, 70},     {-2, 80},  {-1, 90},  {-0.5f, 95}, {0, 100}};
  for (const Case& c : cases) EXPECT_EQ(PositionOf(c.dB), c.position) << c.dB;
}

TEST(MeterLaw, AFallDecaysBySixTenthsAndARiseIsTakenAtOnce) {
  // The new reading comes first, the value shown before second. With readings of 0 each step
  // leaves 0.6 of the last value: 1, 0.6, 0.36.
  float s = Smoothed(1.0f, 0.0f);
  EXPECT_EQ(s, 1.0f);
  s = Smoothed(0.0f, s);
  EXPECT_FLOAT_EQ(s, 0.6f);
  s = Smoothed(0.0f, s);
  EXPECT_FLOAT_EQ(s, 0.36f);
}

TEST(MeterLaw, DiagnosticsShowTheNumberAndAPeakNeverSetShowsNothing) {
  // The flag replaces "-INF" by the number at the scale's foot, but kNoPeak keeps its silent
  // caption even then.
  EXPECT_EQ(MasterCaption(-140.0f, true).text, "-140.0");
  EXPECT_EQ(MasterCaption(-140.0f, true).colour, 0x000000u);
  EXPECT_EQ(InputCaption(-65.0f, true).text, "-65");
  EXPECT_EQ(MasterCaption(kNoPeak, true).text, "-INF");
  EXPECT_EQ(InputCaption(kNoPeak, true).text, "");
}

TEST(MeterLaw, TheMeasuredRate) {
  // The rate is in tenths of a hertz: 480000 is 48000 Hz. A period of 0 has no rate and gets a
  // fixed text.
  EXPECT_EQ(RateText(480000), " 48.000 kHz");
  EXPECT_EQ(PeriodRateText(0), "0.00 kHz");
  EXPECT_EQ(PeriodRateText(426667), " 48.000 kHz");
}

TEST(MeterLaw, TheCableWarningComesOnThe21stFaultyReadingThenEvery20OrEvery21) {
  // Each object keeps its own count, so the two kinds of reading can be compared over the same 70
  // steps.
  CableWarning hardware, software;
  std::vector<int> hardware_shows, software_shows;
  for (int i = 1; i <= 70; ++i) {
    if (hardware.HardwareReading(true)) hardware_shows.push_back(i);
    if (software.SoftwareReading(true)) software_shows.push_back(i);
  }
  EXPECT_EQ(hardware_shows, (std::vector<int>{21, 41, 61}));
  EXPECT_EQ(software_shows, (std::vector<int>{21, 42, 63}));
  CableWarning quiet;
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(quiet.HardwareReading(false));
  EXPECT_EQ(quiet.count, 0);
}

}  // namespace

#include "asio_law.h"

namespace {

TEST(AsioLaw, SliderPositionsAndLatencies) {
  // Position 100 lies in the second step of 64, which gives 192 and 128. The buffer stops at 2048
  // while Direct Sound goes on to 6400; a position below 0 counts as 0.
  struct Slider {
    int pos, buffer, direct_sound;
  } const sliders[] = {{0, 128, 64}, {100, 192, 128}, {1920, 2048, 1984}, {6336, 2048, 6400}, {-5, 128, 64}};
  for (const Slider& s : sliders) {
    EXPECT_EQ(asio_law::BufferOfPosition(s.pos), s.buffer) << s.pos;
    EXPECT_EQ(asio_law::DirectSoundOfPosition(s.pos), s.direct_sound) << s.pos;
  }
  // At 48 kHz 256 samples last 5.33 ms, shown as 5, while 192 samples give 12, three times their 4
  // ms.
  struct Latency {
    int buffer;
    bool turbo;
    int ms;
  } const latencies[] = {{512, false, 18}, {128, true, 8}, {256, true, 5}, {192, false, 12}};
  for (const Latency& l : latencies) EXPECT_EQ(asio_law::LatencyMs(l.buffer, l.turbo, 480000), l.ms) << l.buffer;
}

}  // namespace
