// The DSP port through the control codes, as the service drives it: firmware
// download, start, the start-up handshakes, the inbound mailbox handed over
// and back, and the reset that keeps the card's configuration.
#include <gtest/gtest.h>

#include <thread>

#include "device_console.h"
#include "quen/driver_ioctl.h"
#include "quen/mailbox.h"
#include "quen/request_ring.h"

namespace quenphys_test {
namespace {

using namespace quen;

constexpr uint32_t kMira = 2, kPlus = 3, kVnov = 5;  // firmware families (image file tags)

class DspPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pc_.error(), "");
    ASSERT_TRUE(service_.opened());
  }
  uint32_t status(uint32_t code, uint32_t card) {
    Reply r = service_.ioctl(code, {card}, 4);
    EXPECT_EQ(r.bytes, 4u) << r;
    return r.word(0);
  }
  // Waits (bounded) until `condition` holds.
  template <class Condition>
  static bool comes_true(Condition condition) {
    for (int i = 0; i < 2000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Waits (bounded) until status bit 4 of `card` differs from `before`.
  bool bit4_changes_from(uint32_t card, uint32_t before) {
    return comes_true([&] { return status(IOCTL_STATUS_BIT4, card) != before; });
  }

  // Card `card` with `family`'s firmware started and its mailboxes taken, and
  // the ring mapped: the address of the ring's page, 0 when a step failed.
  uint32_t started_with_ring_page(uint32_t card, uint32_t family) {
    if (!service_.download(card, family) || !service_.ioctl(IOCTL_CMD_8001, {card}, 0).ok ||
        !service_.ioctl(IOCTL_CMD_61, {card}, 0).ok || !service_.ioctl(IOCTL_ANNOUNCE_BUFFERS, {card}, 0).ok)
      return 0;
    Reply ring = service_.ioctl(IOCTL_MAP_RING, {}, 4);
    return ring.ok ? ring.word(0) : 0;
  }
  // Word `index` of the ring's page at `page`.
  uint32_t page_word(uint32_t page, uint32_t index) { return service_.peek(page + 4 * index).value_or(0xFFFFFFFF); }

  BootedMachine pc_{{.clock_rate = 10}};
  Console service_{pc_, true};
};

TEST_F(DspPort, FirmwareWithABlockRejectedOnceThenHandshakesAndTheInboundMailbox) {
  const uint32_t card = 2;  // the Quen Mira
  auto results = service_.download(card, kMira, 1);
  ASSERT_TRUE(results);
  EXPECT_EQ(*results, (std::vector<uint32_t>{DRIVER_OK, DRIVER_BLOCK_REJECTED, DRIVER_OK, DRIVER_OK, DRIVER_OK}));
  ASSERT_TRUE(service_.ioctl(IOCTL_CMD_8001, {card}, 0).ok);

  // Command 61 toggles status bit 3; the announcement with 79 toggles bit 4.
  uint32_t bit3 = status(IOCTL_STATUS_BIT3, card);
  ASSERT_TRUE(service_.ioctl(IOCTL_CMD_61, {card}, 0).ok);
  EXPECT_NE(status(IOCTL_STATUS_BIT3, card), bit3);
  uint32_t bit4 = status(IOCTL_STATUS_BIT4, card);
  ASSERT_TRUE(service_.ioctl(IOCTL_ANNOUNCE_BUFFERS, {card}, 0).ok);
  uint32_t held = status(IOCTL_STATUS_BIT4, card);
  EXPECT_NE(held, bit4) << "the DSP took the mailboxes and the host holds the MIB";

  // Handed back with 63, the MIB comes again with the DSP's words in it.
  Reply map = service_.ioctl(IOCTL_MAP_BUFFERS, {card}, sizeof(CardBufferMap));
  ASSERT_TRUE(map.ok) << map;
  const uint32_t mib = map.words[MAP_MIB_ADDRESS];
  ASSERT_TRUE(service_.poke(mib + 4 * MIB_DSP_VERSION, 0));
  EXPECT_EQ(service_.ioctl(IOCTL_CMD_63, {card}, 4).words, std::vector<uint32_t>{DRIVER_OK});
  ASSERT_TRUE(bit4_changes_from(card, held));
  EXPECT_EQ(service_.peek(mib + 4 * MIB_DSP_VERSION), to_mailbox_word(0x0105)) << "card2's dsp_version";
  EXPECT_EQ(service_.ioctl(IOCTL_CMD_77, {card}, 4).words, std::vector<uint32_t>{DRIVER_OK});
}

TEST_F(DspPort, ProbeBitsTellTheNovaBoardFromTheAltoPlusBoard) {
  for (uint32_t card : {0u, 1u}) {  // both 0x7F32: a Nova board, then an Alto+ board
    auto results = service_.download(card, kVnov);
    ASSERT_TRUE(results);
    EXPECT_EQ(*results, std::vector<uint32_t>(results->size(), DRIVER_OK));
    ASSERT_TRUE(service_.ioctl(IOCTL_CMD_8001, {card}, 0).ok);
  }
  EXPECT_EQ(status(IOCTL_STATUS_BIT5, 0), 0x20u);
  EXPECT_EQ(status(IOCTL_STATUS_BIT3, 0), 0x08u);
  EXPECT_EQ(status(IOCTL_STATUS_BIT5, 1), 0u);
  EXPECT_EQ(status(IOCTL_STATUS_BIT3, 1) | status(IOCTL_STATUS_BIT4, 1), 0u);
}

TEST_F(DspPort, ResetKeepsTheCardReachableAndItLoadsAgain) {
  const uint32_t card = 1;
  ASSERT_TRUE(service_.download(card, kPlus));
  ASSERT_TRUE(service_.ioctl(IOCTL_CMD_8001, {card}, 0).ok);
  // The reset clears the card's configuration header (memory decoding, BAR0);
  // the driver puts it back, or every register would read all ones.
  ASSERT_TRUE(service_.ioctl(IOCTL_CMD_805B, {card}, 0).ok);
  EXPECT_EQ(status(IOCTL_STATUS_BIT3, card), 0u);
  auto again = service_.download(card, kPlus);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, std::vector<uint32_t>(again->size(), DRIVER_OK));
}

