// The control codes from user processes: who may issue which, what too
// short buffers, bad card indices and a stopped card get, and the mapping of
// a card's buffer block into processes.
#include <gtest/gtest.h>
#include <winerror.h>

#include "device_console.h"
#include "quen/card_types.h"
#include "quen/driver_ioctl.h"
#include "quen/mailbox.h"

namespace quenphys_test {
namespace {

using namespace quen;

// Output sizes in bytes. A full buffer map is 31 words, so 124 bytes.
constexpr uint32_t kMap = sizeof(CardBufferMap);
// Five words, 20 bytes. IOCTL_GET_PCI_INFO and IOCTL_GET_CARD_INFO both answer with a record of
// this size.
constexpr uint32_t kPci = sizeof(CardPciInfo);

// A booted default machine whose clock runs fast, so the handlers' fixed
// pauses are short.
class ControlCodes : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test runs against a machine
  // that did not boot.
  void SetUp() override { ASSERT_EQ(pc_.error(), ""); }
  // The framework builds a new fixture for each test, so a stopped card, a taken state word or a
  // log line from one test cannot reach the next.
  BootedMachine pc_{{.clock_rate = 50}};
};

TEST_F(ControlCodes, ServiceCodesAreRefusedToUsersAndOpenCodesAnswerThem) {
  Console user(pc_, false);
  ASSERT_TRUE(user.opened());
  struct Case {
    uint32_t code;
    std::vector<uint32_t> input;
    uint32_t output;
  } service_only[] = {
      {IOCTL_CMD_61, {0}, 0},          {IOCTL_CMD_63, {0}, 4},
      {IOCTL_CMD_77, {0}, 4},          {IOCTL_ANNOUNCE_BUFFERS, {0}, 0},
      {IOCTL_STATUS_BIT3, {0}, 4},     {IOCTL_STATUS_BIT4, {0}, 4},
      {IOCTL_NOP_A, {}, 0},            {IOCTL_NOP_B, {}, 0},
      {IOCTL_CMD_805B, {0}, 0},        {IOCTL_SELECT_DOWNLOAD_CARD, {0}, 0},
      {IOCTL_DOWNLOAD_BLOCK, {1, 2}, 4}, {IOCTL_CMD_8001, {0}, 0},
      {IOCTL_SET_STATE_B, {0}, 0},     {IOCTL_SET_CARD_INFO, {0, 0, 0, 8, 0, 0}, 0},
      {IOCTL_MAP_BUFFERS_KERNEL, {0}, kMap}, {IOCTL_MAP_RING, {}, 4},
      {IOCTL_UNMAP_RING, {0x10000}, 0}, {IOCTL_SIGNAL_EVENT, {2}, 0},
      {IOCTL_GSIF_TICK, {0}, 0},
  };
  // The inputs name card 0 and the lengths are meant to be sufficient, so that the refusal comes
  // from who is calling and not from the buffers.
  for (const Case& c : service_only) {
    Reply r = user.ioctl(c.code, c.input, c.output);
    EXPECT_FALSE(r.ok) << std::hex << c.code << ": " << r;
    EXPECT_EQ(r.error, static_cast<uint32_t>(ERROR_ACCESS_DENIED)) << std::hex << c.code;
  }
  struct Open {
    uint32_t code;
    std::vector<uint32_t> input;
    uint32_t output;
    uint32_t bytes;
  } open[] = {
      {IOCTL_CHECK_CARD, {0}, 0, 0},     {IOCTL_CHECK_CARD_B, {0}, 0, 0},  {IOCTL_MAP_BUFFERS, {0}, kMap, kMap},
      {IOCTL_MAP_BUFFERS_B, {0}, kMap, kMap}, {IOCTL_GET_CARD_COUNT, {}, 4, 4}, {IOCTL_NOP_C, {}, 0, 0},
      {IOCTL_GET_PCI_INFO, {0}, kPci, kPci}, {IOCTL_STATUS_BIT5, {0}, 4, 4}, {IOCTL_TAKE_STATE_A, {}, 4, 4},
      {IOCTL_GET_STATE_B, {}, 4, 4},     {IOCTL_GET_20, {}, 4, 4},
  };
  // The byte count is checked as well as success, because a code can succeed and still return
  // nothing, as the status codes do for a bad card.
  for (const Open& c : open) {
    Reply r = user.ioctl(c.code, c.input, c.output);
    EXPECT_TRUE(r.ok) << std::hex << c.code << ": " << r;
    EXPECT_EQ(r.bytes, c.bytes) << std::hex << c.code;
  }
  Console service(pc_, true);
  // One of the codes refused above, with the same input and output size, now sent from the
  // service's console: only the caller differs.
  Reply r = service.ioctl(IOCTL_CMD_63, {0}, 4);
  EXPECT_TRUE(r.ok) << r;
  EXPECT_EQ(r.words, std::vector<uint32_t>{DRIVER_OK});
}

TEST_F(ControlCodes, ShortBuffersAreRefusedBeforeTheCardIsTouched) {
  Console service(pc_, true);
  ASSERT_TRUE(service.opened());
  // Both lengths are in bytes. Most rows miss the needed size narrowly, such as kMap - 1 for the
  // map or 3 for a one-word answer. The download rows also try 6 bytes, which is not a whole
  // number of words, and one word more than MAX_DOWNLOAD_WORDS.
  struct Case {
    uint32_t code;
    uint32_t in, out;
    uint32_t error;
  } cases[] = {
      {IOCTL_CHECK_CARD, 0, 0, ERROR_INVALID_PARAMETER},
      {IOCTL_MAP_BUFFERS, 3, kMap, ERROR_INVALID_PARAMETER},
      {IOCTL_MAP_BUFFERS, 4, 4, ERROR_INSUFFICIENT_BUFFER},
      {IOCTL_MAP_BUFFERS_B, 4, kMap - 1, ERROR_INSUFFICIENT_BUFFER},
      {IOCTL_CMD_61, 2, 0, ERROR_INVALID_PARAMETER},
      {IOCTL_CMD_63, 4, 3, ERROR_INSUFFICIENT_BUFFER},
      {IOCTL_CMD_77, 0, 4, ERROR_INVALID_PARAMETER},
      {IOCTL_STATUS_BIT4, 4, 0, ERROR_INSUFFICIENT_BUFFER},
      {IOCTL_CMD_805B, 0, 0, ERROR_INVALID_PARAMETER},
      {IOCTL_DOWNLOAD_BLOCK, 8, 0, ERROR_INSUFFICIENT_BUFFER},
      {IOCTL_DOWNLOAD_BLOCK, 6, 4, ERROR_INVALID_PARAMETER},
      {IOCTL_DOWNLOAD_BLOCK, 4 * (MAX_DOWNLOAD_WORDS + 1), 4, ERROR_INVALID_PARAMETER},
      {IOCTL_GET_CARD_COUNT, 0, 2, ERROR_INSUFFICIENT_BUFFER},
      {IOCTL_GET_PCI_INFO, 4, kPci - 4, ERROR_INSUFFICIENT_BUFFER},
      {IOCTL_SET_CARD_INFO, 20, 0, ERROR_INVALID_PARAMETER},
      {IOCTL_GET_CARD_INFO, 4, 16, ERROR_INSUFFICIENT_BUFFER},
      {IOCTL_RING_REQUEST_1, 8, 4, ERROR_INVALID_PARAMETER},
      {IOCTL_RING_REQUEST_7, 12, 0, ERROR_INSUFFICIENT_BUFFER},
      {IOCTL_MAP_RING, 0, 2, ERROR_INSUFFICIENT_BUFFER},
      {IOCTL_SIGNAL_EVENT, 3, 0, ERROR_INVALID_PARAMETER},
      {0x222097, 4, 4, ERROR_INVALID_PARAMETER},  // no such code
  };
  for (const Case& c : cases) {
    // The last argument sets the input length by itself, so the call passes c.in bytes whatever
    // the number of words listed. That is how lengths such as 2, 3 and 6 can be sent.
    Reply r = service.ioctl(c.code, {0, 0, 0}, c.out, c.in);
    EXPECT_FALSE(r.ok) << std::hex << c.code << " in " << std::dec << c.in << " out " << c.out << ": " << r;
    EXPECT_EQ(r.error, c.error) << std::hex << c.code << " in " << std::dec << c.in << " out " << c.out;
  }
  // The neither-buffered code checks its output itself: too short, nothing.
  Reply r = service.ioctl(IOCTL_GET_20, {}, 3);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(service.ioctl(IOCTL_GET_20_B, {}, 4).words, std::vector<uint32_t>{GET_20_ANSWER});
  // The log is searched once at the end, so the check covers every call of this test, the two that
  // succeed included.
  EXPECT_EQ(pc_.log("kernel").find("REGISTER_ULONG"), std::string::npos) << "no register was touched";
}

TEST_F(ControlCodes, BadCardIndicesGetSevenOrNothingAndTouchNoRegister) {
  Console service(pc_, true);
  ASSERT_TRUE(service.opened());
  struct Case {
    uint32_t code;
    uint32_t out;
    std::vector<uint32_t> answer;  // the words returned
  } cases[] = {
      {IOCTL_CHECK_CARD, 0, {}},  // status 7, a success status: the call succeeds with nothing
      {IOCTL_MAP_BUFFERS, kMap, {DRIVER_BAD_CARD}},
      {IOCTL_MAP_BUFFERS_KERNEL, kMap, {DRIVER_BAD_CARD}},
      {IOCTL_CMD_63, 4, {DRIVER_BAD_CARD}},
      {IOCTL_CMD_77, 4, {DRIVER_BAD_CARD}},
      {IOCTL_STATUS_BIT3, 4, {}},
      {IOCTL_STATUS_BIT4, 4, {}},
      {IOCTL_STATUS_BIT5, 4, {}},
      {IOCTL_GET_PCI_INFO, kPci, {}},
      {IOCTL_GET_CARD_INFO, kPci, {}},
      {IOCTL_CMD_61, 0, {}},
      {IOCTL_ANNOUNCE_BUFFERS, 0, {}},
      {IOCTL_CMD_805B, 0, {}},
      {IOCTL_SELECT_DOWNLOAD_CARD, 0, {}},
      {IOCTL_CMD_8001, 0, {}},
      {IOCTL_RING_REQUEST_1, 4, {DRIVER_BAD_CARD}},
      {IOCTL_RING_REQUEST_3, 4, {DRIVER_BAD_CARD}},
  };
  // The machine has four cards, 0 to 3, so 4 is the first index past the end. 0xFFFFFFFF would be
  // -1 in a signed comparison and pass a test that only looks for too large a value.
  for (uint32_t card : {4u, 0xFFFFFFFFu}) {
    for (const Case& c : cases) {
      // The ring requests take three words, the card and two values, so they get 12 bytes; the
      // other codes here get only the card's 4. The choice compares code numbers, so check a new
      // row against it: too short an input would be refused for its length before its card index
      // counts.
      Reply r = service.ioctl(c.code, {card, 1, 1}, c.out, c.code >= IOCTL_RING_REQUEST_1 ? 12u : 4u);
      // A bad index is not a failed call: the answer is either the single word DRIVER_BAD_CARD or
      // no bytes at all, depending on the code.
      EXPECT_TRUE(r.ok) << std::hex << c.code << " card " << card << ": " << r;
      EXPECT_EQ(r.words, c.answer) << std::hex << c.code << " card " << card;
    }
  }
  // The download card is still card 0, the last good selection (none yet).
  Reply block = service.ioctl(IOCTL_DOWNLOAD_BLOCK, {}, 4);
  EXPECT_EQ(block.words, std::vector<uint32_t>{DRIVER_DSP_BUSY}) << "a block of no words on card 0: no verdict";
  EXPECT_EQ(pc_.log("kernel").find("REGISTER_ULONG"), std::string::npos);
}

TEST_F(ControlCodes, StoppedCardAnswersWithoutTouchingItsRegistersAndWorksAgainAfterStart) {
  Console service(pc_, true);
  ASSERT_TRUE(service.opened());
  // Mapped before the stop, so that the answer given while the card is stopped can be compared
  // with it word for word.
  Reply mapped = service.ioctl(IOCTL_MAP_BUFFERS, {0}, kMap);
  ASSERT_TRUE(mapped.ok) << mapped;
  int32_t status = -1;
  pc_.pnp("stop 1", &status);  // card 0 is in slot 1
  ASSERT_EQ(status, 0);

  // With the card stopped, codes that report a result answer DRIVER_DSP_BUSY, the status code
  // returns no bytes, and codes without output simply succeed. None of them fails the call.
  EXPECT_EQ(service.ioctl(IOCTL_CMD_63, {0}, 4).words, std::vector<uint32_t>{DRIVER_DSP_BUSY});
  EXPECT_EQ(service.ioctl(IOCTL_CMD_77, {0}, 4).words, std::vector<uint32_t>{DRIVER_DSP_BUSY});
  EXPECT_EQ(service.ioctl(IOCTL_STATUS_BIT4, {0}, 4).bytes, 0u);
  EXPECT_TRUE(service.ioctl(IOCTL_CMD_805B, {0}, 0).ok);
  EXPECT_TRUE(service.ioctl(IOCTL_SELECT_DOWNLOAD_CARD, {0}, 0).ok);
  // The selection just before was accepted although the card is stopped, so this block is meant
  // for card 0 and gets its stopped answer.
  EXPECT_EQ(service.ioctl(IOCTL_DOWNLOAD_BLOCK, {1, 2, 3}, 4).words, std::vector<uint32_t>{DRIVER_DSP_BUSY});
  EXPECT_TRUE(service.ioctl(IOCTL_CMD_61, {0}, 0).ok);
  // Still a card: counted, with its record and its buffers.
  EXPECT_EQ(service.ioctl(IOCTL_GET_CARD_COUNT, {}, 4).words, std::vector<uint32_t>{4});
  EXPECT_EQ(service.ioctl(IOCTL_GET_PCI_INFO, {0}, kPci).bytes, kPci);
  // Equal words mean equal addresses too: the stop neither moved the buffer block nor took this
  // handle's mapping away.
  EXPECT_EQ(service.ioctl(IOCTL_MAP_BUFFERS, {0}, kMap).words, mapped.words);
  // The other cards are not affected.
  EXPECT_EQ(service.ioctl(IOCTL_CMD_63, {1}, 4).words, std::vector<uint32_t>{DRIVER_OK});

  pc_.pnp("start 1", &status);
  ASSERT_EQ(status, 0);
  // Index 0 names the same card again, because a card keeps its index across a stop and a start.
  EXPECT_EQ(service.ioctl(IOCTL_CMD_63, {0}, 4).words, std::vector<uint32_t>{DRIVER_OK});
  EXPECT_EQ(service.ioctl(IOCTL_GET_CARD_COUNT, {}, 4).words, std::vector<uint32_t>{4}) << "counted once";
  EXPECT_EQ(pc_.log("kernel").find("REGISTER_ULONG"), std::string::npos) << pc_.log("kernel");
}

TEST_F(ControlCodes, BufferMapDescribesTheBlockAndOneMappingPerFileIsReused) {
  Console user(pc_, false);
  ASSERT_TRUE(user.opened());
  Reply map = user.ioctl(IOCTL_MAP_BUFFERS, {2}, kMap);
  // The 31 words are the result, four sizes, two 4 KB buffer addresses, twelve 64 KB ring
  // addresses and twelve bus addresses: 1 + 4 + 2 + 12 + 12.
  ASSERT_EQ(map.words.size(), 31u) << map;
  const auto& w = map.words;
  EXPECT_EQ(w[0], DRIVER_OK);
  EXPECT_EQ((std::vector<uint32_t>(w.begin() + 1, w.begin() + 5)), (std::vector<uint32_t>{4096, 4096, 0x10000, 0x10000}));
  EXPECT_EQ(w[6] - w[5], 4096u);
  EXPECT_EQ(w[7] - w[6], 4096u);
  // The rings lie back to back after the two 4 KB buffers. The first starts 8192 bytes into the
  // block and the last, word 18, at 8192 + 11 * 65536 = 729088.
  for (int n = 8; n <= 18; ++n) EXPECT_EQ(w[n] - w[n - 1], 0x10000u) << "word " << n;
  // Starts at word 20 because word 19 is the first bus address; its distance from word 18, a
  // process address, means nothing.
  for (int n = 20; n <= 30; ++n) EXPECT_EQ(w[n] - w[n - 1], 0x10000u) << "word " << n;
  EXPECT_NE(w[19] >> 24, 0u) << "bus addresses with a top byte";
  EXPECT_EQ(w[5] % 4096, 0u);

  // Asking again through the same handle returns the first mapping, and so does the second map
  // code, here with a longer input than it needs. The view count of 1 shows that no extra view was
  // made and hidden behind equal addresses.
  EXPECT_EQ(user.ioctl(IOCTL_MAP_BUFFERS, {2}, kMap).words, map.words);
  EXPECT_EQ(user.ioctl(IOCTL_MAP_BUFFERS_B, {2, 0, 0}, kMap, kMap).words, map.words);
  EXPECT_EQ(user.views_of("common-buffer"), 1);
  // Reuse is per card: another card through the same handle adds a second view.
  ASSERT_TRUE(user.ioctl(IOCTL_MAP_BUFFERS, {3}, kMap).ok);
  EXPECT_EQ(user.views_of("common-buffer"), 2);
  // The handle's cleanup takes its mappings out of the process.
  ASSERT_TRUE(user.close_device());
  EXPECT_EQ(user.views_of("common-buffer"), 0);
}

TEST_F(ControlCodes, BufferBlockMappedIntoTwoProcessesIsOneMemory) {
  Console a(pc_, false), b(pc_, false);
  ASSERT_TRUE(a.opened() && b.opened());
  Reply ma = a.ioctl(IOCTL_MAP_BUFFERS, {1}, kMap), mb = b.ioctl(IOCTL_MAP_BUFFERS, {1}, kMap);
  ASSERT_TRUE(ma.ok && mb.ok) << ma << " / " << mb;
  // Each process uses the address from its own answer, since the block may be mapped at a
  // different place in each.
  const uint32_t a_ring = ma.words[MAP_OUTPUT_RING_ADDRESS + 2], b_ring = mb.words[MAP_OUTPUT_RING_ADDRESS + 2];
  ASSERT_TRUE(a.poke(a_ring + 8, 0x12345600));
  EXPECT_EQ(b.peek(b_ring + 8), 0x12345600u);
  // The second write goes the other way, from b to a, and uses the last word of the 64 KB ring:
  // 0x10000 - 4 = 0xFFFC.
  ASSERT_TRUE(b.poke(b_ring + 0xFFFC, 0xABCDEF00));
  EXPECT_EQ(a.peek(a_ring + 0xFFFC), 0xABCDEF00u);
}

TEST_F(ControlCodes, StateWordsAndCardModels) {
  Console service(pc_, true), user(pc_, false);
  ASSERT_TRUE(service.opened() && user.opened());
  // State word A is 1 from load until taken; meanwhile there is no card information.
  EXPECT_EQ(user.ioctl(IOCTL_GET_CARD_INFO, {0}, kPci).bytes, 0u);
  // Reading state word A also clears it, so the second call gets 0. This must come before the card
  // information checks below, which would otherwise read back nothing.
  EXPECT_EQ(user.ioctl(IOCTL_TAKE_STATE_A, {}, 4).words, std::vector<uint32_t>{1});
  EXPECT_EQ(user.ioctl(IOCTL_TAKE_STATE_A, {}, 4).words, std::vector<uint32_t>{0});

  // The first word is the card index and the other five are its record, so the model is word 3
  // here but word 2 in the answer, which leaves the index out.
  ASSERT_TRUE(service.ioctl(IOCTL_SET_CARD_INFO, {3, 0xFEB04000, 0, CARD_VIREO_KAPPA, 1, 0}, 0).ok);
  ASSERT_TRUE(service.ioctl(IOCTL_SET_CARD_INFO, {4, 0, 0, CARD_VIREO_NOVA, 0, 0}, 0).ok) << "card 4: nothing stored";
  EXPECT_EQ(user.ioctl(IOCTL_GET_CARD_INFO, {3}, kPci).words,
            (std::vector<uint32_t>{0xFEB04000, 0, CARD_VIREO_KAPPA, 1, 0}));
  EXPECT_EQ(user.ioctl(IOCTL_GET_CARD_INFO, {0}, kPci).words[2], 0u) << "no model set yet";

  // A nonzero state word B leaves A at 0. Only setting B back to 0 raises A to 1 again, and that 1
  // can be taken once.
  ASSERT_TRUE(service.ioctl(IOCTL_SET_STATE_B, {0x1234}, 0).ok);
  EXPECT_EQ(user.ioctl(IOCTL_GET_STATE_B, {}, 4).words, std::vector<uint32_t>{0x1234});
  EXPECT_EQ(user.ioctl(IOCTL_TAKE_STATE_A, {}, 4).words, std::vector<uint32_t>{0});
  ASSERT_TRUE(service.ioctl(IOCTL_SET_STATE_B, {0}, 0).ok);
  EXPECT_EQ(user.ioctl(IOCTL_TAKE_STATE_A, {}, 4).words, std::vector<uint32_t>{1});
  EXPECT_EQ(user.ioctl(IOCTL_TAKE_STATE_A, {}, 4).words, std::vector<uint32_t>{0});
}

// A plain test and not one of the fixture's, because it needs a machine with another host, in
// which card 1 gets no buffers.
TEST(ControlCodesWithoutDma, CardWithoutBuffersIsCountedAndAnswersNine) {
  BootedMachine pc({.clock_rate = 50, .host = "quenphys_no_dma_host", .ring_probe = false});
  ASSERT_EQ(pc.error(), "");
  Console service(pc, true);
  ASSERT_TRUE(service.opened());
  EXPECT_EQ(service.ioctl(IOCTL_GET_CARD_COUNT, {}, 4).words, std::vector<uint32_t>{4});
  for (uint32_t code : {IOCTL_MAP_BUFFERS, IOCTL_MAP_BUFFERS_B, IOCTL_MAP_BUFFERS_KERNEL}) {
    Reply r = service.ioctl(code, {1}, kMap);
    EXPECT_TRUE(r.ok) << r;
    // Only the result word comes back although the output has room for the whole map, so a reader
    // must check that word before using any address.
    EXPECT_EQ(r.words, std::vector<uint32_t>{DRIVER_NOT_READY}) << std::hex << code;
  }
  EXPECT_EQ(service.ioctl(IOCTL_MAP_BUFFERS, {2}, kMap).bytes, kMap) << "the other cards have theirs";
  EXPECT_TRUE(service.ioctl(IOCTL_ANNOUNCE_BUFFERS, {1}, 0).ok) << "announces nothing, reports nothing";
}

}  // namespace
}  // namespace quenphys_test
