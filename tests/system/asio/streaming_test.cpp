// asiohost streams through every pair of two cards at once on the master
// card's clock: what it plays reaches the cards' outputs and what the cards'
// inputs receive reaches its recording, sample for sample.
#include <sndfile.h>

#include <cstring>
#include <fstream>
#include <random>

#include "asio_pc.h"

namespace {

using asio_test::Host;
using asio_test::Lockstep;
using asio_test::word_after;
using kx_system_test::KxPc;
namespace fs = std::filesystem;

// A large buffer: the service sends the cards their starts one after the
// other, so the first card may run some milliseconds ahead of the last.
constexpr int kBufferFrames = 1024;
const char* const kSounds = "/usr/share/sounds/alsa";
const char* const kInputSounds[] = {"Front_Center", "Front_Left", "Front_Right", "Rear_Center",
                                    "Rear_Left",    "Rear_Right", "Side_Left",   "Side_Right"};

struct Audio {
  int channels = 0;
  std::vector<int32_t> samples;  // interleaved, left-justified
  int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
  int32_t at(int64_t frame, int channel) const {
    return frame >= 0 && frame < frames() ? samples[static_cast<size_t>(frame) * channels + channel] : 0;
  }
};

Audio read_audio(const fs::path& path) {
  SF_INFO info{};
  Audio a;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << path;
  if (!f) return a;
  a.channels = info.channels;
  a.samples.resize(static_cast<size_t>(info.frames) * info.channels);
  sf_readf_int(f, a.samples.data(), info.frames);
  sf_close(f);
  return a;
}

// Stereo noise with every 24-bit value possible, left and right apart.
void write_noise(const fs::path& path, int frames) {
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::mt19937 random(18);
  std::vector<int32_t> samples(2 * static_cast<size_t>(frames));
  for (auto& s : samples) s = static_cast<int32_t>(random() & 0xFFFFFF00u);
  sf_writef_int(f, samples.data(), frames);
  sf_close(f);
}

// Two cards: a Vireo Nova with five pairs (the master) and a Vireo Kappa with
// three; every input reads a file and every output writes one.
std::string two_cards(const std::vector<std::string>& inputs) {
  std::string s =
      "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\n";
  for (int p = 0; p < 5; ++p)
    s += "input" + std::to_string(p + 1) + " = file " + inputs[p] + "\noutput" + std::to_string(p + 1) +
         " = file out-0-" + std::to_string(p) + ".wav\n";
  s += "\n[card1]\nslot = 4\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\ndsp_version = 0x0301\n";
  for (int p = 0; p < 3; ++p)
    s += "input" + std::to_string(p + 1) + " = file " + inputs[5 + p] + "\noutput" + std::to_string(p + 1) +
         " = file out-1-" + std::to_string(p) + ".wav\n";
  return s;
}

std::string channel_list(int count) {
  std::string s;
  for (int c = 0; c < count; ++c) s += (c ? "," : "") + std::to_string(c);
  return s;
}

struct StreamRun {
  std::string play;
  std::vector<std::string> inputs;  // one file per pair, in card order
  bool wide = false;                // 32-bit samples (control 0x2B01 = 1)
};

class Streaming : public ::testing::Test {
 protected:
  // Plays `run.play` to all 16 outputs and records all 16 inputs, the clock
  // stepped in lockstep; then shuts the machine down so the output files are whole.
  void stream(const StreamRun& run) {
    pc_ = std::make_unique<KxPc>(two_cards(run.inputs));
    ASSERT_EQ(pc_->error(), "");
    const int client = kx_open(nullptr, 0);
    ASSERT_GT(client, 0);
    ASSERT_EQ(kx_set_control(client, 0, quen::SET_DSP_BUFFER_SIZE, kBufferFrames), 1);
    ASSERT_EQ(kx_set_control(client, 0, quen::PANEL_OPTION_2B01, run.wide ? 1 : 0), 1);
    // Every output plays its own playback pair and every record pair takes
    // its own input, as at the firmware's start (the service's routing puts
    // the inputs' mix on the outputs).
    for (int card = 0; card < 2; ++card)
      for (uint32_t k = 1; k <= 5; ++k) {
        ASSERT_EQ(kx_set_control(client, card, quen::ROUTING_WORDS + k, ((10 + 2 * k) << 8) | (11 + 2 * k)), 1);
        ASSERT_EQ(kx_set_control(client, card, quen::ROUTING_WORDS + 6 + k, ((2 * k - 2) << 8) | (2 * k - 1)), 1);
      }
    // And every input's trim at 0 dB.
    for (int card = 0; card < 2; ++card)
      for (uint32_t n = 1; n <= 10; ++n)
        kx_set_control(client, card, quen::control_id(quen::input_channel(n), quen::BLOCK_INPUT_SECTION, quen::INPUT_TRIM),
                       24);
    // The output counters of the Nova's first pair and of the Kappa's third
    // (the driver's reference, the last output given).
    std::vector<const volatile uint32_t*> counters;
    for (int card = 0; card < 2; ++card) {
      SharedMemoryInfo smi{};
      ASSERT_TRUE(kx_get_shared_memory(0, card, &smi));
      counters.push_back(reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(smi.words[SMI_POSITIONS])) +
                         6 + (card == 0 ? 0 : 2));
    }

