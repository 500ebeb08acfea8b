// The machine description: which cards sit in which slots of a simulated PC
// and what their converters are connected to. It is the machine's machine.ini;
// the [machine] section holds the machine-wide settings, each [cardN] section
// one card. The format is described in sim/README.md.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "card_config.h"

namespace sim {

inline constexpr unsigned kMaxCards = 4;

// A description that cannot be used; the message names the file and line.
struct DescriptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct MachineDescription {
  double clock_rate = 1;          // [machine] clock_rate
  std::vector<CardConfig> cards;  // in slot order
};

// `origin` names the text in errors; relative file paths are taken from `base_dir`.
MachineDescription parse_machine_description(std::string_view text, const std::string& origin,
                                             const std::filesystem::path& base_dir);
MachineDescription load_machine_description(const std::filesystem::path& file);

}  // namespace sim
