// A card's control chain and the operations over it: get, set without saving,
// set with persistence (store and post what changed), refresh, load the
// stored settings. Each card family derives from it and builds its chain.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "control_item.h"
#include "quen/control_id.h"

namespace quenalto {

class ControlStore;
class MessageGenerator;

class PersistenceObject {
 public:
  // `store` may be null: nothing is then stored or loaded.
  PersistenceObject(MessageGenerator* generator, uint32_t card, ControlStore* store);
  virtual ~PersistenceObject();
  PersistenceObject(const PersistenceObject&) = delete;
  PersistenceObject& operator=(const PersistenceObject&) = delete;

  // Set with persistence. The first item that answers decides: a change (1)
  // is stored and posted; a change of the whole chain (2) is stored and the
  // chain refreshed; any other result is returned as it is. 13 when no item
  // answers, 1065 without a chain.
  virtual uint32_t set_control(quen::ControlId id, uint32_t value);
  // Builds the family's chain with the card's generator: 0, or 66 when an
  // item could not be created (the chain stays as far as it was built).
  virtual uint32_t build_chain() = 0;

  // The first answer other than 13 along the chain.
  uint32_t get_control(quen::ControlId id, uint32_t& value);
  // The same walk with set: nothing stored, nothing posted.
  uint32_t set_control_unsaved(quen::ControlId id, uint32_t value);
  // Stores the card type code under identifier 0.
  uint32_t store_card_type();
  // Applies every stored value with set without saving, in store order.
  uint32_t load_all();
  // Posts every enabled, dirty item.
  uint32_t flush() { return notify(NOTIFY_FLUSH); }
  // Every item but the main block posts its message again.
  uint32_t refresh();
  // Passes a notify code along the chain.
  uint32_t notify(uint32_t code);

  uint32_t card() const { return card_; }
  uint32_t card_type() const { return card_type_; }
  void set_card_type(uint32_t type) { card_type_ = type; }
  ControlItem* head() const { return head_; }
  MessageGenerator* generator() const { return generator_; }

 protected:
  void clear_chain();
  // Appends an item at the tail of the chain and returns it.
  ControlItem* append(std::unique_ptr<ControlItem> item);

  MessageGenerator* generator_;
  uint32_t card_;
  ControlStore* store_;
  uint32_t card_type_ = 0;

 private:
  std::vector<std::unique_ptr<ControlItem>> items_;
  ControlItem* head_ = nullptr;
  ControlItem* tail_ = nullptr;
};

}  // namespace quenalto
