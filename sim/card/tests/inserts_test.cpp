// An input's inserts from their words: bypassed or flat they are bit-exact;
// a biquad runs as its coefficients say; the compressor holds a level above
// its threshold down by its ratio and leaves one below it untouched.
#include "inserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace sim {
namespace {

uint32_t fixed(double x) {
  return static_cast<uint32_t>(static_cast<int64_t>(std::floor(std::clamp(x, -1.0, 0.99999988079071) * 8388608 + 0.5))) &
         0xFFFFFF;
}
const dsp::Biquad kFlat{0, 0, fixed(0.5), 0, 0};  // y = x

std::vector<int32_t> tone(double dbfs, unsigned frames, double hz = 1000, double rate = 48000) {
  std::vector<int32_t> s(frames);
  for (unsigned n = 0; n < frames; ++n)
    s[n] = static_cast<int32_t>(std::lround(8388607 * std::pow(10, dbfs / 20) * std::sin(2 * std::numbers::pi * hz * n / rate)));
  return s;
}

double peak_dbfs(const std::vector<int32_t>& s, size_t from) {
  int32_t p = 0;
  for (size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(s[i]));
  return 20 * std::log10(p / 8388607.0);
}

void run(ChannelInserts& inserts, std::vector<int32_t>& s) {
  for (size_t at = 0; at < s.size(); at += 256)
    inserts.process(s.data() + at, static_cast<unsigned>(std::min<size_t>(256, s.size() - at)));
}

TEST(Inserts, BypassedOrFlatTheyAreBitExactAndABiquadRunsItsCoefficients) {
  const std::vector<int32_t> in = tone(0, 4800);
  ChannelInserts inserts;
  EXPECT_FALSE(inserts.active());
  inserts.set(dsp::Equaliser{1, 1, {0, 0, fixed(0.1), 0, 0}, kFlat, kFlat});
  EXPECT_FALSE(inserts.active()) << "bypassed";
  inserts.set(dsp::Equaliser{1, 0, kFlat, kFlat, kFlat});
  std::vector<int32_t> out = in;
  run(inserts, out);
  EXPECT_EQ(out, in);

  // Half gain in one band; a one-pole low-pass (y = 0.5 x + 0.5 y1) in another.
  // (A running equaliser keeps its filters' state across new coefficients.)
  inserts.reset();
  inserts.set(dsp::Equaliser{1, 0, {0, 0, fixed(0.25), 0, 0}, {fixed(-0.25), 0, fixed(0.25), 0, 0}, kFlat});
  out = in;
  run(inserts, out);
  int32_t y1 = 0;
  for (size_t n = 0; n < in.size(); ++n) {
    const int32_t half = static_cast<int32_t>((int64_t{in[n]} * 0x200000 + (1 << 21)) >> 22);
    y1 = static_cast<int32_t>((int64_t{half} * 0x200000 + int64_t{y1} * 0x200000 + (1 << 21)) >> 22);
    ASSERT_EQ(out[n], y1) << n;
  }
}

TEST(Inserts, TheCompressorHoldsALevelAboveItsThresholdDownByItsRatio) {
  ChannelInserts inserts;
  // Threshold -30 dBFS, ratio 4, attack 1 ms, release 2 s at 48 kHz.
  const double threshold = std::log2(std::pow(10.0, 30 / 20.0)) / 16;
  const uint32_t attack = fixed(1 - std::exp(-2.2 / 48)), release = fixed(1 - std::exp(-2.2 / 96000));
  inserts.set(dsp::Compressor{1, 0, fixed(threshold), fixed(1 / 4.0 - 1), attack, release});
  std::vector<int32_t> loud = tone(-18, 48000);
  run(inserts, loud);
  EXPECT_NEAR(peak_dbfs(loud, 24000), -27.0, 0.3) << "-30 + (-18 + 30) / 4";

  ChannelInserts quiet_one;
  quiet_one.set(dsp::Compressor{1, 0, fixed(threshold), fixed(1 / 4.0 - 1), attack, release});
  const std::vector<int32_t> quiet = tone(-36, 4800);
  std::vector<int32_t> out = quiet;
  run(quiet_one, out);
  EXPECT_EQ(out, quiet) << "below the threshold: unity, bit for bit";
}

}  // namespace
}  // namespace sim
