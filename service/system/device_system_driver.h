// The card system's driver calls over the service's device.
#pragma once

#include "card_system_driver.h"
#include "driver_device.h"

namespace quenalto {

// Forwards the card system's driver calls to one DriverDevice, adding no state or checks of its
// own, so results and failures come back just as the device reports them. It is also the request
// ring's port: ring() hands out this same object, whose drain() and answer() reach the device too.
// Since RingPort is a private base, outside code gets at that side through ring() alone. The ring
// has to be mapped with map_ring() before it is drained.
class DeviceSystemDriver final : public CardSystemDriver, private RingPort {
 public:
  // The device is borrowed, not owned, and must outlive this object.
  explicit DeviceSystemDriver(DriverDevice& device) : device_(device) {}

  uint32_t status_bit3(uint32_t card) override { return device_.status_bit3(card); }
  uint32_t status_bit4(uint32_t card) override { return device_.status_bit4(card); }
  uint32_t kept_status_bit4(uint32_t card) override { return device_.kept_status_bit4(card); }
  void command_61(uint32_t card) override { device_.command_61(card); }
  void announce_buffers(uint32_t card) override { device_.announce_buffers(card); }
  uint32_t command_63(uint32_t card) override { return device_.command_63(card); }
  uint32_t command_77(uint32_t card) override { return device_.command_77(card); }
  bool post_command_63(uint32_t card) override { return device_.post_command_63(card); }
  std::optional<uint32_t> posted_command_63(uint32_t card) override { return device_.posted_command_63(card); }
  void* mapped_address(uint32_t address) override { return device_.mapped_address(address); }

  uint32_t card_count() override { return device_.card_count(); }
  std::optional<quen::CardPciInfo> pci_info(uint32_t card) override { return device_.pci_info(card); }
  bool set_card_info(uint32_t card, const quen::CardPciInfo& info) override {
    return device_.set_card_info(card, info);
  }
  uint32_t map_buffers(uint32_t card, quen::CardBufferMap* map) override { return device_.map_buffers(card, map); }
  uint32_t status_bit5(uint32_t card) override { return device_.status_bit5(card); }
  uint32_t reset_card(uint32_t card) override { return device_.reset_card(card); }
  uint32_t select_download_card(uint32_t card) override { return device_.select_download_card(card); }
  uint32_t start_firmware(uint32_t card) override { return device_.start_firmware(card); }
  uint32_t download_block(std::span<const uint32_t> words) override { return device_.download_block(words); }
  bool map_ring() override { return device_.map_ring(); }
  void unmap_ring() override { device_.unmap_ring(); }
  // The conversion to the private base is allowed here because it happens inside the class.
  RingPort& ring() override { return *this; }

 private:
  // The device is asked for its ring at each call, so no ring pointer is kept here that could
  // outlast unmap_ring().
  unsigned drain(const std::function<void(const quen::DriverRequest&)>& each) override {
    return device_.ring().drain(each);
  }
  // Answers go through the device itself, not through the ring object that drain() reads.
  void answer(const quen::DriverRequest& request, bool succeeded) override { device_.answer(request, succeeded); }

  DriverDevice& device_;
};

}  // namespace quenalto
