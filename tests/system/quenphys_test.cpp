// The card driver on a machine booted by `simpc boot` with the default four
// cards: what an ordinary program sees, and a card brought up by a process
// with the service's account while a user's process shares its buffers.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "device_console.h"
#include "quen/driver_ioctl.h"
#include "quen/mailbox.h"

namespace {

using namespace quen;
using namespace quenphys_test;

constexpr uint32_t kVire = 4;  // the quenvire.301 family

// GoogleTest builds a new fixture object for each test, so each test boots its own machine and a
// card brought up in one test is not up in the other.
class BootedPc : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on a machine that did not boot.
  void SetUp() override { ASSERT_EQ(pc_.error(), ""); }
  BootedMachine pc_{{.clock_rate = 10, .host = "", .ring_probe = false}};
};

// Reads until the child's output ends, so it blocks until then. Calling it before wait() matters:
// a child stuck writing to a full pipe would not exit.
std::vector<std::string> lines_of(Child& child) {
  std::vector<std::string> lines;
  while (auto line = child.read_line()) lines.push_back(*line);
  return lines;
}

TEST_F(BootedPc, OrdinaryProgramSeesEveryCardWithItsRecordFamilyAndBuffers) {
  Child cardinfo("simpc", {"--root", pc_.root().string(), "run", "cardinfo"},
                 {{"SIMPC_ROOT", std::nullopt}, {"SIMPC_ACCOUNT", std::nullopt}});
  cardinfo.close_input();
  std::vector<std::string> out = lines_of(cardinfo);
  EXPECT_EQ(cardinfo.wait(), 0);
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[0], "QuenPhys drives 4 cards; devices: QuenPhysDevice0 QuenPhysDevice1 QuenPhysDevice2 QuenPhysDevice3");
  EXPECT_EQ(out[1], "card 0: PCI subsystem DF1C:7F32 revision 01, BAR0 0xFEB01000, firmware quenvnov.301 or "
                    "quenplus.301, as the probe decides");
  EXPECT_EQ(out[5], "card 2: PCI subsystem DF1C:7F31 revision 01, BAR0 0xFEB03000, firmware quenmira.301");
  EXPECT_EQ(out[7], "card 3: PCI subsystem DF1C:7F35 revision 01, BAR0 0xFEB04000, firmware quenvire.301");
  // cardinfo prints "not ready" here when mapping fails, so this text also shows that an ordinary
  // program could map the buffers of each card.
  for (size_t i = 2; i < out.size(); i += 2)
    EXPECT_NE(out[i].find("buffer block: 0xC2000 bytes at 0x"), std::string::npos) << out[i];
}

TEST_F(BootedPc, ServiceBringsACardUpWhileAUserProcessSharesItsBuffers) {
  Console service(pc_, true), user(pc_, false);
  ASSERT_TRUE(service.opened() && user.opened());
  const uint32_t card = 3;  // the Vireo Kappa
  // Error 5 is the Windows code for access denied.
  EXPECT_EQ(user.ioctl(IOCTL_CMD_805B, {card}, 0).error, static_cast<uint32_t>(5)) << "not for a user's process";

  auto results = service.download(card, kVire, 2);
  ASSERT_TRUE(results);
  // The two results after the rejection are OK, so one rejected block does not end the download.
  EXPECT_EQ(*results, (std::vector<uint32_t>{DRIVER_OK, DRIVER_OK, DRIVER_BLOCK_REJECTED, DRIVER_OK, DRIVER_OK}));
  ASSERT_TRUE(service.ioctl(IOCTL_CMD_8001, {card}, 0).ok);
  // An answer shows as a change of the bit and not as a fixed value, so the bit has to be read
  // before the command that should change it.
  const uint32_t bit3 = service.ioctl(IOCTL_STATUS_BIT3, {card}, 4).word(0);
  ASSERT_TRUE(service.ioctl(IOCTL_CMD_61, {card}, 0).ok);
  EXPECT_NE(service.ioctl(IOCTL_STATUS_BIT3, {card}, 4).word(0), bit3) << "the MIB handshake was answered";
  const uint32_t bit4 = service.ioctl(IOCTL_STATUS_BIT4, {card}, 4).word(0);
  ASSERT_TRUE(service.ioctl(IOCTL_ANNOUNCE_BUFFERS, {card}, 0).ok);
  // This value is the reference for the wait below: the next hand-over shows as a change away from
  // it.
  const uint32_t held = service.ioctl(IOCTL_STATUS_BIT4, {card}, 4).word(0);
  ASSERT_NE(held, bit4) << "the announcement was answered";

  Reply mine = user.ioctl(IOCTL_MAP_BUFFERS, {card}, sizeof(CardBufferMap));
  ASSERT_TRUE(mine.ok) << mine;
  const uint32_t mib = mine.words[MAP_MIB_ADDRESS];
  // Clearing the status word through the user's mapping, before the MIB is handed back, means that
  // the bit checked at the end was written afterwards. The factor 4 turns a word index into a byte
  // offset.
  ASSERT_TRUE(user.poke(mib + 4 * MIB_STATUS_WORD, 0));
  // The MIB handed back goes to the DSP, which fills it and hands it over again.
  EXPECT_EQ(service.ioctl(IOCTL_CMD_63, {card}, 4).words, std::vector<uint32_t>{DRIVER_OK});
  bool over = false;
  // The wait is bounded: 2000 rounds of 5 ms are about 10 seconds, after which the assertion below
  // fails.
  for (int i = 0; i < 2000 && !over; ++i) {
    over = service.ioctl(IOCTL_STATUS_BIT4, {card}, 4).word(0) != held;
    if (!over) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(over);
  EXPECT_EQ(user.peek(mib + 4 * MIB_DSP_VERSION), to_mailbox_word(0x0301));
  // A failed peek counts as 0, which has no status bit set, so it fails the comparison instead of
  // reading an empty optional.
  EXPECT_EQ(from_mailbox_word(user.peek(mib + 4 * MIB_STATUS_WORD).value_or(0)) & MIB_STATUS_SUB_MODEL,
            MIB_STATUS_SUB_MODEL)
      << "the Kappa line's status bit, written by the DSP into the user's view";
}

}  // namespace
