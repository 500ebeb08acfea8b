// The configuration header and what a DSP reset does to it and to the registers.
#include <gtest/gtest.h>

#include <array>

#include "card_host.h"

namespace sim::testing {
namespace {

// Values that differ from one another, so a field read from the wrong offset does not match by
// chance.
CardConfig nova() {
  CardConfig c;
  c.slot = 3;
  c.subsystem_id = 0x7F32;
  c.board = Board::Nova;
  c.revision = 7;
  return c;
}

TEST(PciHeader, CarriesTheIdentityAndKeepsReadOnlyFields) {
  Card card(nova());
  EXPECT_EQ(card.config_read(0x00, 2), 0xDF1Cu);
  EXPECT_EQ(card.config_read(0x2C, 2), 0xDF1Cu);
  EXPECT_EQ(card.config_read(0x2E, 2), 0x7F32u);
  // The same two fields in one little-endian access: the id at 0x2E lands in the upper half.
  EXPECT_EQ(card.config_read(0x2C, 4), 0x7F32DF1Cu);
  EXPECT_EQ(card.config_read(0x08, 1), 7u);
  EXPECT_EQ(card.config_read(0x04, 2) & 0x6, 0x6u) << "memory decoding and bus mastering on";
  const uint32_t bar = card.config_read(0x10, 4);
  EXPECT_NE(bar, 0u);
  EXPECT_EQ(bar & 0xF, 0u) << "32-bit memory BAR";

  card.config_write(0x2C, 4, 0x12345678);  // read-only
  card.config_write(0x08, 1, 0x55);
  EXPECT_EQ(card.config_read(0x2C, 4), 0x7F32DF1Cu);
  EXPECT_EQ(card.config_read(0x08, 1), 7u);

  card.config_write(0x0D, 1, 0xFF);  // the latency timer is the driver's
  EXPECT_EQ(card.config_read(0x0D, 1), 0xFFu);

  card.config_write(0x10, 4, 0xFFFFFFFF);  // BAR sizing
  // Only address bits above the window size can be set, so the ones that stick give the size. The
  // old base has to be written back afterwards, or the window would stay at the probe address.
  EXPECT_EQ(card.config_read(0x10, 4), ~(Card::kRegisterWindowSize - 1));
  card.config_write(0x10, 4, bar);
  EXPECT_EQ(card.config_read(0x10, 4), bar);
}

TEST(PciHeader, BadAccessesReadAllOnesAndChangeNothing) {
  Card card(nova());
  const struct {
    unsigned offset, size;
    uint32_t expect;
  } cases[] = {{256, 4, 0xFFFFFFFF}, {255, 2, 0xFFFF}, {254, 4, 0xFFFFFFFF}, {0, 3, 0xFFFFFFFF}, {0, 0, 0xFFFFFFFF}};
  for (const auto& c : cases) EXPECT_EQ(card.config_read(c.offset, c.size), c.expect) << c.offset << "/" << c.size;
  card.config_write(254, 4, 0);
  // The offset is valid and writable, so only the size of 3 keeps the latency timer at 0x40.
  card.config_write(0x0D, 3, 0);
  EXPECT_EQ(card.config_read(0x0D, 1), 0x40u);
  EXPECT_EQ(card.config_read(0x40, 4), 0u) << "nothing behind the header";
}

// The reset loses the PC's setup of the header; until the driver writes its
// saved copy back the register window does not answer.
TEST(PciHeader, ResetScramblesTheHeaderAndTheRestoreBringsTheRegistersBack) {
  CardHost host(nova());
  Card& card = host.card();
  std::array<uint32_t, 16> saved;
  // Has to be saved before the reset, which clears the command word and the BAR. Sixteen words
  // cover the 64-byte header.
  for (unsigned i = 0; i < 16; ++i) saved[i] = card.config_read(4 * i, 4);
  host.host_port_mode();
  ASSERT_EQ(host.status() & 3, 3u);

  host.command(0x805B);
  EXPECT_EQ(card.config_read(0x04, 2), 0u);
  EXPECT_EQ(card.config_read(0x10, 4), 0u);
  // With memory decoding off nobody answers the read, and an unanswered PCI read gives all ones.
  EXPECT_EQ(card.register_read(Card::kStatus), 0xFFFFFFFFu);
  // Had this write arrived, the mode bits checked after the restore would be 0 instead of 0x100.
  card.register_write(Card::kControl, 0);  // ignored while memory decoding is off

  for (unsigned i = 0; i < 16; ++i) card.config_write(4 * i, 4, saved[i]);
  EXPECT_EQ(card.config_read(0x10, 4), saved[4]);
  EXPECT_EQ(card.register_read(Card::kControl) & 0x300, 0x100u) << "the host-port mode survived";
  // The mask covers bits 0, 1, 3, 4 and 5, so the verdict and answer bits must be clear again; bit
  // 2 is not checked.
  EXPECT_EQ(host.status() & 0x3B, 0x3u) << "data-ready, nothing else";
  EXPECT_FALSE(card.running_firmware());
}

TEST(Registers, WindowDecodesFourRegistersAndIgnoresTheRest) {
  Card card(nova());
  card.register_write(Card::kControl, 0xA5A5A5A5);
  EXPECT_EQ(card.register_read(Card::kControl), 0xA5A5A5A5u) << "control reads back as written";
  EXPECT_EQ(card.register_read(Card::kCommand), 0u);
  // An aligned offset inside the window without a register reads 0, while an unaligned one or one
  // past the window reads all ones.
  EXPECT_EQ(card.register_read(0x00), 0u);
  EXPECT_EQ(card.register_read(0x12), 0xFFFFFFFFu) << "unaligned";
  EXPECT_EQ(card.register_read(Card::kRegisterWindowSize), 0xFFFFFFFFu);
  card.register_write(0x40, 1);  // outside: no effect, no crash
}

TEST(Registers, TheBusyHookHoldsTheCommandUntilReleased) {
  CardHost host(nova());
  ASSERT_TRUE(host.bring_up(firmware::Family::Vnov));
  Card& card = host.card();
  card.hold_command_busy(true);
  EXPECT_EQ(card.register_read(Card::kCommand) & 1, 1u);
  // Bit 3 is a toggle, so its level is saved and later compared instead of being expected as 1.
  const bool bit3 = host.status_bit(3);
  host.command(61);
  EXPECT_EQ(host.status_bit(3), bit3) << "not taken while busy";
  // Releasing the hook also runs the waiting command, so 61 is not sent a second time.
  card.hold_command_busy(false);
  EXPECT_EQ(card.register_read(Card::kCommand) & 1, 0u);
  EXPECT_NE(host.status_bit(3), bit3) << "taken at release";
}

}  // namespace
}  // namespace sim::testing
