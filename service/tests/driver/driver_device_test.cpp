// The service's driver access class in this test process, which runs as an
// ordinary user: the answers it gets for the codes open to everyone, and how
// it reads refusals and answers without data.
#include <gtest/gtest.h>

#include "booted_machine.h"
#include "driver_device.h"
#include "machine.h"

namespace quenphys_test {
namespace {

using namespace quen;

class DriverDeviceAsUser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pc_.error(), "");
    machine::set_root(pc_.root());
    ASSERT_EQ(device_.open(), 0u);
  }
  void TearDown() override {
    device_.close();
    machine::set_root({});
  }
  BootedMachine pc_;
  quenalto::DriverDevice device_;
};

TEST_F(DriverDeviceAsUser, RecordsAndBufferMapsOfTheCards) {
  EXPECT_EQ(device_.card_count(), 4u);
  auto pci = device_.pci_info(2);
  ASSERT_TRUE(pci);
  EXPECT_EQ(pci->subsystem_id, 0x7F31u);
  EXPECT_FALSE(device_.pci_info(4)) << "an answer without the record is no record";

  CardBufferMap map{};
  ASSERT_EQ(device_.map_buffers(1, &map), 0u);
  const uint32_t mib = map.words[MAP_MIB_ADDRESS];
  EXPECT_NE(device_.mapped_address(mib + MAILBOX_BYTES), nullptr);
  EXPECT_NE(device_.mapped_address(mib + CARD_BUFFER_BYTES - 4), nullptr);
  EXPECT_EQ(device_.mapped_address(mib + CARD_BUFFER_BYTES), nullptr);
  EXPECT_EQ(device_.mapped_address(mib - 4), nullptr);
  // The block is memory of this process, shared with the card.
  auto* mob = static_cast<volatile uint32_t*>(device_.mapped_address(map.words[MAP_MOB_ADDRESS]));
  mob[0] = 0x00C00000;
  EXPECT_EQ(mob[0], 0x00C00000u);

  CardBufferMap bad{};
  bad.words[5] = 0x1234;
  EXPECT_EQ(device_.map_buffers(7, &bad), DRIVER_BAD_CARD);
  EXPECT_EQ(bad.words[5], 0u) << "nothing of a failed map is kept";
}

TEST_F(DriverDeviceAsUser, RefusedCallsReadAsTheirErrorOrAsZero) {
  // The service's codes: this process has not the service's account.
  EXPECT_EQ(device_.status_bit3(0), 0u);
  EXPECT_EQ(device_.last_error(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(device_.status_bit4(0), 0u);
  EXPECT_EQ(device_.command_63(0), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(device_.command_77(0), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  const uint32_t words[] = {1, 2, 3};
  EXPECT_EQ(device_.download_block(words), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(device_.reset_card(0), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(device_.map_ring());
  EXPECT_FALSE(device_.ring().attached());
  EXPECT_FALSE(device_.set_state_b(1));
  // An open status read for a card that does not exist answers nothing: 0.
  EXPECT_EQ(device_.status_bit5(9), 0u);
}

}  // namespace
}  // namespace quenphys_test
