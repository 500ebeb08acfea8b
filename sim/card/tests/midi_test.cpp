// The MIDI rings in the mailboxes, the card's MIDI port at the wire rate with
// its sources and sinks, and the answers to time-code requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "card_host.h"
#include "midi_port.h"
#include "midi_file.h"
#include "quen/mailbox.h"

namespace sim::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kOutRing = kMob + quen::MOB_MIDI_OUT_RING;
constexpr uint32_t kOutWrite = kMob + quen::MOB_MIDI_OUT_WRITE_INDEX;
constexpr uint32_t kOutRead = kMib + quen::MIB_MIDI_OUT_READ_INDEX;
constexpr uint32_t kInRing = kMib + quen::MIB_MIDI_IN_RING;
constexpr uint32_t kInWrite = kMib + quen::MIB_MIDI_IN_WRITE_INDEX;
constexpr uint32_t kInRead = kMob + quen::MOB_MIDI_IN_READ_INDEX;
const Bytes kRequest(std::begin(quen::MIDI_POSITION_REQUEST), std::end(quen::MIDI_POSITION_REQUEST));

Bytes load(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class MidiHost : public CardHost {
 public:
  explicit MidiHost(const CardConfig& c) : CardHost(c) {}

  // The host side of MIDI-out: write bytes while the ring has room, a
  // millisecond at a time.
  void send(const Bytes& bytes) {
    for (uint8_t b : bytes) {
      for (int wait = 0; (memory()[kOutWrite] + 1) % 9 == memory()[kOutRead]; ++wait) {
        ASSERT_LT(wait, 100);
        run(1000);
      }
      memory()[quen::midi_slot_offset(kOutRing, memory()[kOutWrite])] = b;
      memory()[kOutWrite] = static_cast<uint8_t>((memory()[kOutWrite] + 1) % 9);
    }
    run(1000);
  }
  // The host side of MIDI-in: take what the DSP wrote.
  Bytes take() {
    Bytes out;
    while (memory()[kInRead] != memory()[kInWrite]) {
      out.push_back(memory()[quen::midi_slot_offset(kInRing, memory()[kInRead])]);
      memory()[kInRead] = static_cast<uint8_t>((memory()[kInRead] + 1) % 33);
    }
    return out;
  }
  // Takes MIDI-in every millisecond for `ms`; each byte with the time it was taken.
  std::vector<std::pair<uint64_t, uint8_t>> listen(uint64_t ms) {
    std::vector<std::pair<uint64_t, uint8_t>> got;
    for (uint64_t i = 0; i < ms; ++i) {
      run(1000);
      for (uint8_t b : take()) got.push_back({now(), b});
    }
    return got;
  }
};

CardConfig nova() {
  CardConfig c;
  c.subsystem_id = 0x7F32;
  c.board = Board::Nova;
  return c;
}

TEST(Midi, OutputLeavesAtTheWireRate) {
  MidiHost host(nova());
  ASSERT_TRUE(host.bring_up(firmware::Family::Vnov));
  Bytes out;
  for (int i = 0; i < 300; ++i) out.push_back(static_cast<uint8_t>(0x90 + i % 3));
  const uint64_t start = host.now();
  host.send(out);
  while (host.card().midi_sent().size() < out.size() && host.now() - start < 1'000'000) host.run(1000);
  EXPECT_EQ(host.card().midi_sent(), out);
  EXPECT_EQ(host.memory()[kOutRead], host.memory()[kOutWrite]);
  // 300 bytes at 3.125 a millisecond: 96 ms, and the last period that finishes them.
  const uint64_t took_ms = (host.now() - start) / 1000;
  EXPECT_GE(took_ms, 96u);
  EXPECT_LE(took_ms, 98u);
}

TEST(Midi, InputFillsTheRingAtTheWireRateAndLosesWhatAFullRingCannotTake) {
  MidiHost host(nova());
  ASSERT_TRUE(host.bring_up(firmware::Family::Vnov));
  Bytes in(40);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i);
  host.card().midi_receive(in);
  host.run(1000);
  EXPECT_EQ(host.memory()[kInWrite], 3) << "3 bytes are in after 1 ms";
  host.run(20'000);
  EXPECT_EQ(host.memory()[kInWrite], 32) << "one slot stays free before the host's read index";
  EXPECT_EQ(host.take(), Bytes(in.begin(), in.begin() + 32));

  // A host that keeps up gets everything.
  host.card().midi_receive(in);
  Bytes got;
  for (const auto& [at, b] : host.listen(20)) got.push_back(b);
  EXPECT_EQ(got, in);
}

TEST(Midi, LoopbackSendsOutputBytesBackInAndATimeCodeRequestOnce) {
  CardConfig c = nova();
  c.midi_in.kind = MidiSource::Kind::Loopback;
  MidiHost host(c);
  ASSERT_TRUE(host.bring_up(firmware::Family::Vnov));
  host.send({0x90, 0x3C, 0x40});
  host.run(1000);
  EXPECT_EQ(host.take(), (Bytes{0x90, 0x3C, 0x40}));

  host.send(kRequest);
  Bytes got;
  for (const auto& [at, b] : host.listen(20)) got.push_back(b);
  ASSERT_EQ(got.size(), 9u + 17u) << "the request comes back once, then the report";
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 9), kRequest);
  EXPECT_EQ(got[9 + 6], 0x48);
}

