// What every card family does with its chain: build it, send the main block
// with the card's rings at creation, and at start put the family defaults
// in place, restore the card's stored settings when they belong to this kind
// of card, and post everything.
//
// A family derives from this and builds its own chain (build_chain).
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "main_block.h"
#include "persistence_object.h"
#include "quen/mailbox.h"
#include "quen/result_codes.h"

namespace quenalto {

struct ControlSetting {
  quen::ControlId id;
  uint32_t value;
};

class CardFamily : public PersistenceObject {
 public:
  using PersistenceObject::PersistenceObject;

  // At the card's creation: builds the chain for `type` (its result when not
  // 0), puts the rings of the card buffer map into the main block, and sends
  // the main block once before the first hand-back of the MIB and once after.
  uint32_t initialise(uint32_t type, const quen::CardBufferMap& map);

  // Once the card's final type is known: the family defaults (not stored),
  // then the stored settings when the store's card type is this one or a
  // model of the same board (3 for 6, 5 for 7; otherwise the store takes the
  // new type and the defaults stay), then `card_facts`, the values the card
  // itself reports (DSP version, sub-type flags), which neither a default
  // nor a stored value overrides and which are not stored. Every message is
  // posted and the generator flushed. 0, or 1065 without a chain.
  uint32_t start(uint32_t type, std::span<const ControlSetting> card_facts = {});

  // Also posts what a new measured rate (0x5401) recomputed: the effects
  // answer it with 13, so nothing else would post their new coefficients.
  uint32_t set_control(quen::ControlId id, uint32_t value) override;

  MainBlock* main_block() const { return main_block_; }

  // Whether a store written for card type `stored` fits a card of type `type`.
  static bool stored_type_fits(uint32_t type, uint32_t stored);

 protected:
  // Called once the settings are in place, before the final post.
  virtual void restored() {}

  // Sends the main block alone (it is not part of a refresh).
  void send_main_block();

  // Appends a new item built with the card's generator and `args`.
  template <typename Item, typename... Args>
  Item* add(Args&&... args) {
    return static_cast<Item*>(append(std::make_unique<Item>(generator_, std::forward<Args>(args)...)));
  }
  // Runs a builder: 0, or 66 when an item could not be created.
  template <typename Builder>
  uint32_t build(Builder&& builder);

  MainBlock* main_block_ = nullptr;
};

template <typename Builder>
uint32_t CardFamily::build(Builder&& builder) {
  clear_chain();
  main_block_ = nullptr;
  try {
    builder();
  } catch (const std::bad_alloc&) {
    return quen::PMS_BAD_CARD_INDEX_ERROR;
  }
  return 0;
}

}  // namespace quenalto
