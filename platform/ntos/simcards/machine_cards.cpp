// The machine description's cards (the [cardN] sections of machine.ini) on
// the kernel host's PCI bus, their digital inputs as simpc cable sets them.
#include "cable_watch.h"
#include "card_log.h"
#include "machine.h"
#include "machine_description.h"
#include "ntos/pci_card.h"
#include "ntos/simulated_card.h"

namespace {

// A card of the description, its digital inputs as simpc cable sets them.
class MachineCard final : public ntos::SimulatedCard {
 public:
  explicit MachineCard(const sim::CardConfig& config)
      : SimulatedCard(config), cables_(machine::require_root(), config) {}
  void run_until(uint64_t now_us) override {
    card_.run_until(now_us);
    cables_.look(card_, now_us);
  }

 private:
  sim::CableWatch cables_;  // simpc cable
};

std::vector<ntos::SlotCard> machine_cards() {
  sim::set_card_log([](const std::string& line) { machine::log("simcard", line); });
  sim::MachineDescription description = sim::load_machine_description(machine::require_root() / "machine.ini");
  std::vector<ntos::SlotCard> cards;
  for (const sim::CardConfig& config : description.cards)
    cards.push_back({config.slot, std::make_unique<MachineCard>(config)});
  return cards;
}

}  // namespace

NTOS_REGISTER_CARD_SOURCE("machine description", machine_cards);
