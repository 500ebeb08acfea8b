// Helpers shared by the DSP block classes: the result rule of a set (what
// changed, what must be posted again) and the checks every raw word write
// makes.
#pragma once

#include <cstdint>

#include "control_item.h"
#include "quen/mailbox.h"
#include "quen/result_codes.h"

namespace quenalto {

class DspItem : public ControlItem {
 protected:
  using ControlItem::ControlItem;

  // The result of a set. 0 when neither a kept value nor a message word
  // changed (a message left dirty by a refused post goes out now); otherwise
  // 1, so that the value is stored, and a changed word makes the item dirty.
  uint32_t outcome(bool kept_changed, bool words_changed) {
    if (!kept_changed && !words_changed) {
      if (dirty()) flush();
      return quen::PMS_UNCHANGED;
    }
    if (words_changed) mark_dirty();
    return quen::PMS_CHANGED;
  }

  // Stores a message word; true when it changed.
  bool put(uint32_t index, uint32_t word) {
    if (words_[index] == word) return false;
    words_[index] = word;
    return true;
  }

  // A client's write of one word of a block message: the header's count
  // must stay (12: the DSP would frame every later message wrongly), a data
  // word holds 24 bits (14).
  uint32_t set_raw_word(uint32_t index, uint32_t value) {
    if (index >= word_count_) return quen::PMS_BAD_PARAMETER_ERROR;
    if (index == 0) {
      if ((value & 0xFFFF) != (words_[0] & 0xFFFF)) return quen::PMS_BAD_PARAMETER_ERROR;
      return outcome(false, false);
    }
    if (value > quen::DSP_WORD_MASK) return quen::PMS_BAD_VALUE_ERROR;
    return outcome(false, put(index, value));
  }

  // For a class of one identifier (its parameter included): 13 for another
  // block or channel, 12 for another parameter, else 0.
  uint32_t single_identifier(quen::ControlId id) const {
    if (quen::control_class(id) != quen::control_class(identifier_class_)) return quen::PMS_UNKNOWN_CONTROL_ERROR;
    return id == identifier_class_ ? quen::PMS_UNCHANGED : quen::PMS_BAD_PARAMETER_ERROR;
  }

  // An item of one identifier that keeps one value up to `largest`: its read,
  // and its write, where `compute` makes the message words of the new value
  // and says whether one changed.
  uint32_t get_single(quen::ControlId id, uint32_t kept, uint32_t& value) const {
    if (const uint32_t refusal = single_identifier(id)) return refusal;
    value = kept;
    return quen::PMS_UNCHANGED;
  }
  template <typename Compute>
  uint32_t set_single(quen::ControlId id, uint32_t value, uint32_t largest, uint32_t& kept, Compute compute) {
    if (const uint32_t refusal = single_identifier(id)) return refusal;
    if (value > largest) return quen::PMS_BAD_VALUE_ERROR;
    const bool kept_changed = kept != value;
    kept = value;
    return outcome(kept_changed, compute());
  }

  // A one-word message keeps its data in the low 16 bits of the header.
  uint32_t data() const { return words_[0] & 0xFFFF; }
  bool put_data(uint32_t data) { return put(0, (words_[0] & 0xFFFF0000u) | (data & 0xFFFF)); }
};

}  // namespace quenalto
