// The settings a card of each type starts with, in the order they are made
// (later settings of the same words win).
#pragma once

#include <cstdint>
#include <vector>

#include "card_family.h"

namespace quenalto {

// The defaults of a card type 1-8; a type not known gets those of type 1.
std::vector<ControlSetting> family_defaults(uint32_t type);

}  // namespace quenalto
