// The DSP's mixer: the routing, levels, pans, monitor mix and trims the
// host's messages set, applied to the frames in 24-bit fixed point; unity
// bit-exact, full scale saturating; and the meters of what was mixed.
#include "mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace sim {
namespace {

using Words = std::vector<uint32_t>;
constexpr unsigned kFrames = Mixer::kMaxFrames;

dsp::Message message(const Words& words) {
  dsp::ParseResult r = dsp::parse_message(words);
  EXPECT_TRUE(r.message) << r.refusal;
  return r.message ? *r.message : dsp::Message{dsp::Start{}};
}

// Routing words 1-13 (words 1-5 outputs, 7-11 record channels), the rest silence.
Words routing(std::initializer_list<std::pair<unsigned, uint32_t>> words) {
  Words w(14, 0x1B1B);
  w[0] = 0xC5000E;
  for (auto [i, v] : words) w[i] = v;
  return w;
}
Words level(uint32_t channel, uint32_t word, bool post = false) { return {0xCD0003, (channel - 1) << 8 | post, word}; }
Words pan(uint32_t channel, uint32_t left, uint32_t right) { return {0xCF0004, channel - 1, left, right}; }
uint32_t fixed(double x) { return static_cast<uint32_t>(static_cast<int64_t>(std::floor(std::clamp(x, -1.0, 0.99999988079071) * 8388608 + 0.5))) & 0xFFFFFF; }
// The host's level word for a fader position (0.5 dB steps at the top).
uint32_t level_word(double db) { return std::min<uint32_t>(static_cast<uint32_t>(std::pow(10.0, db / 20) * 4194304), 0x7FFFFF); }

struct Rig {
  Mixer mixer;
  std::unique_ptr<Mixer::Block> in = std::make_unique<Mixer::Block>(), play = std::make_unique<Mixer::Block>(),
                                out = std::make_unique<Mixer::Block>(), rec = std::make_unique<Mixer::Block>();
  void set(const Words& w) { mixer.apply(message(w)); }
  void run() { mixer.mix(kFrames, *in, *play, *out, *rec); }
  // A ramp over the whole 24-bit range in channel c of a block.
  static void ramp(Mixer::Block& b, unsigned c, int32_t step = 65521) {
    for (unsigned f = 0; f < kFrames; ++f) b[c][f] = static_cast<int32_t>((f * step) % 0x1000000) - 0x800000;
  }
};

TEST(Mixer, AtFirmwareStartEachOutputPlaysItsChannelAndEachRecordTakesItsInputBitExact) {
  Rig r;
  for (unsigned c = 0; c < Mixer::kChannels; ++c) {
    Rig::ramp(*r.in, c, 65521 + c);
    Rig::ramp(*r.play, c, 40009 + 3 * c);
  }
  r.run();
  for (unsigned c = 0; c < Mixer::kChannels; ++c) {
    EXPECT_EQ((*r.out)[c], (*r.play)[c]) << "output " << c;
    EXPECT_EQ((*r.rec)[c], (*r.in)[c]) << "record " << c;
  }
}

TEST(Mixer, RoutingPicksTheSourceOfEachDestinationAndTheResetSilencesAll) {
  Rig r;
  Rig::ramp(*r.in, 4);
  Rig::ramp(*r.play, 7);
  // Output 1 from input 5, output 2 from playback 8; record 3 from playback 8, record 4 from input 5.
  r.set(routing({{1, 0x0413}, {8, 0x1304}}));
  r.run();
  EXPECT_EQ((*r.out)[0], (*r.in)[4]);
  EXPECT_EQ((*r.out)[1], (*r.play)[7]);
  EXPECT_EQ((*r.rec)[2], (*r.play)[7]);
  EXPECT_EQ((*r.rec)[3], (*r.in)[4]);
  EXPECT_EQ((*r.out)[2], Mixer::Block::value_type{}) << "silence (0x1B)";

  r.set(Words{0xC5000E, 0x1B1B, 0x1B1B, 0x1B1B, 0x1B1B, 0x1B1B, 0x1B1B, 0x1B1B, 0x1B1B, 0x1B1B, 0x1B1B, 0x1B1B,
              0x1B1B, 0x1B1B});
  r.run();
  for (unsigned c = 0; c < Mixer::kRouted; ++c) {
    EXPECT_EQ((*r.out)[c], Mixer::Block::value_type{}) << c;
    EXPECT_EQ((*r.rec)[c], Mixer::Block::value_type{}) << c;
  }
}

// Level words as the host computes them: a step of 6 dB down is 6 dB down
// within the 0.5 dB of the law's step; level 0 (or mute) is silence; the
// largest word (+6 dB) saturates at full scale.
TEST(Mixer, OutputLevelsScaleByTheirWordAndSaturate) {
  Rig r;
  for (unsigned f = 0; f < kFrames; ++f) (*r.play)[0][f] = f % 2 ? 0x400000 : -0x300000;
  r.set(level(0x41, level_word(-6)));
  r.set(level(0x42, 0));
  (*r.play)[1] = (*r.play)[0];
  r.set(level(0x43, 0x7FFFFF));
  (*r.play)[2] = (*r.play)[0];
  r.run();
  const double db = 20 * std::log10(static_cast<double>((*r.out)[0][1]) / 0x400000);
  EXPECT_NEAR(db, -6.0, 0.5);
  EXPECT_EQ((*r.out)[1][1], 0);
  EXPECT_EQ((*r.out)[2][1], 0x7FFFFF) << "+6 dB of half scale saturates";
  EXPECT_EQ((*r.out)[2][0], -0x5FFFFF) << "x 0x7FFFFF / 2^22, rounded once";
  EXPECT_EQ(r.mixer.take_meters().output[2], 0x7FFFFFu);
}

// Inputs reach the mix (bus 1, sources 24/25) through their levels and pans;
// each output hears the mix and its own playback channel.
TEST(Mixer, TheMixTakesInputsThroughLevelAndPanAndEachOutputAddsItsOwnChannel) {
  Rig r;
  for (unsigned f = 0; f < kFrames; ++f) (*r.in)[0][f] = 0x200000;
  for (unsigned f = 0; f < kFrames; ++f) (*r.play)[2][f] = 0x1000;
  r.set(routing({{1, 0x1819}, {2, 0x1819}, {7, 0x0001}}));
  r.set(pan(1, fixed(1 - 32 / 127.0), fixed(32 / 127.0)));
  r.run();
  const int32_t left = (*r.out)[0][0], right = (*r.out)[1][0];
  EXPECT_NEAR(left, 0x200000 * (1 - 32 / 127.0), 2);
  EXPECT_NEAR(right, 0x200000 * (32 / 127.0), 2);
  EXPECT_EQ((*r.out)[2][0], left + 0x1000) << "output 3: the mix's left and playback channel 3";
  EXPECT_EQ((*r.rec)[0][0], 0x200000) << "record channels take the input before its fader";

  r.set(level(1, 0));  // muted
  r.run();
  EXPECT_EQ((*r.out)[0][0], 0);
  EXPECT_EQ((*r.out)[2][0], 0x1000);

  // Two full-scale inputs in the same side clip, they do not wrap.
  r.set(level(1, 0x400000));
  r.set(pan(1, 0x7FFFFF, 0));
  r.set(pan(2, 0x7FFFFF, 0));
  for (unsigned f = 0; f < kFrames; ++f) (*r.in)[0][f] = (*r.in)[1][f] = -0x700000;
  r.run();
  EXPECT_EQ((*r.out)[0][0], -0x800000);
  EXPECT_EQ(r.mixer.take_meters().bus[0], 0x7FFFFFu);
}

// The monitor mix (bus 2, sources 28/29): gain bytes per source and side,
// 239 unity, then the level of 0x82.
TEST(Mixer, TheMonitorBusCarriesWhatTheMonitorMixSays) {
  Rig r;
  for (unsigned f = 0; f < kFrames; ++f) {
    (*r.in)[2][f] = 0x100000;
    (*r.play)[0][f] = 0x010000;
  }
  Words mm(26, 0);
  mm[0] = 0xC4001A;
  mm[3] = 239 << 8 | 120;  // input 3: unity left, about half right
  mm[13] = 239;            // playback channel 1: right only
  r.set(mm);
  r.set(routing({{1, 0x1C1D}}));
  r.run();
  EXPECT_EQ((*r.out)[0][0], 0x100000);
  EXPECT_NEAR((*r.out)[1][0], 0x100000 * 120 / 239.0 + 0x010000, 1);
  Mixer::Meters m = r.mixer.take_meters();
  EXPECT_EQ(m.bus[1], 0x100000u) << "both sides";
  EXPECT_EQ(m.bus[0], 0x100000u) << "bus 1: input 3 panned left at unity";

  r.set(level(0x82, 0));
  r.run();
  EXPECT_EQ((*r.out)[0][0], 0);
}

// Meters: inputs before their fader unless the meter point says after it;
// the trim of the input section scales the input everywhere.
TEST(Mixer, MetersAndTrims) {
  Rig r;
  for (unsigned f = 0; f < kFrames; ++f) (*r.in)[0][f] = f == 9 ? -0x200000 : 0x1000;
  r.set(level(1, level_word(-6), true));
  r.set(level(2, level_word(-6), false));
  (*r.in)[1] = (*r.in)[0];
  r.run();
  Mixer::Meters m = r.mixer.take_meters();
  EXPECT_NEAR(m.input[0], 0x100000, 0x100000 * 0.06);
  EXPECT_EQ(m.input[1], 0x200000u);
  EXPECT_EQ(r.mixer.take_meters().input[1], 0u) << "taken";

  r.set(Words{0xCC0004, 0, 206, 0x100000 | 0x40000});  // trim of one half
  r.run();
  EXPECT_EQ((*r.rec)[0][9], -0x100000);
  EXPECT_EQ((*r.rec)[0][0], 0x800);
}

// The reverb: the sends feed it, its return goes into bus 1; while it is
// bypassed, or nothing is sent, it adds nothing; an impulse rings on and dies.
TEST(Mixer, TheReverbRingsOnAfterAnImpulseSentIntoIt) {
  Rig r;
  Words taps(53, 0);
  taps[0] = 0xCA0035;
  for (unsigned k = 0; k < 14; ++k) {
    taps[1 + 2 * k] = 100 + 37 * k;
    taps[2 + 2 * k] = fixed(k % 2 ? -0.3 : 0.3);
  }
  const uint32_t delays[] = {1557, 1617, 1491, 1422, 1277, 1356, 1188, 1116, 225, 341};
  for (unsigned j = 0; j < 10; ++j) taps[29 + j] = delays[j];
  for (unsigned k = 0; k < 13; ++k) taps[39 + k] = 50 + 113 * k;
  r.set(taps);
  // Decay gain 0.84, wet levels 0.9 and 0.8, damping, depth 10, a 1 Hz oscillator; bypassed.
  Words reverb{0xCB000B, fixed(0.84), fixed(0.9), fixed(0.8), fixed(0.84 * 0.316), fixed(1 - 0.316),
               fixed(0.316 * 0.9), fixed(1 - 0.316 * 0.9), 10, fixed(2 * std::sin(3.14159265 / 48000)), 1};
  r.set(reverb);
  r.set(Words{0xCE0003, 0, fixed(1.0)});  // input 1 sends at unity
  r.set(pan(1, 0, 0x7FFFFF));              // its dry sound only on the right
  r.set(routing({{1, 0x1819}}));
  auto left_energy = [&](unsigned stretches) {
    double e = 0;
    for (unsigned i = 0; i < stretches; ++i) {
      r.run();
      for (unsigned f = 0; f < kFrames; ++f) e += std::pow(static_cast<double>((*r.out)[0][f]), 2);
      (*r.in)[0].fill(0);
    }
    return e;
  };
  (*r.in)[0][0] = 0x400000;
  EXPECT_EQ(left_energy(40), 0.0) << "bypassed";

  reverb.back() = 0;
  r.set(reverb);
  (*r.in)[0][0] = 0x400000;
  const double first = left_energy(40);
  const double later = left_energy(40);
  EXPECT_GT(first, 0.0);
  EXPECT_LT(later, first / 4) << "it dies away";
  EXPECT_GT(later, 0.0);

  // Nothing sent: the dry sound passes unchanged.
  r.set(Words{0xCE0003, 0, 0});
  for (int i = 0; i < 400; ++i) r.run();  // the tail dies out
  Rig::ramp(*r.in, 0);
  r.set(pan(1, 0x7FFFFF, 0));
  r.run();
  EXPECT_EQ((*r.out)[0], (*r.in)[0]);
}

}  // namespace
}  // namespace sim
