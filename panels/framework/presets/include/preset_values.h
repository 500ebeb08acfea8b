// Value strings of the preset store: groups of decimal numbers, each number
// followed by ",", the group's last by ";" ("0,1,0;"). A panel describes its
// groups as tables of items; a group is built for one strip (1-based) from
// the card's controls and panel states, and applied back to them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace presets {

// The stereo-link identifier of the S/PDIF input pair, which is always
// linked: as an item it gives 1 and is never written back.
inline constexpr int kConstantLinkMarker = 0x092201;

struct PresetItem {
  enum class Kind { Control, PanelState };
  Kind kind = Kind::Control;
  // Per strip s, entry s - 1: the control read (Control) or the state index
  // (PanelState). A strip beyond the list gives 0 and writes nothing.
  std::vector<int> ids;
  // Per strip: the control written back when it is not the one read (for a
  // link read from its pair's odd strip); 0 or a missing entry: the one read.
  // -1: never written.
  std::vector<int> write_ids;
  // Per strip: a second control that gets the same number (0: none).
  std::vector<int> partner_ids;
  // Whether the panel is told about the partner's write as well.
  bool notify_partner = false;
};

struct PresetGroup {
  std::string name;
  std::vector<PresetItem> items;
};

// What a value string is built from and applied to: the card's controls
// through the client library and the panel's own flags.
class PresetTarget {
 public:
  virtual ~PresetTarget() = default;
  // False when the control cannot be read.
  virtual bool GetControl(int id, int* value) = 0;
  virtual void SetControl(int id, int value) = 0;
  // The panel is told that a control changed (its face is redrawn).
  virtual void ControlChanged(int id) = 0;
  virtual int GetState(int index) = 0;
  // Stores the flag, shows it and tells the panel.
  virtual void SetState(int index, int value) = 0;
};

// The text of one group for a strip ("…;"). A control that cannot be read
// gives 0. A group without items gives "".
std::string BuildPresetGroup(const PresetGroup& group, int strip, PresetTarget& target);

// Writes one group back: the k-th number to the k-th item. Tokens are split
// at "," and ";"; a token that is not a whole decimal number is skipped (its
// item is left alone), missing tokens leave their items unchanged and extra
// tokens are ignored.
void ApplyPresetGroup(const PresetGroup& group, int strip, std::string_view text, PresetTarget& target);

// The groups of a value string ("a;b;" -> "a;", "b;"), empty ones skipped.
std::vector<std::string> SplitPresetGroups(std::string_view value);

// The number of "," and ";" in a text.
int CountSeparators(std::string_view text);

}  // namespace presets
