// The machine description's cards for a test kernel host, with what each
// DSP takes written down for the tests in ROOT/log/dsp-slotN.log:
//   firmware NAME        the firmware that runs from then on ("none" after a reset)
//   message T W0 W1 ...  a message taken at machine time T, as hex DSP words
// A test stalls a card's MIBs by making the file ROOT/run/stall-slotN.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "cable_watch.h"
#include "card.h"
#include "card_config.h"
#include "card_log.h"
#include "machine.h"
#include "machine_description.h"
#include "ntos/pci_card.h"
#include "ntos/simulated_card.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kLookEveryUs = 5000;

std::string family_name(std::optional<sim::firmware::Family> family) {
  if (!family) return "none";
  const std::string_view file = sim::firmware::file_name(*family);
  return std::string(file.substr(0, file.find('.')));
}

class TracedCard final : public ntos::SimulatedCard {
 public:
  TracedCard(const sim::CardConfig& config, const fs::path& root)
      : SimulatedCard(config),
        trace_(root / "log" / ("dsp-slot" + std::to_string(config.slot) + ".log"), std::ios::app),
        stall_(root / "run" / ("stall-slot" + std::to_string(config.slot))),
        cables_(root, config) {}
  ~TracedCard() override { look(); }

  void register_write(uint32_t offset, uint32_t value) override {
    card_.register_write(offset, value);
    look_at_firmware();
  }
  void run_until(uint64_t now_us) override {
    card_.run_until(now_us);
    cables_.look(card_, now_us);
    if (now_us - last_look_us_ < kLookEveryUs) return;
    last_look_us_ = now_us;
    look();
    const bool stall = fs::exists(stall_);
    if (stall != stalled_) card_.stop_answering(stalled_ = stall);
  }

 private:
  void look_at_firmware() {
    const auto running = card_.running_firmware();
    if (running == firmware_) return;
    // Messages before the change belong to the firmware before it.
    look_at_messages();
    firmware_ = running;
    trace_ << "firmware " << family_name(running) << std::endl;
  }
  void look_at_messages() {
    const std::vector<sim::DspMessage> all = card_.messages();
    size_t first = 0;
    if (last_) {
      first = all.size();
      for (size_t i = all.size(); i-- > 0;)
        if (all[i].time_us == last_->time_us && all[i].words == last_->words) {
          first = i + 1;
          break;
        }
    }
    for (size_t i = first; i < all.size(); ++i) {
      trace_ << "message " << std::dec << all[i].time_us << std::hex;
      for (uint32_t w : all[i].words) trace_ << ' ' << w;
      trace_ << std::dec << '\n';
    }
    if (!all.empty()) last_ = all.back();
    trace_.flush();
  }
  void look() {
    look_at_messages();
    look_at_firmware();
  }

  std::ofstream trace_;
  fs::path stall_;
  sim::CableWatch cables_;
  bool stalled_ = false;
  uint64_t last_look_us_ = 0;
  std::optional<sim::firmware::Family> firmware_;
  std::optional<sim::DspMessage> last_;
};

std::vector<ntos::SlotCard> traced_cards() {
  sim::set_card_log([](const std::string& line) { machine::log("simcard", line); });
  const fs::path root = machine::require_root();
  sim::MachineDescription description = sim::load_machine_description(root / "machine.ini");
  std::vector<ntos::SlotCard> cards;
  for (const sim::CardConfig& config : description.cards)
    cards.push_back({config.slot, std::make_unique<TracedCard>(config, root)});
  return cards;
}

}  // namespace

NTOS_REGISTER_CARD_SOURCE("traced machine description", traced_cards);
