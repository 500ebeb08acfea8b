// What creating and destroying the card system asks of the kernel driver,
// beyond the DSP port the message generators use: the cards and their PCI
// records, the card buffer blocks, the firmware download and the probe, the
// card types after start-up, and the driver request ring. The service
// implements it over its device (DeviceSystemDriver); tests with scripted
// cards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "driver_access.h"
#include "pm_super.h"
#include "quen/driver_ioctl.h"
#include "quen/mailbox.h"

namespace quenalto {

class CardSystemDriver : public DriverAccess {
 public:
  // The card count; 0 when the call fails.
  virtual uint32_t card_count() = 0;
  virtual std::optional<quen::CardPciInfo> pci_info(uint32_t card) = 0;
  // The record with the card type code in place of the subsystem id.
  virtual bool set_card_info(uint32_t card, const quen::CardPciInfo& info) = 0;
  // 0 with the map filled, else the driver's result or the last error.
  virtual uint32_t map_buffers(uint32_t card, quen::CardBufferMap* map) = 0;
  virtual uint32_t status_bit5(uint32_t card) = 0;
  // 0 when the call succeeded, else the last error.
  virtual uint32_t reset_card(uint32_t card) = 0;
  virtual uint32_t select_download_card(uint32_t card) = 0;
  virtual uint32_t start_firmware(uint32_t card) = 0;
  // One block to the download card: 0 accepted, else the driver's status or the last error.
  virtual uint32_t download_block(std::span<const uint32_t> words) = 0;
  // Maps the request ring into this process; false when the driver has none.
  virtual bool map_ring() = 0;
  virtual void unmap_ring() = 0;
  virtual RingPort& ring() = 0;
};

}  // namespace quenalto