TEST(Midi, FirmwareWithoutAMidiPortLeavesTheRingsAlone) {
  CardConfig c;
  c.subsystem_id = 0x7F31;
  MidiHost host(c);
  ASSERT_TRUE(host.bring_up(firmware::Family::Mira));
  host.memory()[quen::midi_slot_offset(kOutRing, 0)] = 0xF8;
  host.memory()[kOutWrite] = 1;
  host.run(5000);
  EXPECT_TRUE(host.card().midi_sent().empty());
  EXPECT_EQ(host.memory()[kOutRead], 0);
}

// A real file from a Debian package comes in as its messages, with running
// status, each when the file says (later only by the wire time of the bytes
// before it).
TEST(Midi, AFileSourcePlaysInItsOwnTime) {
  const fs::path file = "/usr/share/planetblupi/music/music004.mid";
  std::string error;
  auto song = midifile::read(load(file), error);
  ASSERT_TRUE(song) << error;
  CardConfig c = nova();
  c.midi_in = {MidiSource::Kind::File, file};
  MidiHost host(c);
  ASSERT_TRUE(host.bring_up(firmware::Family::Vnov));
  const uint64_t start = host.now();
  constexpr uint64_t kMs = 4000;
  midifile::StreamParser parser;
  std::vector<midifile::Event> got;
  for (const auto& [at, b] : host.listen(kMs)) parser.feed(b, at - start, got);
  ASSERT_GT(got.size(), 50u);
  uint64_t wire_us = 0;  // when the wire is free, as the file's events ask for it
  uint8_t running = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const auto& want = (*song)[i];
    ASSERT_EQ(got[i].bytes, want.bytes) << "event " << i;
    const size_t on_wire = want.bytes.size() - (want.bytes[0] == running ? 1 : 0);  // running status
    if (want.bytes[0] < 0xF8) running = want.bytes[0] < 0xF0 ? want.bytes[0] : 0;
    wire_us = std::max(wire_us, want.time_us) + MidiPort::kByteUs * on_wire;
    // Taken in the millisecond its first byte came in.
    const uint64_t first_in = std::max(want.time_us, wire_us - MidiPort::kByteUs * (on_wire - 1));
    EXPECT_GE(got[i].time_us, first_in) << "event " << i;
    EXPECT_LE(got[i].time_us, first_in + 1000) << "event " << i;
  }
  EXPECT_GT(song->size(), got.size());
  EXPECT_GT((*song)[got.size()].time_us + 1000, kMs * 1000 - 2000) << "every event due by then came";
}

