// A simulated card (sim::Card) on the kernel host's PCI bus: every bus access
// goes to the card. Card sources that watch or steer their cards derive from
// it and add to the calls they need.
#pragma once

#include "card.h"
#include "card_config.h"
#include "ntos/pci_card.h"

namespace ntos {

class SimulatedCard : public PciCard {
 public:
  explicit SimulatedCard(const sim::CardConfig& config) : card_(config) {}
  uint32_t config_read(unsigned offset, unsigned size) override { return card_.config_read(offset, size); }
  void config_write(unsigned offset, unsigned size, uint32_t value) override { card_.config_write(offset, size, value); }
  uint32_t register_window_size() const override { return sim::Card::kRegisterWindowSize; }
  uint32_t register_read(uint32_t offset) override { return card_.register_read(offset); }
  void register_write(uint32_t offset, uint32_t value) override { card_.register_write(offset, value); }
  void attach_host_memory(void* host, uint64_t bus_address, size_t length) override {
    card_.attach_host_memory(host, bus_address, length);
  }
  void detach_host_memory() override { card_.detach_host_memory(); }
  void run_until(uint64_t now_us) override { card_.run_until(now_us); }

 protected:
  sim::Card card_;
};

}  // namespace ntos
