/*
 * Brings a card's control chain up in two stages: initialise builds it and sends the main block,
 * and start later layers the settings over it and posts them. start needs the chain to exist, and
 * both need a generator. Values go in with the unsaved set, later layers overwriting earlier ones.
 */
#include "card_family.h"

#include "control_store.h"
#include "family_defaults.h"
#include "message_generator.h"
#include "quen/card_types.h"
#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

// The match is one-way: a CARD_QUEN_SOLA store fits a CARD_QUEN_ALTO_PLUS card, but not the
// reverse.
bool CardFamily::stored_type_fits(uint32_t type, uint32_t stored) {
  return stored == type || (type == CARD_QUEN_ALTO_PLUS && stored == CARD_QUEN_SOLA) ||
         (type == CARD_VIREO_DUO && stored == CARD_VIREO_KAPPA);
}

void CardFamily::send_main_block() {
  notify(NOTIFY_MAIN_BLOCK_MARK_DIRTY);
  notify(NOTIFY_MAIN_BLOCK_ENABLE);
  notify(NOTIFY_FLUSH);
}

uint32_t CardFamily::initialise(uint32_t type, const CardBufferMap& map) {
  set_card_type(type);
  if (const uint32_t result = build_chain()) return result;
  if (main_block_ == nullptr) return PMS_BAD_CARD_INDEX_ERROR;
  main_block_->place_rings(map);
  set_control_unsaved(MAIN_BLOCK_WORDS | MainBlock::kClockWord, MainBlock::kInitialClockWord);
  send_main_block();
  generator_->flush_to_mob();
  generator_->hand_back_mib();
  send_main_block();
  return 0;
}

uint32_t CardFamily::start(uint32_t type, std::span<const ControlSetting> card_facts) {
  if (head() == nullptr) return PMS_NO_CHAIN_ERROR;
  set_card_type(type);
  // Defaults go in before the stored values, so a control missing from the store keeps its
  // default.
  for (const ControlSetting& s : family_defaults(type)) set_control_unsaved(s.id, s.value);
  refresh();

  uint32_t stored = 0;
  if (store_ != nullptr && store_->read(card_, 0, stored) == 0 && stored_type_fits(type, stored))
    load_all();
  else
    store_card_type();

  for (const ControlSetting& s : card_facts) set_control_unsaved(s.id, s.value);
  restored();

  send_main_block();
  refresh();
  generator_->flush_to_mob();
  return 0;
}

uint32_t CardFamily::set_control(ControlId id, uint32_t value) {
  const uint32_t result = PersistenceObject::set_control(id, value);
  // Runs whatever the result was, since the base class posts only on a reported change.
  if (id == GET_MEASURED_RATE && head() != nullptr) flush();
  return result;
}

}  // namespace quenalto