// MIDI out goes to a standard MIDI file with the times (running status
// resolved) or to a raw file of the bytes as they went.
TEST(Midi, OutputIsWrittenToTheSink) {
  const fs::path dir = fs::temp_directory_path() / ("simcard-midi-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const Bytes wire = {0x90, 0x3C, 0x40, 0x3E, 0x40, 0xF0, 0x7E, 0x01, 0xF7, 0xF8, 0xB0, 0x07, 0x64};
  for (auto kind : {MidiSink::Kind::File, MidiSink::Kind::Raw}) {
    CardConfig c = nova();
    c.midi_out = {kind, dir / (kind == MidiSink::Kind::File ? "out.mid" : "out.bin")};
    {
      MidiHost host(c);
      ASSERT_TRUE(host.bring_up(firmware::Family::Vnov));
      host.send(Bytes(wire.begin(), wire.begin() + 3));
      host.run(100'000);
      host.send(Bytes(wire.begin() + 3, wire.end()));
      host.run(10'000);
    }  // the card goes: its file is complete
    const Bytes written = load(c.midi_out.file);
    if (kind == MidiSink::Kind::Raw) {
      EXPECT_EQ(written, wire);
      continue;
    }
    std::string error;
    auto events = midifile::read(written, error);
    ASSERT_TRUE(events) << error;
    const std::vector<midifile::Event> want = {{0, {0x90, 0x3C, 0x40}},
                                               {101'000, {0x90, 0x3E, 0x40}},
                                               {102'000, {0xF0, 0x7E, 0x01, 0xF7}},
                                               {103'000, {0xF8}},
                                               {103'000, {0xB0, 0x07, 0x64}}};
    ASSERT_EQ(events->size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ((*events)[i].bytes, want[i].bytes) << i;
      EXPECT_NEAR(double((*events)[i].time_us), double(want[i].time_us), 1000.0) << i;
    }
  }
  fs::remove_all(dir);
}

uint32_t decode_v(const Bytes& r) {
  const uint32_t b11 = r[11], b12 = r[12], b13 = r[13], b14 = r[14], b15 = r[15];
  return (b11 & 0x7F) << 24 | (b12 & 1) << 31 | (b12 >> 1 & 0x3F) << 16 | (b13 & 3) << 22 | (b13 >> 2 & 0x1F) << 8 |
         (b14 & 7) << 13 | (b14 >> 3 & 0xF) | (b15 & 0xF) << 4;
}

class TimeCodeRequest : public ::testing::TestWithParam<bool> {};

// A position request on MIDI-out is echoed and answered on MIDI-in with the
// report the host decodes as P = V + rate * 86400 - 5,760,000.
TEST_P(TimeCodeRequest, IsEchoedAndAnsweredWithThePosition) {
  const bool running = GetParam();
  CardConfig c = nova();
  c.timecode_running = running;
  c.timecode_start = 1234567;
  MidiHost host(c);
  ASSERT_TRUE(host.bring_up(firmware::Family::Vnov));
  const uint64_t started = host.now();
  host.post(host.main_block(8));
  host.run(250'000);

  host.send({0xF8, 0xF0});  // noise and a false start first
  host.send(kRequest);
  // The last byte of the request leaves the wire within a few milliseconds.
  const uint64_t sent = host.now();
  Bytes in;
  for (const auto& [at, b] : host.listen(20)) in.push_back(b);
  ASSERT_EQ(in.size(), 9u + 17u);
  EXPECT_EQ(Bytes(in.begin(), in.begin() + 9), kRequest);
  Bytes report(in.begin() + 9, in.end());
  const Bytes head(std::begin(quen::MIDI_POSITION_REPORT_HEAD), std::end(quen::MIDI_POSITION_REPORT_HEAD));
  EXPECT_EQ(Bytes(report.begin(), report.begin() + 8), head);
  EXPECT_EQ(report[9] == 4 || report[9] == 7, running);
  EXPECT_TRUE(report[10] == 1 || report[10] == 2);
  EXPECT_EQ(report[16], 0xF7);
  for (size_t i = 8; i < 16; ++i) EXPECT_LT(report[i], 0x80) << i;

  const uint32_t p = decode_v(report) + 48000u * 86400u - 5760000u;
  const uint32_t frames = static_cast<uint32_t>((sent - started) * 48 / 1000);
  if (running) {
    EXPECT_GE(p, 1234567u + frames - 48);
    EXPECT_LE(p, 1234567u + frames + 5 * 48);
  } else {
    EXPECT_EQ(p, 1234567u);
  }
}

INSTANTIATE_TEST_SUITE_P(States, TimeCodeRequest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Running" : "Stopped"; });

}  // namespace
}  // namespace sim::testing
