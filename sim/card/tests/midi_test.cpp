// The MIDI rings in the mailboxes and the answers to time-code requests.
#include <gtest/gtest.h>

#include "card_host.h"

namespace sim::testing {
namespace {

// Byte offsets into host memory. Each side writes only its own mailbox: the host keeps the
// MIDI-out bytes, their write index and the MIDI-in read index in the MOB, and the DSP keeps the
// other three in the MIB.
constexpr uint32_t kOutRing = kMob + 2048;
constexpr uint32_t kOutWrite = kMob + 2061;
constexpr uint32_t kOutRead = kMib + 2141;
constexpr uint32_t kInRing = kMib + 2096;
constexpr uint32_t kInWrite = kMib + 2142;
constexpr uint32_t kInRead = kMob + 2062;

// Three MIDI bytes share a 32-bit word whose lowest byte stays unused, as a 24-bit DSP word sits
// in the upper three. Slot 4 is ring + 4 + 1 + 1 = ring + 6.
uint32_t slot(uint32_t ring, unsigned i) { return ring + 4 * (i / 3) + i % 3 + 1; }

class MidiHost : public CardHost {
 public:
  explicit MidiHost(const CardConfig& c) : CardHost(c) {}

  // The host side of MIDI-out: write bytes while the ring has room.
  void send(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
      // Equal indices mean empty, so the ring counts as full one step earlier and its 9 slots hold
      // 8 bytes. When full, the DSP gets 1000 us at a time to drain it, and the test fails after
      // 100 waits instead of hanging.
      for (int wait = 0; (memory()[kOutWrite] + 1) % 9 == memory()[kOutRead]; ++wait) {
        ASSERT_LT(wait, 100);
        run(1000);
      }
      // The byte has to be in place before the index moves past it, since the index is what tells
      // the DSP that it may read.
      memory()[slot(kOutRing, memory()[kOutWrite])] = b;
      memory()[kOutWrite] = static_cast<uint8_t>((memory()[kOutWrite] + 1) % 9);
    }
    run(1000);
  }
  // The host side of MIDI-in: take what the DSP wrote.
  std::vector<uint8_t> take() {
    std::vector<uint8_t> out;
    // Takes only what is already in the ring and gives the DSP no time, so longer input needs a
    // run between two calls.
    while (memory()[kInRead] != memory()[kInWrite]) {
      out.push_back(memory()[slot(kInRing, memory()[kInRead])]);
      memory()[kInRead] = static_cast<uint8_t>((memory()[kInRead] + 1) % 33);
    }
    return out;
  }
};

CardConfig nova() {
  CardConfig c;
  c.subsystem_id = 0x7F32;
  c.board = Board::Nova;
  return c;
}

TEST(Midi, OutputRingIsDrainedAndInputRingFilledUpToTheHostsIndex) {
  MidiHost host(nova());
  ASSERT_TRUE(host.bring_up(firmware::Family::Vnov));
  std::vector<uint8_t> out;
  // 30 bytes go several times around the 9 slots, so the wrap of both indices is covered.
  for (int i = 0; i < 30; ++i) out.push_back(static_cast<uint8_t>(0x90 + i % 3));
  host.send(out);
  EXPECT_EQ(host.card().midi_sent(), out);
  EXPECT_EQ(host.memory()[kOutRead], host.memory()[kOutWrite]);

  // More than the 32 bytes the ring can hold. The write index stops at 32, the other 8 bytes wait
  // in the card, and they follow once take() has moved the read index.
  std::vector<uint8_t> in(40);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i);
  host.card().midi_receive(in);
  host.run(1000);
  EXPECT_EQ(host.memory()[kInWrite], 32) << "one slot stays free before the host's read index";
  auto first = host.take();
  host.run(1000);
  auto rest = host.take();
  first.insert(first.end(), rest.begin(), rest.end());
  EXPECT_EQ(first, in);
}

TEST(Midi, LoopbackSendsOutputBytesBackIn) {
  CardConfig c = nova();
  c.midi_loopback = true;
  MidiHost host(c);
  ASSERT_TRUE(host.bring_up(firmware::Family::Vnov));
  host.send({0x90, 0x3C, 0x40});
  host.run(1000);
  EXPECT_EQ(host.take(), (std::vector<uint8_t>{0x90, 0x3C, 0x40}));
}

TEST(Midi, FirmwareWithoutAMidiPortLeavesTheRingsAlone) {
  CardConfig c;
  c.subsystem_id = 0x7F31;
  MidiHost host(c);
  ASSERT_TRUE(host.bring_up(firmware::Family::Mira));
  // Written by hand, because send() would wait for a DSP that never drains the ring.
  host.memory()[slot(kOutRing, 0)] = 0xF8;
  host.memory()[kOutWrite] = 1;
  host.run(5000);
  EXPECT_TRUE(host.card().midi_sent().empty());
  EXPECT_EQ(host.memory()[kOutRead], 0);
}

// MIDI data bytes have 7 usable bits, so the 32 bits of V are spread over five of them. Byte 12,
// for example, gives bit 31 from its bit 0 and bits 16-21 from its bits 1-6; a value of 3 there
// sets bits 31 and 16.
uint32_t decode_v(const std::vector<uint8_t>& r) {
  // Widened to unsigned 32 bits first, so that the shift into bit 31 does not happen in a signed
  // int.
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
  // Taken before the main block is sent, because the position is expected to advance from that
  // moment.
  const uint64_t started = host.now();
  host.post(host.main_block(8));
  host.run(250'000);

  const std::vector<uint8_t> request = {0xF0, 0x00, 0x00, 0x0E, 0x08, 0x00, 0x0E, 0x01, 0xF7};
  // These two bytes must not be echoed: the size check below allows just the 9 request bytes and
  // the 17 of the report.
  host.send({0xF8, 0xF0});  // noise and a false start first
  host.send(request);
  const uint64_t answered = host.now();
  host.run(1000);
  auto in = host.take();
  ASSERT_EQ(in.size(), 9u + 17u);
  EXPECT_EQ(std::vector<uint8_t>(in.begin(), in.begin() + 9), request);
  std::vector<uint8_t> report(in.begin() + 9, in.end());
  const std::vector<uint8_t> head = {0xF0, 0x00, 0x00, 0x0E, 0x08, 0x00, 0x48, 0x01};
  EXPECT_EQ(std::vector<uint8_t>(report.begin(), report.begin() + 8), head);
  EXPECT_EQ(report[9] == 4 || report[9] == 7, running);
  EXPECT_TRUE(report[10] == 1 || report[10] == 2);
  EXPECT_EQ(report[16], 0xF7);
  // Inside a system-exclusive message a byte with bit 7 set would be read as a status byte.
  for (size_t i = 8; i < 16; ++i) EXPECT_LT(report[i], 0x80) << i;

  // The sum is meant modulo 2^32. For P = 1,234,567 the report carries V = 154,761,863, and adding
  // 4,141,440,000 wraps back to P.
  const uint32_t p = decode_v(report) + 48000u * 86400u - 5760000u;
  // 48 frames per 1000 us, so the 250,000 us wait alone is 12,000 frames. The comparison is exact,
  // without tolerance.
  const uint32_t frames = static_cast<uint32_t>((answered - started) * 48 / 1000);
  EXPECT_EQ(p, running ? 1234567u + frames : 1234567u);
}

INSTANTIATE_TEST_SUITE_P(States, TimeCodeRequest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Running" : "Stopped"; });

}  // namespace
}  // namespace sim::testing
