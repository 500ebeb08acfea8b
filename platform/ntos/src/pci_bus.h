// The simulated PCI bus: the machine's cards by slot, their configuration
// space and register windows, and the card thread that runs them on the
// machine clock.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "ntos/pci_card.h"

namespace ntos::pci {

struct Slot {
  unsigned number = 0;  // device number on bus 0
  std::unique_ptr<PciCard> card;
  std::mutex lock;  // one call on the card at a time
  uint64_t window_base = 0;
  uint32_t window_length = 0;
  uint16_t vendor_id = 0, device_id = 0, subsystem_vendor_id = 0, subsystem_id = 0;
  uint8_t revision = 0;
  uint32_t class_code = 0;
  const void* attached_memory = nullptr;  // the common buffer the card reaches

  // "PCI\VEN_DF1C&DEV_0301&SUBSYS_7F30DF1C&REV_01"
  std::string hardware_id() const;
  // Every id Plug and Play matches drivers by, most specific first.
  std::vector<std::string> hardware_ids() const;
  std::vector<std::string> compatible_ids() const;
  // The device instance: "<hardware id>\\3&0&0&<device number x 8, 2 hex digits>".
  std::string instance_path() const;

  uint32_t config_read(unsigned offset, unsigned size);
  void config_write(unsigned offset, unsigned size, uint32_t value);
  // Byte ranges of configuration space; the number of bytes moved.
  ULONG read_config(void* buffer, ULONG offset, ULONG length);
  ULONG write_config(const void* buffer, ULONG offset, ULONG length);
};

// Builds the machine's cards from every registered card source. Slots that
// clash or exceed the bus are logged and left out.
void enumerate();
const std::vector<Slot*>& slots();
// The card whose register window holds [physical, physical + length).
Slot* slot_with_window(uint64_t physical, uint64_t length);

void start_card_thread();
void stop_card_thread();
// Destroys the cards (after everything that used them is gone).
void release_cards();

}  // namespace ntos::pci
