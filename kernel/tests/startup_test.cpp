// Start-up and card slots: what the driver finds on the bus, the devices it
// makes, and what stop, removal and a second add do to them.
#include <gtest/gtest.h>

#include "device_console.h"
#include "quen/driver_ioctl.h"
#include "quen/mailbox.h"

namespace quenphys_test {
namespace {

using namespace quen;

// Two genuine cards behind a card of another maker and one of an unknown
// model: only the two are counted, as cards 0 and 1.
const char* kMixedCards = R"(
[card0]
slot = 1
subsystem_id = 0x7F31
subsystem_vendor_id = 0x1234
[card1]
slot = 2
subsystem_id = 0x7F35
revision = 3
[card2]
slot = 3
subsystem_id = 0x7F38
[card3]
slot = 4
subsystem_id = 0x7F32
board = nova
)";

std::vector<uint32_t> pci_record(Console& c, uint32_t card) {
  Reply r = c.ioctl(IOCTL_GET_PCI_INFO, {card}, sizeof(CardPciInfo));
  EXPECT_TRUE(r.ok) << r;
  return r.words;
}

TEST(Startup, DefaultMachineHasFourCardsWithTheirPciRecords) {
  BootedMachine pc;
  ASSERT_EQ(pc.error(), "");
  Console user(pc, false);
  ASSERT_TRUE(user.opened());
  EXPECT_EQ(user.ioctl(IOCTL_GET_CARD_COUNT, {}, 4).words, std::vector<uint32_t>{4});
  // BAR0, ROM base, subsystem id, revision, CIS pointer; BAR0 is 0xFEB00000 + slot x 0x1000.
  const uint32_t subsystems[] = {0x7F32, 0x7F32, 0x7F31, 0x7F35};
  for (uint32_t card = 0; card < 4; ++card)
    EXPECT_EQ(pci_record(user, card), (std::vector<uint32_t>{0xFEB00000 + (card + 1) * 0x1000, 0, subsystems[card], 1, 0}))
        << "card " << card;
  for (uint32_t unit = 0; unit < 4; ++unit)
    EXPECT_TRUE(user.open_device("QuenPhysDevice" + std::to_string(unit))) << unit;
  EXPECT_FALSE(user.open_device("QuenPhysDevice4"));
}

TEST(Startup, CardsThatFailThePciCheckAreNeitherCountedNorDriven) {
  BootedMachine pc({.cards = kMixedCards});
  ASSERT_EQ(pc.error(), "");
  Console user(pc, false);
  ASSERT_TRUE(user.opened());
  EXPECT_EQ(user.ioctl(IOCTL_GET_CARD_COUNT, {}, 4).words, std::vector<uint32_t>{2});
  EXPECT_EQ(pci_record(user, 0), (std::vector<uint32_t>{0xFEB02000, 0, 0x7F35, 3, 0}));
  EXPECT_EQ(pci_record(user, 1), (std::vector<uint32_t>{0xFEB04000, 0, 0x7F32, 1, 0}));
  EXPECT_TRUE(pci_record(user, 2).empty());
  // Every device answers, including those of the foreign cards.
  EXPECT_TRUE(user.open_device("QuenPhysDevice0"));
  EXPECT_EQ(user.ioctl(IOCTL_GET_CARD_COUNT, {}, 4).words, std::vector<uint32_t>{2});
  EXPECT_NE(pc.log("kernel").find("not a card of this family"), std::string::npos);
  EXPECT_NE(pc.log("kernel").find("a card model this driver does not know"), std::string::npos);
}

TEST(Startup, AFifthCardIsRefusedAndTakesAFreedUnitLater) {
  BootedMachine pc({.host = "quenphys_five_card_host", .ring_probe = false});
  ASSERT_EQ(pc.error(), "");
  Console user(pc, false);
  ASSERT_TRUE(user.opened());
  EXPECT_EQ(user.ioctl(IOCTL_GET_CARD_COUNT, {}, 4).words, std::vector<uint32_t>{4});
  EXPECT_NE(pc.log("kernel").find("four cards are driven already"), std::string::npos);
  EXPECT_NE(pc.pnp("devices").find("slot 5 PCI\\VEN_DF1C&DEV_0301&SUBSYS_7F35DF1C&REV_01 QuenPhys no driver"),
            std::string::npos)
      << pc.pnp("devices");

  // Unit 1 goes; the fifth card then gets its name, but the four card
  // slots stay with the cards that have them.
  int32_t status = -1;
  pc.pnp("remove 2", &status);
  EXPECT_EQ(status, 0);
  pc.pnp("add 5", &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(user.open_device("QuenPhysDevice1"));
  EXPECT_EQ(user.ioctl(IOCTL_GET_CARD_COUNT, {}, 4).words, std::vector<uint32_t>{4});
  EXPECT_NE(pc.log("kernel").find("four cards are counted already"), std::string::npos);
}

TEST(Startup, UnitZeroRemovedAndAddedAgainKeepsItsNameAndCard) {
  BootedMachine pc;
  ASSERT_EQ(pc.error(), "");
  Console user(pc, false);
  ASSERT_TRUE(user.opened());
  Reply before = user.ioctl(IOCTL_MAP_BUFFERS, {0}, sizeof(CardBufferMap));
  ASSERT_TRUE(before.ok) << before;

  int32_t status = -1;
  pc.pnp("remove 1", &status);
  ASSERT_EQ(status, 0);
  // The removed device's handle is dead; the name is gone until the device is back.
  EXPECT_FALSE(user.ioctl(IOCTL_GET_CARD_COUNT, {}, 4).ok);
  EXPECT_FALSE(user.open_device("QuenPhysDevice0"));
  pc.pnp("add 1", &status);
  ASSERT_EQ(status, 0);

  ASSERT_TRUE(user.open_device("QuenPhysDevice0"));
  EXPECT_EQ(user.ioctl(IOCTL_GET_CARD_COUNT, {}, 4).words, std::vector<uint32_t>{4});
  EXPECT_EQ(pci_record(user, 0)[2], 0x7F32u);
  Reply after = user.ioctl(IOCTL_MAP_BUFFERS, {0}, sizeof(CardBufferMap));
  ASSERT_TRUE(after.ok) << after;
  // The same common buffer: the same bus addresses.
  EXPECT_EQ(std::vector<uint32_t>(after.words.begin() + 19, after.words.end()),
            std::vector<uint32_t>(before.words.begin() + 19, before.words.end()));
}

}  // namespace
}  // namespace quenphys_test
