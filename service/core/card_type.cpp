/*
 * Works out a card's model in two steps: a first guess from the subsystem id, then a correction
 * from the status word, which takes the first step's type as its input.
 */
#include "card_type.h"

#include "quen/card_types.h"
#include "quen/mailbox.h"

namespace quenalto {

using namespace quen;

uint32_t card_type_from_subsystem(uint32_t subsystem_id, bool nova_probe) {
  switch (subsystem_id) {
    case SUBSYSTEM_QUEN_MIRA: return CARD_QUEN_MIRA;
    case SUBSYSTEM_MIRA_V2: return CARD_MIRA_V2;
    case SUBSYSTEM_ALTO_PLUS_OR_NOVA: return nova_probe ? CARD_VIREO_NOVA : CARD_QUEN_ALTO_PLUS;
    case SUBSYSTEM_VIREO_A:
    case SUBSYSTEM_VIREO_B: return CARD_VIREO_DUO;
    default: return CARD_QUEN_ALTO;
  }
}

SettledCardType settle_card_type(uint32_t type, uint32_t status_word) {
  const bool sub_model = (status_word & MIB_STATUS_SUB_MODEL) != 0;
  switch (type) {
    case CARD_QUEN_ALTO_PLUS:
      // Tested first, so a card with both bits set becomes a Quen Sola.
      if (sub_model) return {CARD_QUEN_SOLA, true, false};
      if ((status_word & MIB_STATUS_ALTO_PLUS_SUB_TYPE) != 0) return {CARD_QUEN_ALTO_PLUS, true, false};
      return {CARD_QUEN_ALTO_PLUS, false, true};
    case CARD_VIREO_DUO:
    // The bit alone decides here, so a Vireo Kappa passed in without it comes back as a Vireo Duo.
    case CARD_VIREO_KAPPA: return {sub_model ? CARD_VIREO_KAPPA : CARD_VIREO_DUO, false, false};
    default: return {type, false, false};
  }
}

}  // namespace quenalto
