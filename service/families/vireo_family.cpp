/*
 * Builds the chain of a Vireo card and runs its high-rate mode around clock changes. set_control
 * sorts the requests: a forced control is refused while the mode is on, a clock change may switch
 * the mode, and the rest passes straight to CardFamily. enter_high_rate saves the forced controls'
 * values in kept_ and leave_high_rate writes them back, so kept_ has meaning only while high_rate_
 * is true. restored applies the rule to a restored clock and needs the main_block_ pointer that
 * build_chain sets.
 */
#include "vireo_family.h"

#include <algorithm>

#include "channel_level.h"
#include "compressor.h"
#include "equaliser.h"
#include "input_section.h"
#include "monitor_mix.h"
#include "one_word_items.h"
#include "pan.h"
#include "quen/control_id.h"
#include "quen/result_codes.h"
#include "reverb.h"
#include "routing.h"
#include "settings_store.h"

namespace quenalto {

using namespace quen;

namespace {
// The first nine forced controls are bypasses (forced to 1), the last four
// meter points (forced to 0, pre fader).
constexpr uint32_t kBypasses = 9;
}  // namespace

// Maps 0-12 to the forced controls: 5 gives the equaliser bypass of input 2 (5 - 3), 8 the reverb
// bypass and 12 the meter point of input 4 (12 - 8). kBypasses and the slots of kept_ depend on
// this order.
ControlId VireoPersistenceObject::forced_control(uint32_t i) {
  if (i < 4) return control_id(i + 1, BLOCK_COMPRESSOR, COMPRESSOR_BYPASS);
  if (i < 8) return control_id(i - 3, BLOCK_EQUALISER, EQ_BYPASS);
  if (i == 8) return control_id(0, BLOCK_REVERB, REVERB_BYPASS);
  return control_id(i - 8, BLOCK_METER_POINT, 1);
}

bool VireoPersistenceObject::is_forced(ControlId id) {
  for (uint32_t i = 0; i < kForcedCount; ++i)
    if (forced_control(i) == id) return true;
  return false;
}

uint32_t VireoPersistenceObject::build_chain() {
  const uint32_t result = build([&] {
    // The pointer is kept because restored asks this block for the clock code and the rate.
    main_block_ = add<MainBlock>();
    add<Routing>();
    for (uint32_t ch = 1; ch <= 4; ++ch) add<InputSection>(ch);
    add<InputSource>();
    for (uint32_t ch = 1; ch <= 4; ++ch) add<Pan>(ch);
    for (uint32_t ch = 1; ch <= 4; ++ch) add<ChannelLevel>(control_id(ch, BLOCK_FADER, 0));
    for (uint32_t n = 1; n <= 6; ++n) add<ChannelLevel>(control_id(output_channel(n), BLOCK_FADER, 0));
    add<ChannelLevel>(control_id(CHANNEL_MONITOR_BUS_1, BLOCK_FADER, 0));
    add<ChannelLevel>(SECOND_BUS_LEVEL_CLASS);
    for (uint32_t ch = 1; ch <= 4; ++ch) add<ReverbSend>(ch);
    for (uint32_t n = 1; n <= 6; ++n) add<ReverbSend>(output_channel(n));
    add<StereoLink>();
    for (uint32_t ch = 1; ch <= 4; ++ch) add<Compressor>(ch);
    for (uint32_t ch = 1; ch <= 4; ++ch) add<Equaliser>(ch);
    add<OutputLevelBits>();
    add<MonitorMix>();
    add<Reverb>();
    add<SettingsStore>();
    add<HighRateFlag>();
    add<DiagnosticsWord>();
  });
  // Needs a chain to take the setting, so a failed build skips it and returns its own code.
  if (result == 0) set_control_unsaved(ROUTING_WORDS | 9, 0x1819);
  return result;
}

bool VireoPersistenceObject::enter_high_rate() {
  if (high_rate_) return false;
  // Every value is read into a local array before anything is forced, so one that cannot be read
  // leaves both the controls and kept_ as they were.
  uint32_t kept[kForcedCount];
  for (uint32_t i = 0; i < kForcedCount; ++i)
    if (get_control(forced_control(i), kept[i]) != PMS_UNCHANGED) return false;
  set_control_unsaved(HIGH_RATE_FLAG, 1);
  for (uint32_t i = 0; i < kForcedCount; ++i) set_control_unsaved(forced_control(i), i < kBypasses ? 1 : 0);
  std::copy(std::begin(kept), std::end(kept), kept_);
  high_rate_ = true;
  flush();
  return true;
}

void VireoPersistenceObject::leave_high_rate() {
  if (!high_rate_) return;
  set_control_unsaved(HIGH_RATE_FLAG, 0);
  for (uint32_t i = 0; i < kForcedCount; ++i) set_control_unsaved(forced_control(i), kept_[i]);
  high_rate_ = false;
  flush();
}

// The mode follows the restored clock, not a stored flag.
void VireoPersistenceObject::restored() {
  last_clock_code_ = main_block_->clock_code();
  // Cleared before the rate is checked, since enter_high_rate sets the flag to 1; the other order
  // would wipe it.
  set_control_unsaved(HIGH_RATE_FLAG, 0);
  if (main_block_->internal_rate() > kHighRate) enter_high_rate();
}

uint32_t VireoPersistenceObject::set_control(ControlId id, uint32_t value) {
  if (head() == nullptr) return PMS_NO_CHAIN_ERROR;
  if (high_rate_ && is_forced(id)) return PMS_BAD_PARAMETER_ERROR;

  // A clock switch: the mode goes on before a high clock is set and off
  // after a low one is; a refused clock changes nothing.
  auto switch_clock = [&](bool high, bool low, uint32_t clock_code) {
    // True only if this call switched the mode on. A refused 96 kHz clock thus undoes its own
    // switch, but leaves alone a mode that was already on.
    const bool entered = high && enter_high_rate();
    const uint32_t result = CardFamily::set_control(id, value);
    if (!is_control_success(result)) {
      if (entered) leave_high_rate();
      return result;
    }
    last_clock_code_ = clock_code;
    if (low) leave_high_rate();
    return result;
  };

  switch (id) {
    case SET_CARD_SYNC_MODE: {
      // Any other code counts as low, the S/PDIF clock included; after that switch its measured
      // rate decides.
      const bool high = value == CLOCK_96K || value == CLOCK_88K2;
      return switch_clock(high, !high, value);
    }
    case SET_CARD_SAMPLE_RATE:
      // Rates are in 0.1 Hz: 882000 enters the mode, 441000 leaves it, and exactly 505000 does
      // neither.
      return switch_clock(value > kHighRate, value < kHighRate, MainBlock::kOwnRate);
    case GET_MEASURED_RATE: {
      // Only the S/PDIF clock's rate is what the card measures.
      if (last_clock_code_ != CLOCK_SPDIF) return CardFamily::set_control(id, value);
      if (value > kHighRate) enter_high_rate();
      const uint32_t result = CardFamily::set_control(id, value);
      if (value < kHighRate) leave_high_rate();
      return result;
    }
    default:
      return CardFamily::set_control(id, value);
  }
}

}  // namespace quenalto
