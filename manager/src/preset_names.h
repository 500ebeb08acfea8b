// What makes a preset name usable: the name becomes the name of one profile
// key, so it is data, never a key path.
#pragma once

#include <string_view>

// The longest name a preset may have.
inline constexpr std::string_view::size_type kMaxPresetName = 40;

enum class PresetNameFault {
  none,
  empty,
  // No letter or digit, or a key separator or a control character in it.
  invalid,
  tooLong,
};

PresetNameFault CheckPresetName(std::string_view name);
