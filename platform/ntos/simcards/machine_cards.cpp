// The machine description's cards (the [cardN] sections of machine.ini) on
// the kernel host's PCI bus, their digital inputs as simpc cable sets them.
#include "cable_watch.h"
#include "card.h"
#include "card_log.h"
#include "machine.h"
#include "machine_description.h"
#include "ntos/pci_card.h"

namespace {

class SimulatedCard final : public ntos::PciCard {
 public:
  explicit SimulatedCard(const sim::CardConfig& config) : card_(config), cables_(machine::require_root(), config) {}
  uint32_t config_read(unsigned offset, unsigned size) override { return card_.config_read(offset, size); }
  void config_write(unsigned offset, unsigned size, uint32_t value) override {
    card_.config_write(offset, size, value);
  }
  uint32_t register_window_size() const override { return sim::Card::kRegisterWindowSize; }
  uint32_t register_read(uint32_t offset) override { return card_.register_read(offset); }
  void register_write(uint32_t offset, uint32_t value) override { card_.register_write(offset, value); }
  void attach_host_memory(void* host, uint64_t bus_address, size_t length) override {
    card_.attach_host_memory(host, bus_address, length);
  }
  void detach_host_memory() override { card_.detach_host_memory(); }
  void run_until(uint64_t now_us) override {
    card_.run_until(now_us);
    cables_.look(card_, now_us);
  }

 private:
  sim::Card card_;
  sim::CableWatch cables_;  // simpc cable
};

std::vector<ntos::SlotCard> machine_cards() {
  sim::set_card_log([](const std::string& line) { machine::log("simcard", line); });
  sim::MachineDescription description = sim::load_machine_description(machine::require_root() / "machine.ini");
  std::vector<ntos::SlotCard> cards;
  for (const sim::CardConfig& config : description.cards)
    cards.push_back({config.slot, std::make_unique<SimulatedCard>(config)});
  return cards;
}

}  // namespace

NTOS_REGISTER_CARD_SOURCE("machine description", machine_cards);
