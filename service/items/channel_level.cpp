/*
 * Keeps one channel's fader and mute and turns them into the level word of its DSP message. set
 * checks the identifier, stores the value and rebuilds the word through level_word; outcome then
 * decides whether the message must go out. The meter point has no field of its own: it lives in
 * the low byte of word 1, which set_identifier_class therefore preserves.
 */
#include "channel_level.h"

#include <algorithm>
#include <cmath>

#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

ChannelLevel::ChannelLevel(MessageGenerator* generator, ControlId identifier_class)
    : DspItem(generator, kWords, message_, 0, MSG_CHANNEL_LEVEL) {
  message_[0] = dsp_header(MSG_CHANNEL_LEVEL, kWords);
  ChannelLevel::set_identifier_class(identifier_class);
}

void ChannelLevel::set_identifier_class(ControlId id) {
  DspItem::set_identifier_class(id);
  message_[1] = ((control_channel(id) - 1) & 0xFF) << 8 | (message_[1] & 0xFF);
}

uint32_t ChannelLevel::level_word(uint32_t v) {
  if (v == 0) return 0;
  // Steps are 4, then 2, then 0.5 dB. The pieces join without a jump back: 6 is -46 dB and 7 is
  // -42, 18 is -20 and 19 is -18.
  const double db = v <= 6 ? 4.0 * v - 70 : v <= 18 ? 2.0 * v - 56 : 0.5 * v - 27.5;
  // At 67 (+6 dB) the product is about 8.37 million, just under the cap of 8388607.
  return static_cast<uint32_t>(std::min(std::pow(10.0, db / 20) * 4194304.0, static_cast<double>(0x7FFFFF)));
}

bool ChannelLevel::answers(ControlId id) const {
  if (!is_well_formed(id) || control_channel(id) != channel()) return false;
  const uint32_t block = control_block(id);
  return block == BLOCK_FADER || block == BLOCK_MUTE || block == BLOCK_METER_POINT;
}

uint32_t ChannelLevel::get(ControlId id, uint32_t& value) {
  if (!answers(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  if (control_parameter(id) != 1) return PMS_BAD_PARAMETER_ERROR;
  switch (control_block(id)) {
    case BLOCK_FADER: value = fader_; break;
    case BLOCK_MUTE: value = mute_; break;
    default: value = message_[1] & 0xFF; break;
  }
  return PMS_UNCHANGED;
}

uint32_t ChannelLevel::set(ControlId id, uint32_t value) {
  if (!answers(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  if (control_parameter(id) != 1) return PMS_BAD_PARAMETER_ERROR;
  bool kept_changed = false;
  switch (control_block(id)) {
    case BLOCK_FADER:
      if (value > 67) return PMS_BAD_VALUE_ERROR;
      kept_changed = fader_ != value;
      fader_ = value;
      break;
    case BLOCK_MUTE:
      kept_changed = mute_ != value;
      mute_ = value;
      break;
    default:  // meter point
      if (value > 1) return PMS_BAD_PARAMETER_ERROR;
      return outcome(false, put(1, (message_[1] & 0xFF00) | value));
  }
  // The word stays 0 while muted, so moving the fader from 55 to 60 then changes just the kept
  // value: the set reports a change but does not make the item dirty.
  return outcome(kept_changed, put(2, mute_ != 0 ? 0 : level_word(fader_)));
}

}  // namespace quenalto
