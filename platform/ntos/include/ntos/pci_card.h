// The cards on the kernel host's simulated PCI bus, as the bus driver sees
// them. A card source (the machine description's cards, or a test's fake
// card) registers a function that builds the machine's cards; the host calls
// every registered source once at boot.
//
// The host serialises all calls on one card (register and configuration
// accesses from driver threads, run_until from the card thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ntos {

class PciCard {
 public:
  virtual ~PciCard() = default;
  // Configuration space: 1, 2 or 4-byte accesses within 256 bytes.
  virtual uint32_t config_read(unsigned offset, unsigned size) = 0;
  virtual void config_write(unsigned offset, unsigned size, uint32_t value) = 0;
  // The memory window behind BAR0: 32-bit accesses at byte offsets.
  virtual uint32_t register_window_size() const = 0;
  virtual uint32_t register_read(uint32_t offset) = 0;
  virtual void register_write(uint32_t offset, uint32_t value) = 0;
  // Host memory the card reaches by DMA (a driver's common buffer).
  virtual void attach_host_memory(void* host, uint64_t bus_address, size_t length) = 0;
  virtual void detach_host_memory() = 0;
  // Runs the card up to machine time `now_us`.
  virtual void run_until(uint64_t now_us) = 0;
};

struct SlotCard {
  unsigned slot;  // PCI device number on bus 0
  std::unique_ptr<PciCard> card;
};

using CardSource = std::vector<SlotCard> (*)();

bool register_card_source(const char* name, CardSource source);

}  // namespace ntos

#define NTOS_CARD_CONCAT2(a, b) a##b
#define NTOS_CARD_CONCAT(a, b) NTOS_CARD_CONCAT2(a, b)
#define NTOS_REGISTER_CARD_SOURCE(name, source)                                      \
  [[maybe_unused]] static const bool NTOS_CARD_CONCAT(ntos_card_source_, __LINE__) = \
      ::ntos::register_card_source(name, source)
