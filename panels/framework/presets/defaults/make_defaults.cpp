// Writes the package's "Defaults.apf": the default General and Routing
// presets of every device key the panels use, with the values a card of that
// model starts with in the service: its family defaults, and for the monitor
// mix the item's own starting values. Other controls the defaults do not
// set, and the panels' own flags, are 0.
//   make_defaults OUTPUT
#include <cstdio>
#include <fstream>
#include <vector>

#include "card_defaults.h"
#include "preset_file.h"
#include "preset_panel.h"
#include "quen/card_types.h"

namespace {

// A card of one type as the service sets it up at its start.
class DefaultCard : public presets::PresetTarget {
 public:
  explicit DefaultCard(uint32_t type) : type_(type) {}
  bool GetControl(int id, int* value) override {
    *value = static_cast<int>(quenalto::starting_value(type_, static_cast<uint32_t>(id)).value_or(0));
    return true;
  }
  void SetControl(int, int) override {}
  void ControlChanged(int) override {}
  int GetState(int) override { return 0; }
  void SetState(int, int) override {}

 private:
  uint32_t type_;
};

// Stores entry 0 of a device's type: its default name and the card's value.
void StoreDefault(const std::string& device, const presets::PresetPanel& panel, int dialog_type, uint32_t card_type,
                  const std::string& name) {
  DefaultCard card(card_type);
  auto key = presets::RegistryKey::Create(presets::TypeKeyPath(device, panel.dialog_types[dialog_type].key));
  key.WriteText(presets::PresetNameKey(0), name);
  key.WriteText(presets::PresetValueKey(0), presets::BuildPresetValue(panel, dialog_type, 1, card));
  key.WriteCount(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  using namespace quen;
  struct Device {
    const char* key;
    const presets::PresetPanel& panel;
    uint32_t card_type;
    std::vector<int> types;  // the dialog's type numbers of the defaults stored
  } devices[] = {
      {"Quen Alto ", presets::QuenSolaPresetPanel(), CARD_QUEN_ALTO, {0, 4}},
      {"Quen Alto+", presets::QuenSolaPresetPanel(), CARD_QUEN_ALTO_PLUS, {0, 4}},
      {"Quen Sola", presets::QuenSolaPresetPanel(), CARD_QUEN_SOLA, {0, 4}},
      {"Nova_A", presets::NovaPresetPanel(), CARD_VIREO_NOVA, {0, 4}},
      {"Vir Duo", presets::VirPresetPanel(false), CARD_VIREO_DUO, {0, 1, 2, 3, 4}},
      {"Kappa", presets::VirPresetPanel(true), CARD_VIREO_KAPPA, {0, 1, 2, 3, 4}},
  };
  int stored = 0;
  for (const auto& d : devices)
    for (int type : d.types) {
      StoreDefault(d.key, d.panel, type, d.card_type,
                   type == 0 ? "Default Presets" : d.panel.dialog_types[type].default_name);
      ++stored;
    }
  std::string text = presets::ExportPresets(nullptr);
  // Every value must be one the importer takes.
  presets::ImportResult check = presets::ImportPresets(text, nullptr, nullptr, false);
  if (check.errors != 0 || check.imported != stored) {
    std::fprintf(stderr, "%s: the defaults do not import (%d errors)\n", argv[0], check.errors);
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << text;
  return out.good() ? 0 : 1;
}
