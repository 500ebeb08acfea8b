/*
 * Reads and changes the words of one DSP message through control identifiers and hands the whole
 * message to the generator's queue. A changed word makes the item dirty, a flush posts it once the
 * enable code has arrived, and an accepted post makes it clean again. The notify codes travel down
 * a linked chain of items, so one call at the head reaches those behind it.
 */
#include "control_item.h"

#include "message_generator.h"
#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

ControlItem::ControlItem(MessageGenerator* generator, uint32_t word_count, uint32_t* words, ControlId identifier_class,
                         uint32_t message_code, NotifyCodes notify_codes)
    : generator_(generator),
      word_count_(words != nullptr ? word_count : 0),
      words_(words),
      identifier_class_(identifier_class),
      message_code_(message_code),
      notify_codes_(notify_codes) {}

uint32_t ControlItem::notify(uint32_t code) {
  if (code == notify_codes_.flush) flush();
  else if (code == notify_codes_.enable) enabled_ = true;
  else if (code == notify_codes_.mark_dirty) dirty_ = true;
  return notify_next(code);
}

uint32_t ControlItem::notify_next(uint32_t code) { return next_ != nullptr ? next_->notify(code) : 0; }

uint32_t ControlItem::get(ControlId id, uint32_t& value) {
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  if (words_ == nullptr) return PMS_NO_MEMORY_ERROR;
  const uint32_t parameter = control_parameter(id);
  if (parameter >= word_count_) return PMS_BAD_PARAMETER_ERROR;
  value = words_[parameter];
  return PMS_UNCHANGED;
}

uint32_t ControlItem::set(ControlId id, uint32_t value) {
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  if (words_ == nullptr) return PMS_NO_MEMORY_ERROR;
  const uint32_t parameter = control_parameter(id);
  if (parameter >= word_count_) return PMS_BAD_PARAMETER_ERROR;
  // The header keeps its code byte: a value sets only its low 16 bits.
  const uint32_t word = parameter == 0 ? (words_[0] & 0xFFFF0000u) | (value & 0xFFFF) : value;
  // Compared after the header merge: with a header of 0x00120005, the value 0x00990005 gives the
  // same word and counts as unchanged.
  if (words_[parameter] == word) {
    if (dirty_) flush();
    return PMS_UNCHANGED;
  }
  words_[parameter] = word;
  dirty_ = true;
  return PMS_CHANGED;
}

void ControlItem::flush() {
  if (!enabled_ || !dirty_ || words_ == nullptr || generator_ == nullptr) return;
  // A refused post leaves the item dirty, so a later flush, or a set with an equal value, tries
  // again.
  if (generator_->enqueue(words_, word_count_)) dirty_ = false;
}

void ControlItem::set_identifier_class(ControlId id) { identifier_class_ = control_class(id); }

}  // namespace quenalto
