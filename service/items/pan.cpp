/*
 * Splits an input between left and right with two gains that add up to 1. A set goes through the
 * base class's range check, keeps the value and calls compute, which rewrites both gain words.
 */
#include "pan.h"

#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

Pan::Pan(MessageGenerator* generator, uint32_t channel) : DspItem(generator, kWords, message_, 0, MSG_PAN) {
  message_[0] = dsp_header(MSG_PAN, kWords);
  Pan::set_identifier_class(control_id(channel, BLOCK_PAN, 1));
  compute();
}

void Pan::set_identifier_class(ControlId id) {
  identifier_class_ = id;
  message_[1] = (control_channel(id) - 1) & 0xFF;
}

bool Pan::compute() {
  const double right = pan_ / 127.0;
  // Value 127 gives left 0.0 and right 1.0.
  bool changed = put(2, dsp_fixed(1.0 - right));
  changed |= put(3, dsp_fixed(right));
  return changed;
}

uint32_t Pan::get(ControlId id, uint32_t& value) { return get_single(id, pan_, value); }

uint32_t Pan::set(ControlId id, uint32_t value) {
  return set_single(id, value, 127, pan_, [this] { return compute(); });
}

}  // namespace quenalto
