// The card's mixer through the client access library on a booted machine
// with one Vireo Nova: a WAV file routed at unity arrives bit-exact in the
// output file; levels, mute, pan, another source and the monitor bus change
// what the output meters show as their laws say; the meters of silence, a
// -12 dBFS tone and a clipped output; and the S/PDIF cable pulled out of a
// card locked to it, then plugged in again.
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "kx_pc.h"
#include "wav_samples.h"

namespace {

using kx_system_test::eventually;
using kx_system_test::KxPc;
using test_support::read_wav;

// Material nobody here wrote: a 48 kHz mono 16-bit speech file of alsa-utils.
constexpr const char* kSpeech = "/usr/share/sounds/alsa/Front_Center.wav";

// Inputs 1/2: the speech file; 3/4: a tone at -12 dBFS; 5/6: a tone at -1 dBFS.
constexpr const char* const kNova =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\n"
    "input1 = file /usr/share/sounds/alsa/Front_Center.wav\n"
    "input2 = tone 1000 -12\ninput3 = tone 440 -1\noutput1 = file out1.wav\n";

constexpr double kFullScale = 0x7FFFFF;
constexpr int kRouting = 0x6000;  // | destination
constexpr int kSilence = 0x1B, kMixLeft = 0x18, kMixRight = 0x19, kBus2Left = 0x1C;

int id(int channel, int block, int parameter) { return channel << 16 | block << 8 | parameter; }
int level_of(int channel) { return id(channel, 0x04, 1); }
int mute_of(int channel) { return id(channel, 0x06, 1); }
int pan_of(int channel) { return id(channel, 0x05, 1); }
int peak_of(int channel) { return id(channel, 0x51, 1); }


// A booted machine with one card, the test its client.
template <const char* const* Description>
class OneCardClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pc_.error(), "");
    client_ = kx_open(nullptr, 0);
    ASSERT_GT(client_, 0);
  }
  void set(int control, int value) { ASSERT_EQ(kx_set_control(client_, 0, control, value), 1) << std::hex << control; }
  // The peak the client was handed since its last read, as a fraction of full scale.
  double peak(int channel) {
    int value = 0;
    EXPECT_EQ(kx_get_control(client_, 0, peak_of(channel), &value), 1);
    return static_cast<uint32_t>(value) / 256 / kFullScale;
  }
  // Waits for two reads of a period in a row near `expected`.
  double steady_peak(int channel, double expected, double tolerance) {
    double p = -1;
    eventually([&] {
      p = peak(channel);
      if (std::abs(p - expected) > tolerance) return false;
      const double again = peak(channel);
      return again != 0 || expected == 0 ? std::abs(again - expected) <= tolerance : false;
    });
    return p;
  }

  KxPc pc_{*Description};
  int client_ = 0;
};

constexpr const char* const* kNovaCard = &kNova;
using NovaMixer = OneCardClient<kNovaCard>;

TEST_F(NovaMixer, AFileRoutedAtUnityArrivesBitExactInTheOutputFile) {
  SF_INFO info;
  const std::vector<int> speech = read_wav(kSpeech, info);
  ASSERT_FALSE(speech.empty()) << kSpeech << " (alsa-utils) is missing";
  ASSERT_EQ(info.channels, 1);
  set(kRouting | 0x41, 0);  // output 1 from input 1
  set(kRouting | 0x42, 1);  // output 2 from input 2
  ASSERT_EQ(kx_allocate_channels(client_, 0, nullptr, 0x1, 0x1), 0);
  // The input pair's start plays the file from its beginning; the output pair
  // runs alongside, so the output file keeps the file's silent stretches too.
  ASSERT_EQ(kx_start_channels(client_, 0, 0x1, 0x1, true, false), 0);
  const std::string out = (pc_.root() / "out1.wav").string();
  std::vector<int> got;
  ASSERT_TRUE(eventually([&] {
    got = read_wav(out, info);
    return info.frames > static_cast<sf_count_t>(speech.size()) + 48000;
  })) << "the output file holds " << info.frames << " frames";
  ASSERT_EQ(kx_stop_channels(client_, 0, 0x1, 0x1), 0);

  size_t first = 0;
  while (first < speech.size() && speech[first] == 0) ++first;
  ASSERT_LT(first, speech.size());
  bool found = false;
  for (size_t at = 0; !found && at + speech.size() - first <= got.size() / 2; ++at) {
    if (got[2 * at] != speech[first]) continue;
    size_t n = first;
    while (n < speech.size() && got[2 * (at + n - first)] == speech[n] && got[2 * (at + n - first) + 1] == speech[n]) ++n;
    found = n == speech.size();
  }
  EXPECT_TRUE(found) << "every sample of the file, unchanged, in both channels of output 1";
}

