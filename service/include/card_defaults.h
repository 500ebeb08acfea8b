// The settings a card holds once the service has set it up, before any
// stored setting is applied: what the package's default presets are made of.
#pragma once

#include <cstdint>
#include <optional>

namespace quenalto {

// The value control `id` of a card of `type` (1-8; any other type is taken
// as type 1) starts with: its family's default (of several, the last made),
// else the monitor mix's starting gain; nothing for a control neither sets.
std::optional<uint32_t> starting_value(uint32_t type, uint32_t id);

}  // namespace quenalto
