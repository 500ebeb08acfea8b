/*
 * Control reads and writes walk a linked chain of items, and the first one that answers with
 * anything but PMS_UNKNOWN_CONTROL_ERROR decides, so the order of append is the order of
 * precedence. Saving and posting are layered on the unsaved set. Loading uses that set alone, so
 * loaded values still need a refresh or flush to be posted.
 */
#include "persistence_object.h"

#include "control_store.h"
#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

PersistenceObject::PersistenceObject(MessageGenerator* generator, uint32_t card, ControlStore* store)
    : generator_(generator), card_(card), store_(store) {}

PersistenceObject::~PersistenceObject() = default;

void PersistenceObject::clear_chain() {
  head_ = tail_ = nullptr;
  items_.clear();
}

ControlItem* PersistenceObject::append(std::unique_ptr<ControlItem> item) {
  ControlItem* added = item.get();
  if (added == nullptr) return nullptr;
  // Ownership is taken before any link is made: if push_back throws, the chain stays as it was.
  items_.push_back(std::move(item));
  added->set_next(nullptr);
  if (tail_ != nullptr) tail_->set_next(added);
  else head_ = added;
  tail_ = added;
  return added;
}

uint32_t PersistenceObject::get_control(ControlId id, uint32_t& value) {
  if (head_ == nullptr) return PMS_NO_CHAIN_ERROR;
  for (ControlItem* item = head_; item != nullptr; item = item->next()) {
    const uint32_t result = item->get(id, value);
    // An error ends the walk too: PMS_NO_MEMORY_ERROR from one item keeps the later ones from
    // being asked.
    if (result != PMS_UNKNOWN_CONTROL_ERROR) return result;
  }
  return PMS_UNKNOWN_CONTROL_ERROR;
}

uint32_t PersistenceObject::set_control_unsaved(ControlId id, uint32_t value) {
  if (head_ == nullptr) return PMS_NO_CHAIN_ERROR;
  for (ControlItem* item = head_; item != nullptr; item = item->next()) {
    const uint32_t result = item->set(id, value);
    if (result != PMS_UNKNOWN_CONTROL_ERROR) return result;
  }
  return PMS_UNKNOWN_CONTROL_ERROR;
}

uint32_t PersistenceObject::set_control(ControlId id, uint32_t value) {
  const uint32_t result = set_control_unsaved(id, value);
  if (result != PMS_CHANGED && result != PMS_CHANGED_REFRESH) return result;
  if (store_ != nullptr) store_->write(card_, id, value);
  if (result == PMS_CHANGED) notify(NOTIFY_FLUSH);
  else refresh();
  return result;
}

uint32_t PersistenceObject::refresh() {
  if (head_ == nullptr) return PMS_NO_CHAIN_ERROR;
  // Flush posts only enabled, dirty items, so both marks must be set first.
  notify(NOTIFY_MARK_DIRTY);
  notify(NOTIFY_ENABLE);
  return notify(NOTIFY_FLUSH);
}

uint32_t PersistenceObject::notify(uint32_t code) {
  if (head_ == nullptr) return PMS_NO_CHAIN_ERROR;
  return head_->notify(code);
}

uint32_t PersistenceObject::store_card_type() {
  if (store_ == nullptr) return 0;
  return store_->write(card_, 0, card_type_);
}

uint32_t PersistenceObject::load_all() {
  if (head_ == nullptr) return PMS_NO_CHAIN_ERROR;
  if (store_ == nullptr) return 0;
  ControlId id = 0;
  uint32_t value = 0;
  // The results of the sets are dropped, so one refused value does not stop the rest from loading.
  for (uint32_t r = store_->first_value(card_, id, value); r == 0; r = store_->next_value(card_, id, value))
    set_control_unsaved(id, value);
  store_->close(card_);
  return 0;
}

}  // namespace quenalto