TEST_F(DspPort, BlockThatGetsNoVerdictIsSeventeen) {
  ASSERT_TRUE(service_.ioctl(IOCTL_SELECT_DOWNLOAD_CARD, {3}, 0).ok);
  // Words of no block header: the loader rejects the first, then drops words
  // until a header comes; a block of no words gets no verdict at all.
  EXPECT_EQ(service_.ioctl(IOCTL_DOWNLOAD_BLOCK, {1, 2, 3}, 4).words, std::vector<uint32_t>{DRIVER_BLOCK_REJECTED});
  EXPECT_EQ(service_.ioctl(IOCTL_DOWNLOAD_BLOCK, {4, 5}, 4).words, std::vector<uint32_t>{DRIVER_DSP_BUSY});
  EXPECT_EQ(service_.ioctl(IOCTL_DOWNLOAD_BLOCK, {}, 4).words, std::vector<uint32_t>{DRIVER_DSP_BUSY});
}

// The status words on the ring's page: what the service reads instead of a
// status request, so they must show a MIB handed over without any request,
// agree with the answers, and come back after a process wrote over them.
TEST_F(DspPort, StatusWordsOnTheRingPageShowTheInboundMailboxWithoutARequest) {
  const uint32_t card = 2;
  const uint32_t page = started_with_ring_page(card, kMira);
  ASSERT_NE(page, 0u);
  auto word = [&](uint32_t index) { return page_word(page, index); };
  auto kept_bit4 = [&] { return word(CARD_STATUS_WORD_FIRST + card) & 0x10; };

  EXPECT_EQ(word(DRIVER_STATUS_WORD_KEPT), DRIVER_STATUS_KEPT);
  EXPECT_EQ(word(DRIVER_STATUS_WORD_GSIF), 0u) << "no GSIF host: the tick has nothing to do";
  const uint32_t held = status(IOCTL_STATUS_BIT4, card);
  EXPECT_EQ(kept_bit4(), held) << "never older than an answer";
  EXPECT_EQ(word(CARD_STATUS_WORD_FIRST + 3), 0u) << "a card without firmware has its bits clear";

  // Handed back, the next MIB shows on the page while nothing asks the driver.
  EXPECT_EQ(service_.ioctl(IOCTL_CMD_63, {card}, 4).words, std::vector<uint32_t>{DRIVER_OK});
  EXPECT_TRUE(comes_true([&] { return kept_bit4() != held; }));
  const uint32_t answer = status(IOCTL_STATUS_BIT4, card);
  EXPECT_EQ(kept_bit4(), answer) << "the answer's refresh is on the page";

  ASSERT_TRUE(service_.poke(page + 4 * DRIVER_STATUS_WORD_KEPT, 0));
  EXPECT_TRUE(comes_true([&] { return word(DRIVER_STATUS_WORD_KEPT) == DRIVER_STATUS_KEPT; }));
}

// A MIB hand-back posted on the ring's page instead of a command-63 request:
// the driver issues it right before the cards' next period, so on a stopped
// clock one step of a period brings the next MIB.
TEST_F(DspPort, AHandBackPostedOnTheRingPageBringsTheNextMibInOnePeriod) {
  const uint32_t card = 1;
  const uint32_t page = started_with_ring_page(card, kPlus);
  ASSERT_NE(page, 0u);
  auto word = [&](uint32_t index) { return page_word(page, index); };
  for (uint32_t c = 0; c < MAX_CARDS; ++c) {
    EXPECT_EQ(word(HAND_BACK_POSTED_FIRST + c), 0u);
    EXPECT_EQ(word(HAND_BACK_DONE_FIRST + c), 0u);
  }

  ASSERT_TRUE(pc_.clock({"stop"}));
  // On every way out: the machine shuts down on a running clock.
  struct RunAgain {
    BootedMachine& pc;
    ~RunAgain() { pc.clock({"run"}); }
  } run_again{pc_};
  uint32_t held = word(CARD_STATUS_WORD_FIRST + card) & 0x10;
  for (uint32_t number = 1; number <= 3; ++number) {
    ASSERT_TRUE(service_.poke(page + 4 * (HAND_BACK_POSTED_FIRST + card), number));
    ASSERT_TRUE(pc_.clock({"step", "1"}));
    EXPECT_TRUE(comes_true([&] { return word(HAND_BACK_DONE_FIRST + card) == number; })) << number;
    EXPECT_EQ(word(HAND_BACK_RESULT_FIRST + card), DRIVER_OK);
    ASSERT_TRUE(comes_true([&] { return (word(CARD_STATUS_WORD_FIRST + card) & 0x10) != held; }))
        << "MIB " << number << " comes in the period the hand-back was issued before";
    held ^= 0x10;
  }
  // A card that is not there answers as its request would.
  ASSERT_TRUE(service_.poke(page + 4 * (HAND_BACK_POSTED_FIRST + 3), 5));
  ASSERT_TRUE(pc_.clock({"step", "1"}));
  EXPECT_TRUE(comes_true([&] { return word(HAND_BACK_DONE_FIRST + 3) == 5; }));
  EXPECT_EQ(word(HAND_BACK_RESULT_FIRST + 3), status(IOCTL_CMD_63, 3));
}

}  // namespace
}  // namespace quenphys_test