TEST_F(NovaMixer, LevelsMutePanAnotherSourceAndTheMonitorBus) {
  const double tone = std::pow(10.0, -12 / 20.0);
  // Output 1 from input 3 (the -12 dBFS tone): the routing switches what is heard.
  set(kRouting | 0x41, 2);
  EXPECT_NEAR(steady_peak(0x41, tone, 0.01), tone, 0.01);
  EXPECT_NEAR(peak(3), tone, 0.01) << "the input's own meter";

  // A fader 6 dB lower (0.5 dB a step at the top of the law).
  set(level_of(0x41), 43);
  const double down = steady_peak(0x41, tone / 2, 0.02);
  EXPECT_NEAR(20 * std::log10(down / tone), -6.0, 0.5);
  set(mute_of(0x41), 1);
  EXPECT_EQ(steady_peak(0x41, 0, 0), 0.0) << "mute silences it";
  set(mute_of(0x41), 0);
  set(level_of(0x41), 55);
  EXPECT_NEAR(steady_peak(0x41, tone, 0.01), tone, 0.01);

  // Pan: outputs 1 and 2 from the mix, only input 3 in it, panned at 32 of 127.
  for (int in : {1, 2, 4, 5, 6, 7, 8, 9, 10}) set(mute_of(in), 1);
  set(pan_of(3), 32);
  set(kRouting | 0x41, kMixLeft);
  set(kRouting | 0x42, kMixRight);
  EXPECT_NEAR(steady_peak(0x41, tone * 95 / 127, 0.01), tone * 95 / 127, 0.01);
  EXPECT_NEAR(steady_peak(0x42, tone * 32 / 127, 0.01), tone * 32 / 127, 0.01);
  set(pan_of(3), 127);
  EXPECT_EQ(steady_peak(0x41, 0, 0), 0.0) << "hard right";
  EXPECT_NEAR(steady_peak(0x42, tone, 0.01), tone, 0.01);

  // The monitor bus: only input 3 on, at gain 120 panned left.
  std::vector<kx_control_node_type> off;
  for (int source : {1, 2, 4, 5, 6, 7, 8, 9, 10, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x81})
    off.push_back({id(source, 0xC4, 3), 0});
  off.push_back({id(3, 0xC4, 1), 120});
  off.push_back({id(3, 0xC4, 2), 0});
  kx_set_controls(client_, 0, static_cast<int>(off.size()), off.data());
  set(kRouting | 0x41, kBus2Left);
  const double bus = tone * 120 / 239;
  EXPECT_NEAR(steady_peak(0x41, bus, 0.01), bus, 0.01);
  int value = 0;
  EXPECT_EQ(kx_get_control(client_, 0, id(0x82, 0x52, 1), &value), 1);
  EXPECT_TRUE(eventually([&] {
    kx_get_control(client_, 0, id(0x82, 0x52, 1), &value);
    return std::abs(static_cast<uint32_t>(value) / 256 / kFullScale - bus) < 0.01;
  })) << "the monitor bus's own meter";
}

TEST_F(NovaMixer, MetersOfSilenceAToneAndAClippedOutput) {
  set(kRouting | 0x41, kSilence);
  set(kRouting | 0x43, 4);  // output 3 from input 5, the -1 dBFS tone
  set(level_of(0x43), 67);  // +6 dB: clipped
  std::vector<kx_control_node_type> meters{{peak_of(0x41), 0}, {peak_of(7), 0}, {peak_of(3), 0}, {peak_of(0x43), 0}};
  const double tone = std::pow(10.0, -12 / 20.0);
  EXPECT_TRUE(eventually([&] {
    for (auto& m : meters) m.value = 0;
    kx_get_controls(client_, 0, static_cast<int>(meters.size()), meters.data());
    auto fraction = [](const kx_control_node_type& m) { return static_cast<uint32_t>(m.value) / 256 / kFullScale; };
    return meters[0].value == 0 && meters[1].value == 0 && std::abs(fraction(meters[2]) - tone) < 0.01 &&
           static_cast<uint32_t>(meters[3].value) == 0x7FFFFF00u;  // 0x7FFFFF, in the upper 24 bits
  })) << "silent output 1 and input 7, input 3 at -12 dBFS, output 3 at full scale: " << std::hex << meters[0].value
      << ' ' << meters[1].value << ' ' << meters[2].value << ' ' << meters[3].value;
}

