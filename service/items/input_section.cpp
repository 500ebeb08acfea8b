/*
 * Holds an input's settings and packs those that concern the DSP into words 2 and 3 of its
 * message. set works on copies of both words, so a refused value returns before anything is
 * stored; an accepted one is kept for get, and outcome decides about posting. Word 2 also carries
 * change flags, which set raises and flush removes once the message has gone out.
 */
#include "input_section.h"

#include <algorithm>
#include <cmath>

#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

namespace {
constexpr uint32_t kGainChanged = 1u << 16;
constexpr uint32_t kLevelChanged = 1u << 17;
constexpr uint32_t kTrimFlag = 0x40000;
constexpr uint32_t kUnityTrim = 24;
}  // namespace

InputSection::InputSection(MessageGenerator* generator, uint32_t channel)
    : DspItem(generator, kWords, message_, 0, MSG_INPUT_SECTION) {
  message_[0] = dsp_header(MSG_INPUT_SECTION, kWords);
  // 178 is the gain byte of gain 0, which is what the kept gain starts as. The trim word and its
  // kept value are likewise set as a pair, so that get agrees with the message.
  message_[2] = 178;
  message_[3] = trim_word(kUnityTrim);
  kept_[INPUT_TRIM] = kUnityTrim;
  InputSection::set_identifier_class(control_id(channel, BLOCK_INPUT_SECTION, 0));
}

void InputSection::set_identifier_class(ControlId id) {
  DspItem::set_identifier_class(id);
  message_[1] = (control_channel(id) - 1) & 0xFF;
}

uint32_t InputSection::trim_word(uint32_t trim) {
  // Half a decibel a step: 24 gives exactly 2^21, 0 gives -12 dB and 48 gives +12 dB, about 8.35
  // million, still below the cap.
  const double gain = std::pow(10.0, (static_cast<double>(trim) - 24.0) / 40.0) * 2097152.0;
  return std::min(static_cast<uint32_t>(gain), 0x7FFFFFu) | kTrimFlag;
}

uint32_t InputSection::get(ControlId id, uint32_t& value) {
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  const uint32_t p = control_parameter(id);
  if (p < INPUT_REFERENCE_LEVEL || p > INPUT_GUITAR) return PMS_BAD_PARAMETER_ERROR;
  if (p == INPUT_GUITAR && control_channel(id) != 7 && control_channel(id) != 8) return PMS_BAD_PARAMETER_ERROR;
  value = kept_[p];
  return PMS_UNCHANGED;
}

uint32_t InputSection::set(ControlId id, uint32_t value) {
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  const uint32_t p = control_parameter(id);
  const uint32_t w2 = message_[2];
  uint32_t new_w2 = w2, new_w3 = message_[3];
  switch (p) {
    case INPUT_REFERENCE_LEVEL:
      if (value > 2) return PMS_BAD_VALUE_ERROR;
      // Only the two reference bits are cleared, so a gain change flag still waiting to be posted
      // survives. The new flag is raised only if the bits really move.
      new_w2 = (w2 & ~0x300u) | value << 8;
      if (new_w2 != w2) new_w2 |= kLevelChanged;
      break;
    case INPUT_GAIN:
      if (value > 46) return PMS_BAD_VALUE_ERROR;
      // The range 0-46 becomes 178-224, which fits the low byte.
      new_w2 = (w2 & ~0xFFu) | (value + 178);
      if (new_w2 != w2) new_w2 |= kGainChanged;
      break;
    // Has no place in the message: the value is kept and reported as changed, but nothing is
    // posted for it.
    case INPUT_SIGNAL:
      break;
    case INPUT_TRIM:
      if (value > 48) return PMS_BAD_VALUE_ERROR;
      new_w3 = trim_word(value);
      break;
    case INPUT_OPTION:
      if (value > 1) return PMS_BAD_VALUE_ERROR;
      break;
    case INPUT_ALT_GAIN:
      if (value > 36) return PMS_BAD_VALUE_ERROR;
      new_w2 = value + 128;
      break;
    case INPUT_GUITAR:
      if (control_channel(id) != 7 && control_channel(id) != 8) return PMS_BAD_PARAMETER_ERROR;
      break;
    default:
      return PMS_BAD_PARAMETER_ERROR;
  }
  const bool kept_changed = kept_[p] != value;
  kept_[p] = value;
  bool words_changed = put(2, new_w2);
  words_changed |= put(3, new_w3);
  return outcome(kept_changed, words_changed);
}

// The change flags tell the DSP what moved since its last message.
void InputSection::flush() {
  const bool was_dirty = dirty();
  DspItem::flush();
  // The flags go only after a successful post; after a refused one the item is still dirty and
  // they must go out with the next try. Writing the word directly, without mark_dirty, avoids
  // posting again just for the cleared flags.
  if (was_dirty && !dirty()) message_[2] &= 0xFFFF;
}

}  // namespace quenalto
