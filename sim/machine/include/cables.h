// What the digital inputs of a running machine's cards receive and what is
// plugged into their guitar jacks, as `simpc cable` changes it: one file per
// card, ROOT/run/cables-slotN, with a line `INPUT RATE` for each digital input
// (INPUT spdif, adat or wordclock; RATE in Hz, or none) and a line
// `guitarN in|out` for each guitar jack (N 7 or 8). A card whose file does not
// exist receives what its machine description says.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "card_config.h"

namespace sim {

struct Cables {
  DigitalInputs digital{};
  GuitarJacks guitars{};
  bool operator==(const Cables&) const = default;
};

// What the machine description plugs into a card.
Cables described_cables(const CardConfig& card);

std::filesystem::path cable_file(const std::filesystem::path& root, unsigned slot);

// What the file gives; nullopt when there is none or it is damaged.
std::optional<Cables> read_cables(const std::filesystem::path& file);
// Replaces the file whole (a reader sees the old or the new one); throws
// std::runtime_error when it cannot be written.
void write_cables(const std::filesystem::path& file, const Cables& cables);

}  // namespace sim
