// How the service tells which model a card is: first from its PCI subsystem
// id, then, after the first MIB, from the DSP's status word.
#pragma once

#include <cstdint>

#include "quen/firmware_images.h"

namespace quenalto {

using quen::SUBSYSTEM_ALTO_PLUS_OR_NOVA;
using quen::SUBSYSTEM_MIRA_V2;
using quen::SUBSYSTEM_QUEN_MIRA;
using quen::SUBSYSTEM_VIREO_A;
using quen::SUBSYSTEM_VIREO_B;

// The type before the first MIB. `nova_probe` is the firmware probe's answer
// for a 0x7F32 card (true: Vireo Nova). Vireo cards start as Vireo Duo; any
// id not known gives Quen Alto.
uint32_t card_type_from_subsystem(uint32_t subsystem_id, bool nova_probe);

struct SettledCardType {
  uint32_t type;
  bool sub_type;      // control 0x5702 becomes 1
  bool no_adat_port;  // control 0xFF8502 becomes 1 (a Quen Alto+ with neither bit)
};

// The type once MIB status word 16 is known: a Quen Alto+ with bit 22 is a
// Quen Sola (sub-type 1), with bit 14 a Quen Alto+ of sub-type 1; a Vireo
// card with bit 22 is a Vireo Kappa, else a Vireo Duo. Other types stay.
SettledCardType settle_card_type(uint32_t type, uint32_t status_word);

}  // namespace quenalto
