// Audio between the rings and the converters: bit-exact recording and
// playback, position counters, loopback and the meters in the MIB.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>

#include "card_host.h"

namespace sim::testing {
namespace {

using firmware::Family;
namespace fs = std::filesystem;

// The process id separates test programs running at once, the counter the directories within one
// program. The directory goes with the object, so it must outlive every use of its files.
class TempDir {
 public:
  TempDir() : path_(fs::temp_directory_path() / ("simcard-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// A frame is two 32-bit words, 8 bytes, and the 64 KB ring holds 8192 of them: frame 8193 is read
// at offset 8.
int32_t frame_word(CardHost& host, uint32_t ring, unsigned frame, unsigned channel) {
  return static_cast<int32_t>(host.word(ring + (frame * 8) % 0x10000 + 4 * channel));
}

// The card at 48 kHz with its rings known; the firmware started at a period boundary.
void bring_up_48k(CardHost& host, Family family = Family::Host) {
  ASSERT_TRUE(host.bring_up(family));
  // This message tells the card where the rings are, so it has to come before start_pairs.
  host.post(host.main_block(8));
}

// Rounds to a whole 24-bit step before the multiplication by 256, which moves the sample to the
// top of the word and leaves the low byte 0. At -6 dB the amplitude is 8388607 * 0.5012, about
// 4204263.
int32_t reference_tone(double f, double db, uint64_t n, double rate) {
  const double a = 8388607.0 * std::pow(10.0, db / 20.0);
  return static_cast<int32_t>(std::lround(a * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(n) / rate))) *
         256;
}

// The source is made inside the test because a file source needs the test's own directory;
// `expect` gives the full 32-bit ring word.
struct SourceCase {
  const char* name;
  std::function<InputSource(const fs::path& dir)> make;
  std::function<int32_t(unsigned frame, unsigned channel)> expect;
};
// Test names carry the case's name, not a dump of its bytes.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class InputSourceToRing : public ::testing::TestWithParam<SourceCase> {};

// What feeds input pair 2 appears frame for frame in its ring from the start.
TEST_P(InputSourceToRing, RecordsBitExact) {
  TempDir dir;
  CardConfig config;
  config.inputs[2] = GetParam().make(dir.path());
  CardHost host(config);
  bring_up_48k(host);
  host.start_pairs(0x04, 0);
  for (int i = 0; i < 100; ++i) host.run(1000);  // 4800 frames

  // The counter advances by 256 for every 32 frames. 4800 frames are 150 units, so it reads 38400,
  // which is also the byte offset 4800 * 8 in the ring.
  EXPECT_EQ(host.counter(false, 2), (4800u / 32) << 8);
  for (unsigned f = 0; f < 4800; ++f)
    for (unsigned ch = 0; ch < 2; ++ch)
      ASSERT_EQ(frame_word(host, input_ring(2), f, ch), GetParam().expect(f, ch)) << "frame " << f << " ch " << ch;
  // CardHost zeroes the block at the start, so a word that is still 0 was not overwritten with a
  // sample.
  EXPECT_EQ(host.word(input_ring(2) + 4800 * 8), 0u) << "nothing beyond the position";
}

// The two channels run in opposite directions, so swapped channels would show. Left goes from
// -10000 to 10993 and right from 0 to -8997, both within 16 bits.
fs::path write_wav(const fs::path& dir) {
  fs::path p = dir / "in.wav";
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  std::vector<short> frames(2 * 3000);
  for (unsigned i = 0; i < 3000; ++i) {
    frames[2 * i] = static_cast<short>(i * 7 - 10000);
    frames[2 * i + 1] = static_cast<short>(-static_cast<int>(i) * 3);
  }
  sf_writef_short(f, frames.data(), 3000);
  sf_close(f);
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, InputSourceToRing,
    ::testing::Values(
        SourceCase{"Tone",
                   [](const fs::path&) { return InputSource{InputSource::Kind::Tone, 1000, -6, {}, 0}; },
                   [](unsigned f, unsigned) { return reference_tone(1000, -6, f, 48000); }},
        SourceCase{"WavFileThenSilence",
                   [](const fs::path& d) { return InputSource{InputSource::Kind::File, 0, 0, write_wav(d), 0}; },
                   [](unsigned f, unsigned ch) -> int32_t {
                     // The file has 3000 frames and the test records 4800, so the last 1800 check
                     // what follows the end of the file.
                     if (f >= 3000) return 0;
                     int v = ch == 0 ? static_cast<short>(f * 7 - 10000) : -static_cast<int>(f) * 3;
                     // A 16-bit sample fills the upper half of the ring word: -10000 is expected
                     // as -655360000.
                     return v * 65536;
                   }},
        SourceCase{"MissingFileIsSilence",
                   [](const fs::path& d) { return InputSource{InputSource::Kind::File, 0, 0, d / "none.wav", 0}; },
                   [](unsigned, unsigned) { return 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// libsndfile scales integer reads to the full 32 bits, so a 24-bit sample comes back times 256 and
// compares directly with a ring word. `info` must come in zeroed; the open fills in the frame
// count that sizes the buffer.
std::vector<int32_t> read_wav(const fs::path& p, SF_INFO& info) {
  SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << p;
  if (!f) return {};
  std::vector<int32_t> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_int(f, frames.data(), info.frames);
  sf_close(f);
  return frames;
}

// Frames the host wrote into output ring 1 are played into its WAV file, the
// ring read around its end; the converter keeps 24 bits.
TEST(OutputRing, PlaysBitExactIntoTheWavFile) {
  TempDir dir;
  CardConfig config;
  config.outputs[1] = {OutputSink::Kind::File, dir.path() / "out" / "pair2.wav"};
  CardHost host(config);
  bring_up_48k(host);
  for (unsigned f = 0; f < 8192; ++f) {
    host.put_word(output_ring(1) + 8 * f, static_cast<uint32_t>((static_cast<int32_t>(f) * 1021 - 4000000) * 256));
    // The 0x7F lies below the 24 bits that are kept, and the expected values further down leave it
    // out.
    host.put_word(output_ring(1) + 8 * f + 4, static_cast<uint32_t>(-static_cast<int32_t>(f) * 256) | 0x7F);
  }
  host.start_pairs(0, 0x02);
  for (int i = 0; i < 200; ++i) host.run(1000);  // 9600 frames: once round the ring and on
  host.stop_pairs(0, 0x02);
  EXPECT_LT(host.counter(true, 1), 256u);
  // The card is still alive here, so its output has to be flushed before the file is read back.
  host.card().flush_outputs();

  SF_INFO info{};
  auto got = read_wav(config.outputs[1].file, info);
  ASSERT_EQ(info.frames, 9600);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, 48000);
  for (unsigned f = 0; f < 9600; ++f) {
    // File frames 8192 to 9599 come from the second pass and repeat ring frames 0 to 1407.
    const unsigned r = f % 8192;
    ASSERT_EQ(got[2 * f], (static_cast<int32_t>(r) * 1021 - 4000000) * 256) << f;
    ASSERT_EQ(got[2 * f + 1], -static_cast<int32_t>(r) * 256) << f;
  }
}

TEST(Loopback, AnInputHearsWhatItsOutputPlays) {
  CardConfig config;
  // The last field names the output pair to listen to: 3, the pair behind output_ring(3) and start
  // bit 0x08.
  config.inputs[0] = {InputSource::Kind::Loopback, 0, 0, {}, 3};
  CardHost host(config);
  bring_up_48k(host);
  for (unsigned f = 0; f < 2000; ++f) host.put_word(output_ring(3) + 8 * f, f << 8);
  host.start_pairs(0x01, 0x08);
  for (int i = 0; i < 40; ++i) host.run(1000);
  // 40 ms at 48 kHz are 1920 frames, fewer than the 2000 written, so each compared frame has its
  // own value.
  for (unsigned f = 0; f < 1920; ++f) ASSERT_EQ(frame_word(host, input_ring(0), f, 0), static_cast<int32_t>(f << 8));
  host.stop_pairs(0, 0x08);
  host.run(1000);
  // The extra millisecond covers frames 1920 to 1967. The output ring still holds 1930 << 8 at
  // this frame, so a 0 shows that it is no longer heard.
  EXPECT_EQ(frame_word(host, input_ring(0), 1930, 0), 0) << "a stopped output plays silence";
}

TEST(Counters, MoveAtRateOver32WhileRunningAndReadBelow256Stopped) {
  CardHost host{CardConfig{}};
  bring_up_48k(host);
  host.post(host.main_block(4));  // 44.1 kHz
  host.start_pairs(0x01, 0x10);
  uint32_t last = 0;
  for (int i = 1; i <= 50; ++i) {
    ASSERT_TRUE(host.next_mib());
    uint32_t c = host.counter(true, 4);
    EXPECT_GE(c, last);
    last = c;
  }
  // The host clock starts at 1,000,000 us and bring-up does not advance it, so the pairs started
  // at that time. This runs the remainder of the first second; the 50 MIBs above must take less
  // than that, or the unsigned subtraction wraps.
  host.run(1'000'000 - (host.now() - 1'000'000));  // one second after the start
  EXPECT_EQ(host.counter(true, 4), (44100u / 32) << 8);
  EXPECT_EQ(host.counter(false, 0), (44100u / 32) << 8);
  EXPECT_EQ(host.counter(true, 0), 0u) << "never started";
  EXPECT_EQ(host.word(kMib + 2144) >> 8, 44100u / 32) << "time counter";

  for (int s = 0; s < 100; ++s) host.run(1'000'000);  // the 17-bit unit count wraps
  // 101 seconds make 4454100 frames or 139190 whole units; less 131072 that leaves 8118. The
  // 64-bit product avoids overflow.
  const uint32_t units = static_cast<uint32_t>(44100ull * 101 / 32 % 0x20000);
  EXPECT_EQ(host.counter(true, 4), units << 8);

  host.stop_pairs(0x01, 0x10);
  EXPECT_LT(host.counter(true, 4), 256u);
  EXPECT_LT(host.counter(false, 0), 256u);
}

TEST(Counters, PairsBeyondTheFamilysCountDoNotStart) {
  CardConfig config;
  config.subsystem_id = 0x7F34;
  CardHost host(config);
  bring_up_48k(host, Family::Vire);  // three pairs
  // Asks for six pairs each way; with three available, index 2 is the last that may move.
  host.start_pairs(0x3F, 0x3F);
  host.run(10'000);
  EXPECT_GT(host.counter(true, 2), 0u);
  EXPECT_EQ(host.counter(true, 3), 0u);
  EXPECT_EQ(host.counter(false, 5), 0u);
}

struct PeakCase {
  const char* name;
  Family family;
  uint16_t subsystem;
  Board board;
  bool playback_in_33;  // output peaks 1-6 also in words 33-38
};
void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

class Peaks : public ::testing::TestWithParam<PeakCase> {};

// The meters of a MIB are the largest magnitudes of the frames moved since the
// MIB before it.
TEST_P(Peaks, MatchTheFramesMovedInThePeriod) {
  const auto& p = GetParam();
  CardConfig config;
  config.subsystem_id = p.subsystem;
  config.board = p.board;
  config.inputs[0] = {InputSource::Kind::Tone, 440, -12, {}, 0};
  CardHost host(config);
  bring_up_48k(host, p.family);
  // The rest of the output rings is 0, so these three samples alone decide the output peaks. The
  // negative ones show that magnitudes are measured.
  host.put_word(output_ring(0) + 8 * 5, 0x123456u << 8);
  host.put_word(output_ring(0) + 8 * 5 + 4, static_cast<uint32_t>(-0x345678 * 256));
  host.put_word(output_ring(1) + 8 * 7 + 4, 0x800000u << 8);  // most negative: full scale
  // Waiting for a MIB first puts the start on a period boundary, so the next MIB covers exactly
  // the frames since the start.
  ASSERT_TRUE(host.next_mib());
  host.start_pairs(0x01, 0x03);
  ASSERT_TRUE(host.next_mib(1000));

  // This MIB measured every frame since the start: all the ring holds so far.
  uint32_t tone_peak = 0;
  // Frames not yet recorded are still 0 and cannot raise the maximum, so scanning the whole ring
  // is correct. The left channel is enough because the tone is the same on both.
  for (unsigned f = 0; f < 0x2000; ++f)
    tone_peak = std::max<uint32_t>(tone_peak, static_cast<uint32_t>(std::abs(frame_word(host, input_ring(0), f, 0) >> 8)));

  EXPECT_EQ(host.mib_word(29), tone_peak);
  EXPECT_EQ(host.mib_word(30), tone_peak);
  EXPECT_EQ(host.mib_word(41), 0x123456u);
  EXPECT_EQ(host.mib_word(42), 0x345678u);
  // The magnitude of 0x800000 is 8388608, one more than 24 signed bits can hold, so the meter is
  // expected to stop at 0x7FFFFF.
  EXPECT_EQ(host.mib_word(44), 0x7FFFFFu);
  EXPECT_EQ(host.mib_word(7) >> 16 & 3, 1u) << "output pair 1 has signal";
  EXPECT_EQ(host.mib_word(8) >> 16 & 3, 3u) << "output pair 2 at full scale";
  EXPECT_EQ(host.mib_word(1) >> 16 & 3, 1u) << "input pair 1 has signal";
  EXPECT_EQ(host.mib_word(2), 0u) << "input pair 2 is silent";
  if (p.playback_in_33) {
    EXPECT_EQ(host.mib_word(33), 0x123456u);
    EXPECT_EQ(host.mib_word(34), 0x345678u);
    EXPECT_EQ(host.mib_word(36), 0x7FFFFFu);
  } else {
    EXPECT_EQ(host.mib_word(33), 0u) << "input peaks 5 and up";
  }

  ASSERT_TRUE(host.next_mib(1000));
  // The ring takes about 170 ms to come round, so the sample in frame 5 is not played again in
  // this period.
  EXPECT_EQ(host.mib_word(41), 0u) << "each MIB measures its own period";
}

INSTANTIATE_TEST_SUITE_P(Families, Peaks,
                         ::testing::Values(PeakCase{"Nova", Family::Vnov, 0x7F32, Board::Nova, false},
                                           PeakCase{"Alto", Family::Host, 0x7F30, Board::Standard, true},
                                           PeakCase{"Vireo", Family::Vire, 0x7F35, Board::Standard, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sim::testing
