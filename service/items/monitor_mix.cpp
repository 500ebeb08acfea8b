/*
 * Keeps gain, pan and switch per source in sources_ and derives each message word from them, since
 * a word alone could not give the settings back. source_of() ties a channel to both its kept entry
 * and its word, and the constructor, get() and set() all go through it. set() checks a copy of the
 * entry, stores it, then puts the word that word_of() makes. Identifiers of the DSP block address
 * words by number and are handed to the base class instead.
 */
#include "monitor_mix.h"

#include <algorithm>
#include <cmath>

#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

namespace {
constexpr uint32_t kDefaultGain = 239;
constexpr uint32_t kMaxGain = 255;
constexpr uint32_t kMaxPan = 100;
}  // namespace

MonitorMix::MonitorMix(MessageGenerator* generator)
    : DspItem(generator, kWords, message_, MONITOR_MIX_WORDS, MSG_MONITOR_MIX) {
  message_[0] = dsp_header(MSG_MONITOR_MIX, kWords);
  // Scans the whole channel range and lets source_of() drop the gaps, so the ranges are defined in
  // one place.
  for (uint32_t channel = 1; channel <= 0x81; ++channel) {
    uint32_t index, word;
    if (!source_of(channel, index, word)) continue;
    const bool bus = channel == CHANNEL_MONITOR_BUS_1;
    // The bus is tested before the parity, because 0x81 is odd and would otherwise start at the
    // left.
    sources_[index] = {kDefaultGain, bus ? 50u : channel % 2 == 1 ? 0u : kMaxPan, 1};
    message_[word] = word_of(sources_[index], bus);
  }
}

// Index and word differ because the message has gaps that sources_ has not: channel 0x43 has index
// 12 but word 15. On false both outputs are left unset.
bool MonitorMix::source_of(uint32_t channel, uint32_t& index, uint32_t& word) {
  if (is_input_channel(channel)) {
    index = channel - 1;
    word = channel;
  } else if (is_output_channel(channel)) {
    index = 10 + channel - CHANNEL_FIRST_OUTPUT;
    word = 13 + channel - CHANNEL_FIRST_OUTPUT;
  } else if (channel == CHANNEL_MONITOR_BUS_1) {
    index = 20;
    word = 25;
  } else {
    return false;
  }
  return true;
}

uint32_t MonitorMix::mix(uint32_t gain, uint32_t pan, bool bus) {
  uint32_t left, right;
  // The two ends bypass the formula, which would not silence the far side: at gain 239 and pan 0
  // it would still give 31 on the right.
  if (pan == 0) {
    left = gain, right = 0;
  } else if (pan == kMaxPan) {
    left = 0, right = gain;
  } else {
    // Single precision, as the DSP's tables were made.
    const float g = static_cast<float>(gain);
    const float d = static_cast<float>(static_cast<int>(pan) - 50) * 0.02f * 156.0f;
    auto limited = [g](float x) { return static_cast<uint32_t>(std::clamp(std::trunc(x), 0.0f, g)); };
    // Gain 239 at pan 50 gives 187 on both sides, the word 0xBBBB. At pan 75 the offset is 78, so
    // left is 109 and right would be 265 but is limited to the gain, 239. The lower limit keeps a
    // negative result from being converted to unsigned.
    left = limited(g - 52.0f - d);
    right = limited(g - 52.0f + d);
  }
  if (bus) right |= left;
  // Relies on a gain of at most 255; a larger right value would run into the left byte.
  return left << 8 | right;
}

uint32_t MonitorMix::get(ControlId id, uint32_t& value) {
  if (control_block(id) != BLOCK_MONITOR_MIX || control_channel(id) == CHANNEL_DSP_BLOCK || !is_well_formed(id))
    return DspItem::get(id, value);
  uint32_t index, word;
  if (!source_of(control_channel(id), index, word)) return PMS_BAD_PARAMETER_ERROR;
  const Source& s = sources_[index];
  switch (control_parameter(id)) {
    case MONITOR_GAIN: value = s.gain; return PMS_UNCHANGED;
    case MONITOR_PAN: value = s.pan; return PMS_UNCHANGED;
    case MONITOR_ON: value = s.on; return PMS_UNCHANGED;
    default: return PMS_BAD_PARAMETER_ERROR;
  }
}

uint32_t MonitorMix::set(ControlId id, uint32_t value) {
  if (control_block(id) != BLOCK_MONITOR_MIX || control_channel(id) == CHANNEL_DSP_BLOCK || !is_well_formed(id)) {
    if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
    return set_raw_word(control_parameter(id), value);
  }
  const uint32_t channel = control_channel(id);
  uint32_t index, word;
  if (!source_of(channel, index, word)) return PMS_BAD_PARAMETER_ERROR;
  // Works on a copy, so a refused value leaves the kept entry untouched.
  Source s = sources_[index];
  switch (control_parameter(id)) {
    case MONITOR_GAIN:
      if (value > kMaxGain) return PMS_BAD_VALUE_ERROR;
      s.gain = value;
      break;
    case MONITOR_PAN:
      if (value > kMaxPan) return PMS_BAD_VALUE_ERROR;
      s.pan = value;
      break;
    case MONITOR_ON:
      if (value > 1) return PMS_BAD_PARAMETER_ERROR;
      s.on = value;
      break;
    default:
      return PMS_BAD_PARAMETER_ERROR;
  }
  // Compared before the entry is overwritten, and apart from the word: a new gain for a source
  // that is off changes the setting while the word stays 0.
  const bool kept_changed = s.gain != sources_[index].gain || s.pan != sources_[index].pan || s.on != sources_[index].on;
  sources_[index] = s;
  return outcome(kept_changed, put(word, word_of(s, channel == CHANNEL_MONITOR_BUS_1)));
}

}  // namespace quenalto
