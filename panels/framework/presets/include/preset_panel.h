// What a panel tells the preset store about itself: its device key, its
// value groups, the types its presets dialog offers (by the dialog's type
// number) and the default presets it needs at start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "preset_store.h"
#include "preset_values.h"

namespace presets {

// A group of the panel's table for one strip; strip 0 means the strip the
// dialog was opened for.
struct PresetGroupRef {
  int group = 0;
  int strip = 0;
};

struct PresetType {
  std::string key;           // "General Presets"
  std::string default_name;  // entry 0's name in a new store
  // The groups of the value, in order. A type of more than one group is
  // split at ";" on recall; a type of one group is applied whole.
  std::vector<PresetGroupRef> groups;
  // Recall applies the value also to the linked partner strip (strips 1-10).
  bool copy_to_linked_partner = false;
  // Recall re-reads the routing afterwards.
  bool routing = false;
};

struct PresetPanel {
  std::string device;   // "Nova_A"
  std::string caption;  // "Quenalto Nova"
  std::vector<PresetGroup> groups;
  std::vector<PresetType> dialog_types;  // index = the dialog's type number
  std::vector<DefaultPreset> defaults;   // what HaveDefaultPresets checks
};

// The value string of a dialog type for a strip, from the target.
std::string BuildPresetValue(const PresetPanel& panel, int type, int strip, PresetTarget& target);

// Writes a stored value string back. With copy_to_linked_partner and a
// linked pair, the partner strip gets the same whole groups.
class LinkQuery {
 public:
  virtual ~LinkQuery() = default;
  virtual bool PairLinked(int pair) = 0;  // pair (strip - 1) / 2
};
void RecallPresetValue(const PresetPanel& panel, int type, int strip, std::string_view value, PresetTarget& target,
                       LinkQuery* links = nullptr);

// The Nova panel's tables, and the QuenSola panel's (its General and Routing
// values; it offers no other types).
const PresetPanel& NovaPresetPanel();
const PresetPanel& QuenSolaPresetPanel();
// The Vir panel's: device "Vir Duo" for the Vireo Duo, "Kappa" for the Vireo Kappa.
const PresetPanel& VirPresetPanel(bool kappa);

// The numbers of "," and ";" the importer expects in one value of a device
// and type key, or -1 when the importer does not take the device or type.
int ExpectedSeparators(std::string_view device, std::string_view type);

}  // namespace presets