TEST_F(NovaMixer, TheSpdifCablePulledOutAndPluggedInAgain) {
  const int measured_rate = 0x5401, spdif_signal = id(9, 0x01, 3), clock_source = 0x2601;
  set(clock_source, 3);  // S/PDIF
  int value = 0;
  auto reads = [&](int control, int expected) {
    return eventually([&] { return kx_get_control(client_, 0, control, &value) == 1 && value == expected; });
  };
  EXPECT_TRUE(reads(measured_rate, 480000)) << value;
  EXPECT_TRUE(reads(spdif_signal, 1));

  ASSERT_EQ(kx_system_test::simpc({"--root", pc_.root().string(), "cable", "1", "spdif", "none"}, "/dev/null"), 0);
  EXPECT_TRUE(reads(measured_rate, 0)) << "unlocked: " << value;
  EXPECT_TRUE(reads(spdif_signal, 0));

  ASSERT_EQ(kx_system_test::simpc({"--root", pc_.root().string(), "cable", "1", "spdif", "44100"}, "/dev/null"), 0);
  EXPECT_TRUE(reads(measured_rate, 441000)) << "locked again, at the new rate: " << value;
  EXPECT_TRUE(reads(spdif_signal, 1));
}

// The Vireo Kappa's effects driven by the service's own words: input 1's
// equaliser lifts its 1 kHz tone by the middle band's +12 dB; its compressor,
// threshold -30 dBFS and ratio 4, holds the -18 dBFS tone at -27 dBFS; the
// reverb returns what is sent into it.
constexpr const char* const kKappa =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\ninput1 = tone 1000 -18\n";
constexpr const char* const* kKappaCard = &kKappa;
using KappaInserts = OneCardClient<kKappaCard>;

TEST_F(KappaInserts, TheEqualiserAndTheCompressorOfAnInputActOnItsSound) {
  const double tone = std::pow(10.0, -18 / 20.0);
  EXPECT_NEAR(steady_peak(1, tone, 0.005), tone, 0.005) << "bypassed at first";
  set(id(1, 0x03, 1), 24);  // treble 0 dB
  set(id(1, 0x03, 2), 24);  // bass 0 dB
  set(id(1, 0x03, 3), 48);  // middle +12 dB
  set(id(1, 0x03, 4), 15);  // at 1000 Hz
  set(id(1, 0x03, 5), 0);   // on
  const double lifted = tone * std::pow(10.0, 12 / 20.0);
  EXPECT_NEAR(20 * std::log10(steady_peak(1, lifted, lifted * 0.06) / tone), 12.0, 0.5);
  set(id(1, 0x03, 5), 1);
  EXPECT_NEAR(steady_peak(1, tone, 0.005), tone, 0.005) << "bypassed again";

  set(id(1, 0x02, 1), 12);  // threshold -30 dB
  set(id(1, 0x02, 2), 12);  // ratio 4
  set(id(1, 0x02, 3), 0);   // attack 1 ms
  set(id(1, 0x02, 4), 43);  // release 2 s
  set(id(1, 0x02, 5), 0);   // on
  const double held = std::pow(10.0, -27 / 20.0);
  EXPECT_NEAR(20 * std::log10(steady_peak(1, held, held * 0.06)), -27.0, 0.5);
}

// The Kappa's reverb: input 1 panned hard right and input 2 muted leave output
// 1 (the mix's left) silent until the reverb, sent input 1 at 100, rings there.
TEST_F(KappaInserts, TheReverbReturnsWhatTheSendsFeedItIntoTheMix) {
  set(pan_of(1), 127);
  set(mute_of(2), 1);
  EXPECT_EQ(steady_peak(0x41, 0, 0), 0.0);
  set(id(1, 0x41, 1), 100);  // input 1's send
  set(0x0705, 0);            // reverb on
  EXPECT_TRUE(eventually([&] { return peak(0x41) > 0.001; })) << "the reverb's return on the left";
  set(0x0705, 1);
  EXPECT_EQ(steady_peak(0x41, 0, 0), 0.0) << "bypassed again";
}

}  // namespace
