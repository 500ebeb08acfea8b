// A card source for a test kernel host: five cards of the family, one more
// than the driver takes, in slots 1 to 5.
#include "card_config.h"
#include "card_log.h"
#include "machine.h"
#include "ntos/pci_card.h"
#include "ntos/simulated_card.h"

namespace {

std::vector<ntos::SlotCard> five_cards() {
  sim::set_card_log([](const std::string& line) { machine::log("simcard", line); });
  std::vector<ntos::SlotCard> cards;
  for (unsigned slot = 1; slot <= 5; ++slot) {
    sim::CardConfig config;
    config.slot = slot;
    config.subsystem_id = static_cast<uint16_t>(0x7F30 + slot);  // 0x7F31 .. 0x7F35
    if (config.subsystem_id == sim::kSharedSubsystemId) config.board = sim::Board::Nova;
    cards.push_back({slot, std::make_unique<ntos::SimulatedCard>(config)});
  }
  return cards;
}

}  // namespace

NTOS_REGISTER_CARD_SOURCE("five cards", five_cards);
