// Which preset names the presets dialog takes: a name is one profile key.
#include <gtest/gtest.h>

#include <string>

#include "preset_names.h"

namespace {

// A backslash separates registry keys, so "Live\Main" would name a key inside another; a slash
// does not.
TEST(PresetNames, ANameIsOneKeyOfAtMostFortyCharactersWithALetterOrDigit) {
  struct Case {
    std::string name;
    PresetNameFault fault;
  };
  // The cases sit on both sides of the limit, 40 and 41. An empty name has a fault of its own,
  // while blanks alone are invalid. The accented name passes through its plain letters and digit,
  // not through the accented one.
  const Case cases[] = {
      {"Live", PresetNameFault::none},
      {".hidden", PresetNameFault::none},
      {"S/PDIF 9,10 (studio)", PresetNameFault::none},
      {"Caf\xC3\xA9 2", PresetNameFault::none},
      {std::string(40, 'x'), PresetNameFault::none},
      {"", PresetNameFault::empty},
      {"   ", PresetNameFault::invalid},
      {"-- ! --", PresetNameFault::invalid},
      {"\xC3\xA9\xC3\xA8", PresetNameFault::invalid},  // no letter of the C locale
      {"Live\\Main", PresetNameFault::invalid},
      {"Live\tMain", PresetNameFault::invalid},
      {"Live\x7F", PresetNameFault::invalid},
      {std::string(41, 'x'), PresetNameFault::tooLong},
      {std::string(255, 'x'), PresetNameFault::tooLong},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckPresetName(c.name), c.fault) << '"' << c.name << '"';
}

}  // namespace