    int64_t longest = read_audio(run.play).frames();
    for (const auto& in : run.inputs) longest = std::max(longest, read_audio(in).frames());
    const int64_t switches = longest / kBufferFrames + 8;
    recording_ = pc_->root() / "recording.wav";
    Host host({"--play", run.play, "--outputs", channel_list(16), "--record", recording_.string(), "--inputs",
               channel_list(16), "--switches", std::to_string(switches), "--wait-for-go"});
    ASSERT_NE(host.read_until("ready"), "") << host.all();
    const std::string latencies = host.lines_starting("latencies").at(0);
    extra_ = word_after(latencies, std::to_string(word_after(latencies, "latencies"))) - kBufferFrames - 94;
    ASSERT_GE(extra_, 0) << latencies;
    for (const auto& l : host.lines_starting("channel "))
      EXPECT_NE(l.find(run.wide ? "Int32LSB" : "Int16LSB"), std::string::npos) << l;

    const auto* card_time = reinterpret_cast<const volatile uint32_t*>(kx_get_mib_address(0, 1) + 2144);
    const auto* first_card_time = reinterpret_cast<const volatile uint32_t*>(kx_get_mib_address(0, 0) + 2144);
    k32::clock::set_manual(true);
    ASSERT_TRUE(asio_test::settle_cards({first_card_time, card_time}));
    host.send("go");
    const std::string started = host.read_until("started ");
    ASSERT_NE(started, "") << host.all();
    Lockstep step(host, counters, card_time, kBufferFrames, static_cast<int>(word_after(host.lines_starting("rate ").at(0), "rate")));
    const bool ok = step.run(switches);
    k32::clock::set_manual(false);
    ASSERT_TRUE(ok) << step.failure() << "\n" << host.all();
    ASSERT_EQ(host.wait(), 0) << host.all();
    kx_close(client);
    ASSERT_EQ(kx_system_test::simpc({"--root", pc_->root().string(), "shutdown"}, pc_->root() / "shutdown.log"), 0);
  }

  // The output file of `card`'s pair `pair` holds `expected` after extra + one buffer of silence.
  void expect_output(int card, int pair, const Audio& expected) {
    const Audio out = read_audio(pc_->root() / ("out-" + std::to_string(card) + "-" + std::to_string(pair) + ".wav"));
    ASSERT_EQ(out.channels, 2);
    const int64_t lead = extra_ + kBufferFrames;
    ASSERT_GE(out.frames(), lead + expected.frames()) << "card " << card << " pair " << pair;
    int wrong = 0;
    for (int64_t f = 0; f < lead + expected.frames() && wrong < 5; ++f)
      for (int c = 0; c < 2; ++c) {
        const int32_t want = expected.at(f - lead, c % expected.channels) & ~0xFF;
        if (out.at(f, c) != want) {
          ADD_FAILURE() << "card " << card << " pair " << pair << " frame " << f << " channel " << c << ": "
                        << out.at(f, c) << " for " << want;
          ++wrong;
        }
      }
  }

  // The recording's pair `global` holds `expected` after one buffer of silence.
  void expect_input(int global, const Audio& expected, bool wide) {
    const Audio rec = read_audio(recording_);
    ASSERT_EQ(rec.channels, 16);
    ASSERT_GE(rec.frames(), kBufferFrames + expected.frames());
    int wrong = 0;
    for (int64_t f = 0; f < kBufferFrames + expected.frames() && wrong < 5; ++f)
      for (int c = 0; c < 2; ++c) {
        int32_t want = expected.at(f - kBufferFrames, c % expected.channels) & ~0xFF;
        if (!wide) want &= ~0xFFFF;
        if (rec.at(f, 2 * global + c) != want) {
          ADD_FAILURE() << "input pair " << global << " frame " << f << " channel " << c << ": "
                        << rec.at(f, 2 * global + c) << " for " << want;
          ++wrong;
        }
      }
  }

  std::unique_ptr<KxPc> pc_;
  fs::path recording_;
  long long extra_ = 0;
};

TEST_F(Streaming, SixteenBitSamplesGoThroughEveryPairOfTwoCardsBitExact) {
  StreamRun run;
  run.play = std::string(kSounds) + "/Noise.wav";
  for (const char* name : kInputSounds) run.inputs.push_back(std::string(kSounds) + "/" + name + ".wav");
  stream(run);
  const Audio played = read_audio(run.play);
  for (int card = 0; card < 2; ++card)
    for (int pair = 0; pair < (card == 0 ? 5 : 3); ++pair) expect_output(card, pair, played);
  for (int global = 0; global < 8; ++global) expect_input(global, read_audio(run.inputs[global]), false);
}

TEST_F(Streaming, ThirtyTwoBitSamplesKeepTheCardsTwentyFourBits) {
  char dir[] = "/tmp/asio-noise-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  StreamRun run;
  run.wide = true;
  run.play = std::string(dir) + "/play.wav";
  write_noise(run.play, 12000);
  for (int i = 0; i < 8; ++i) {
    run.inputs.push_back(std::string(dir) + "/in" + std::to_string(i) + ".wav");
    write_noise(run.inputs.back(), 9000 + 500 * i);
  }
  stream(run);
  const Audio played = read_audio(run.play);
  for (int card = 0; card < 2; ++card)
    for (int pair = 0; pair < (card == 0 ? 5 : 3); ++pair) expect_output(card, pair, played);
  for (int global = 0; global < 8; ++global) expect_input(global, read_audio(run.inputs[global]), true);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
