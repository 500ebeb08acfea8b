#include "preset_names.h"

#include <algorithm>

namespace {

// The C locale's letters and digits and control characters, whatever the
// program's locale and whatever the bytes above 127 are.
bool IsLetterOrDigit(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

PresetNameFault CheckPresetName(std::string_view name) {
  if (name.empty()) return PresetNameFault::empty;
  auto any = [&](bool (*test)(unsigned char)) {
    return std::any_of(name.begin(), name.end(), [&](char c) { return test(static_cast<unsigned char>(c)); });
  };
  // A backslash would make nested keys of one name.
  bool breaks = any(IsControl) || name.find('\\') != std::string_view::npos;
  if (!any(IsLetterOrDigit) || breaks) return PresetNameFault::invalid;
  if (name.size() > kMaxPresetName) return PresetNameFault::tooLong;
  return PresetNameFault::none;
}
