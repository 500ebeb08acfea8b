// The mailbox protocol once the firmware runs: the start-up handshakes, the
// MIB cycle, MOB messages and the clock they set.
#include <gtest/gtest.h>

#include "card_host.h"

namespace sim::testing {
namespace {

using firmware::Family;

// The version is expected back in MIB word 14 and status_bits in MIB word 16, so a test can tell
// configured values from ones the DSP sets itself.
CardConfig alto(uint32_t status_bits = 0) {
  CardConfig c;
  c.subsystem_id = 0x7F30;
  c.dsp_version = 0x0305;
  c.status_bits = status_bits;
  return c;
}

TEST(Handshake, CommandsToggleOnceAndTheFirstMibComesAfter63) {
  CardHost host(alto(0x404000));
  ASSERT_TRUE(host.download(Family::Host));
  host.command(0x8001);
  host.host_port_mode();

  uint32_t s = host.status();
  // Command 61 is answered on bit 3 and command 79 on bit 4. Both are toggles, so the status is
  // saved before each step.
  host.command(61);
  EXPECT_EQ(host.status() ^ s, 0x08u);

  s = host.status();
  // Takes bus addresses, not offsets into host memory. The words alone change nothing; the DSP
  // judges them when 79 arrives.
  host.announce(kBus + kMib, kBus + kMob);
  EXPECT_EQ(host.status(), s) << "nothing before 79";
  host.command(79);
  EXPECT_EQ(host.status() ^ s, 0x10u);

  // The host holds the MIB now: no hand-over however long the DSP runs.
  s = host.status();
  // 20,000 us is many MIB periods, so a DSP that did not wait for the hand-back would show up
  // here.
  host.run(20'000);
  EXPECT_EQ(host.status(), s);
  EXPECT_EQ(host.card().mibs_written(), 0u);

  ASSERT_TRUE(host.next_mib());
  EXPECT_EQ(host.mib_word(14), 0x0305u);
  EXPECT_EQ(host.mib_word(16) & 0x404001, 0x404001u) << "configured bits and MOB free";
  // 2.048e11 / 480,000 is 426,666.67, and the fraction is cut off. The DSP counts at this rate
  // before the host has sent any clock setting.
  EXPECT_EQ(host.mib_word(13), 426666u) << "48 kHz before any main block";

  s = host.status();
  host.run(20'000);
  EXPECT_EQ(host.status(), s) << "one MIB per hand-back";
  EXPECT_EQ(host.card().mibs_written(), 1u);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(host.next_mib(1100)) << "a MIB every period";
}

TEST(Handshake, AnAnnouncementTheDspCannotUseIsNotAnswered) {
  const struct {
    const char* name;
    uint64_t mib, mob;
    bool end_magic;
  } cases[] = {
      {"MibOutsideHostMemory", kBus - 0x1000, kBus + kMob, true},
      {"MobPastTheEnd", kBus + kMib, kBus + kBlockBytes - 0x800, true},
      {"Overlapping", kBus + kMib, kBus + kMib + 0x800, true},
      {"WrongEndMagic", kBus + kMib, kBus + kMob, false},
  };
  for (const auto& c : cases) {
    // A new host for each case, so words of one refused announcement cannot be taken as part of
    // the next.
    CardHost host(alto());
    ASSERT_TRUE(host.download(Family::Host));
    host.command(0x8001);
    host.command(61);
    const uint32_t s = host.status();
    // Each address is split: its bits 24-31 go into the low byte of a word that also holds 1024,
    // and the rest follows in the next word. For 0x8F001000 the first is 0x04008F. The last word
    // closes the announcement.
    const uint32_t words[6] = {0x20514E4C, static_cast<uint32_t>(1024 << 8 | (c.mib >> 24 & 0xFF)),
                               static_cast<uint32_t>(c.mib), static_cast<uint32_t>(1024 << 8 | (c.mob >> 24 & 0xFF)),
                               static_cast<uint32_t>(c.mob), c.end_magic ? 0x204C544Fu : 0x204C5400u};
    for (uint32_t w : words) host.data(w);
    host.command(79);
    EXPECT_EQ(host.status(), s) << c.name;
    // The hand-back must not help either: without an accepted announcement the DSP has no place to
    // write a MIB.
    host.command(63);
    host.run(10'000);
    EXPECT_EQ(host.card().mibs_written(), 0u) << c.name;
  }
}

TEST(Mailboxes, StopAnsweringHookEndsTheMibs) {
  CardHost host(alto());
  ASSERT_TRUE(host.bring_up(Family::Host));
  ASSERT_TRUE(host.next_mib());
  host.card().stop_answering(true);
  EXPECT_FALSE(host.next_mib(50'000));
  // The hook only pauses the DSP. The MIB cycle goes on without a new handshake.
  host.card().stop_answering(false);
  EXPECT_TRUE(host.next_mib());
}

TEST(Mailboxes, MessagesAreFramedRecordedAndTheMobIsFreeAgain) {
  CardHost host(alto());
  ASSERT_TRUE(host.bring_up(Family::Host));
  // The header holds the code in its top byte and, for a block, the length in words with the
  // header counted: 0x0E is 14, so 13 data words follow.
  std::vector<uint32_t> words = {0xC5000E};
  for (int i = 0; i < 13; ++i) words.push_back(0x1B1B);
  words.push_back(0x850008);                                       // one word, data in the header
  words.insert(words.end(), {0xCD0003, 0x4101, 0x400000});         // block of three
  host.post(words);
  host.post({});  // an empty commit records nothing

  auto all = host.card().messages();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].code, 0xC5u);
  EXPECT_EQ(all[0].words.size(), 14u);
  EXPECT_EQ(all[0].words[13], 0x1B1Bu);
  EXPECT_EQ(all[1].code, 0x85u);
  EXPECT_EQ(all[1].words, std::vector<uint32_t>{0x850008});
  EXPECT_EQ(all[2].words, (std::vector<uint32_t>{0xCD0003, 0x4101, 0x400000}));
  // A message is stamped with the time of its commit; no time passes between the post and this
  // check.
  EXPECT_EQ(all[2].time_us, host.now());
  EXPECT_FALSE(host.card().last_message(0xC7));
  // The search goes by code and passes over the later 0xCD message; a code that was not sent gives
  // an empty result.
  EXPECT_EQ(host.card().last_message(0x85)->words[0], 0x850008u);

  ASSERT_TRUE(host.next_mib());
  EXPECT_EQ(host.mib_word(16) & 1, 1u) << "the MOB was taken before the next MIB";
}

// clock_word and rate_word go into the main block, external_hz into the card, and period_count is
// the value expected in MIB word 13.
struct ClockCase {
  const char* name;
  Family family;
  uint32_t clock_word, rate_word, external_hz;
  uint32_t period_count;
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class Clock : public ::testing::TestWithParam<ClockCase> {};

// MIB word 13 follows the main block's clock word: K / rate in 0.1 Hz, with
// K = 2.048e11 (2.2528e11 on the Vireo firmware); external sources run at the
// configured external rate, and no signal means 0.
TEST_P(Clock, PeriodCountFollowsTheMainBlock) {
  const auto& c = GetParam();
  CardConfig config;
  config.subsystem_id = c.family == Family::Vire ? 0x7F34 : 0x7F30;
  config.digital_inputs.fill(c.external_hz);
  CardHost host(config);
  ASSERT_TRUE(host.bring_up(c.family));
  host.post(host.main_block(c.clock_word, c.rate_word));
  ASSERT_TRUE(host.next_mib());
  EXPECT_EQ(host.mib_word(13), c.period_count);
  EXPECT_EQ(host.mib_word(16) >> 2 & 1, c.external_hz == 0 ? 1u : 0u) << "no external signal";
}

// The counts are cut, not rounded: 44.1 kHz gives 2.048e11 / 441,000 = 464,399.09, and 88.2 kHz
// gives 232,199.5, stored as 232199. The rate word may be in Hz or in tenths: 96000 is read as
// 960,000 tenths, 882000 is taken as it stands. Vireo at 48 kHz gives 2.2528e11 / 480,000 =
// 469,333.
INSTANTIATE_TEST_SUITE_P(
    Sources, Clock,
    ::testing::Values(ClockCase{"Internal48k", Family::Host, 8, 0, 48000, 426666},
                      ClockCase{"Internal44k1Pro", Family::Host, 0x84, 0, 48000, 464399},
                      ClockCase{"Internal32k", Family::Host, 0, 0, 48000, 640000},
                      ClockCase{"StartValue", Family::Host, 20, 0, 48000, 464399},
                      ClockCase{"Rate96kInHz", Family::Host, 12, 96000, 48000, 213333},
                      ClockCase{"Rate88k2InTenthsOfHz", Family::Host, 12, 882000, 48000, 232199},
                      ClockCase{"SpdifAt44k1", Family::Host, 1, 0, 44100, 464399},
                      ClockCase{"AdatWithoutSignal", Family::Host, 2, 0, 0, 0},
                      ClockCase{"Vireo48k", Family::Vire, 8, 0, 48000, 469333}),
    [](const auto& info) { return std::string(info.param.name); });

// A cable pulled out of the S/PDIF input of a card locked to it: no clock
// (word 13 is 0, bit 2 says no signal) and no frames; plugged in again at
// another rate, the card locks to that one. A clock of its own ignores the input.
TEST(Clock, FollowsWhatTheDigitalInputReceives) {
  CardHost host{CardConfig{}};
  ASSERT_TRUE(host.bring_up(Family::Host));
  host.post(host.main_block(1));  // S/PDIF
  host.start_pairs(0, 0x01);
  ASSERT_TRUE(host.next_mib());
  EXPECT_EQ(host.mib_word(13), 426666u);

  host.card().plug(DigitalInput::Spdif, 0);
  ASSERT_TRUE(host.next_mib());
  EXPECT_EQ(host.mib_word(13), 0u);
  EXPECT_EQ(host.mib_word(16) >> 2 & 1, 1u);
  const uint32_t stopped = host.counter(true, 0);
  ASSERT_TRUE(host.next_mib());
  EXPECT_EQ(host.counter(true, 0), stopped) << "no clock, no frames";

  host.card().plug(DigitalInput::Spdif, 44100);
  ASSERT_TRUE(host.next_mib());
  EXPECT_EQ(host.mib_word(13), 464399u);
  EXPECT_EQ(host.mib_word(16) >> 2 & 1, 0u);
  host.card().plug(DigitalInput::Adat, 0);
  host.post(host.main_block(8));
  ASSERT_TRUE(host.next_mib());
  EXPECT_EQ(host.mib_word(13), 426666u);
  EXPECT_EQ(host.card().digital_inputs(), (DigitalInputs{44100, 0, 48000}));
}

}  // namespace
}  // namespace sim::testing
