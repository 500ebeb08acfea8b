// A card source for a test kernel host: five cards of the family, one more
// than the driver takes, in slots 1 to 5.
#include "card.h"
#include "card_config.h"
#include "card_log.h"
#include "machine.h"
#include "ntos/pci_card.h"

namespace {

class FiveCardsCard final : public ntos::PciCard {
 public:
  explicit FiveCardsCard(const sim::CardConfig& config) : card_(config) {}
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

 private:
  sim::Card card_;
};

std::vector<ntos::SlotCard> five_cards() {
  sim::set_card_log([](const std::string& line) { machine::log("simcard", line); });
  std::vector<ntos::SlotCard> cards;
  for (unsigned slot = 1; slot <= 5; ++slot) {
    sim::CardConfig config;
    config.slot = slot;
    config.subsystem_id = static_cast<uint16_t>(0x7F30 + slot);  // 0x7F31 .. 0x7F35
    if (config.subsystem_id == sim::kSharedSubsystemId) config.board = sim::Board::Nova;
    cards.push_back({slot, std::make_unique<FiveCardsCard>(config)});
  }
  return cards;
}

}  // namespace

NTOS_REGISTER_CARD_SOURCE("five cards", five_cards);
