// Meters and status from the booted service: the peaks two clients of a
// card share and a client of another card does not see, the status blocks
// every 101 MIBs and their hold, and a card whose DSP stops handing over
// MIBs, forced back every 3000 ticks while requests go on.
#include <gtest/gtest.h>

#include "quen/control_id.h"
#include "quenalto_pc.h"
#include "service_client.h"

namespace quenalto_test {
namespace {

using namespace quen;

// Only the first card's first input hears anything: a tone at -12 dBFS.
constexpr const char* kCards =
    "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ninput1 = tone 1000 -12\n"
    "[card1]\nslot = 2\nsubsystem_id = 0x7F32\nboard = alto+\nstatus_bits = 0x004000\n"
    "[card2]\nslot = 3\nsubsystem_id = 0x7F31\n"
    "[card3]\nslot = 4\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\n";
constexpr uint32_t kInput1Peak = 0x015101;

TEST(Meters, PeaksStatusBlocksAndAStalledMib) {
  QuenaltoPc pc({.cards = kCards});
  ASSERT_EQ(pc.error(), "");
  ServiceClient a_link, b_link, c_link;
  ASSERT_TRUE(a_link.connect() && b_link.connect() && c_link.connect());
  const uint32_t a = a_link.open(nullptr), b = b_link.open(nullptr), c = c_link.open(nullptr);
  ASSERT_EQ(c_link.set(c, 2, SELECT_CLIENT_CARD, 2), 1u);
  // The DSP meters what it moves: input pair 0 runs.
  ASSERT_EQ(a_link.word0(code_kx_allocate_channels, {a, 0, 0, 0x01, 0}), 0u);
  ASSERT_EQ(a_link.word0(code_kx_start_channels, {a, 0, 0x01, 0, 0, 0}), 0u);

  // Status: block A word 1 is 100 x good / total PCI transactions, kept when read.
  // A hand-out may come between the two opens, so wait until both have had one.
  ASSERT_TRUE(eventually([&] { return a_link.get(a, 0, 0x5801) == 100 && b_link.get(b, 0, 0x5801) == 100; }));
  EXPECT_EQ(a_link.get(a, 0, 0x5801), 100u);
  EXPECT_NE(a_link.get(a, 0, 0x5803), 0u) << "the period's sum of total transactions";
  ASSERT_EQ(b_link.set(b, 0, STATUS_HOLD, 1), 1u) << "armed by the hand-out, so the hold is taken";
  const uint32_t held_max = b_link.get(b, 0, 0x5823), held_min = b_link.get(b, 0, 0x5863);
  EXPECT_NE(held_max, 0u);
  EXPECT_LE(held_min, held_max);
  // Another period for the others: A's sum, cleared by its read above, comes again.
  ASSERT_TRUE(eventually([&] { return a_link.get(a, 0, 0x5803) != 0; }));
  EXPECT_EQ(b_link.get(b, 0, 0x5823), held_max) << "held";
  EXPECT_EQ(b_link.get(b, 0, 0x5863), held_min);

  // The DSP stops handing over MIBs: the service takes it back every 3000
  // ticks. The clock stands between the ticks counted here, so that late
  // ticks (a slow machine skips their periods) do not stretch the count.
  pc.stall(1, true);
  pc.stop_clock(true);
  auto failures = [&] { return pc.count_in_log("quenalto", "card 0 failed MIB release"); };
  int ticks = 0;
  for (; failures() < 2 && ticks < 8000; ++ticks) ASSERT_TRUE(pc.service_tick()) << "tick " << ticks;
  pc.stop_clock(false);
  ASSERT_GE(failures(), 2u) << ticks << " ticks";
  EXPECT_EQ(a_link.set(a, 0, 0x010401, 40), 1u) << "requests are served meanwhile";
  EXPECT_EQ(a_link.get(a, 0, 0x010401), 40u);

  // No MIB, no new peaks: what was handed out before is read once.
  const uint32_t pa = a_link.get(a, 0, kInput1Peak), pb = b_link.get(b, 0, kInput1Peak);
  EXPECT_EQ(pa, pb) << "two clients of the card get the same peaks";
  const double tone = 0x7FFFFF * 0.25118864 * 256;  // -12 dBFS, in the upper 24 bits
  EXPECT_NEAR(pa, tone, tone * 0.01);
  EXPECT_EQ(a_link.get(a, 0, kInput1Peak), 0u) << "read once, then 0";
  EXPECT_EQ(c_link.get(c, 0, kInput1Peak), 0u) << "a client of another card has none of them";
  EXPECT_EQ(c_link.get(c, 2, kInput1Peak), 0u);

  pc.stall(1, false);
  EXPECT_TRUE(eventually([&] { return a_link.get(a, 0, kInput1Peak) != 0; })) << "MIBs again";
}

}  // namespace
}  // namespace quenalto_test
