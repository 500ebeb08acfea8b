// The Vireo Duo and Vireo Kappa family: its chain and its high-rate mode.
//
// Chain: main block; routing; input sections 1-4; input source; pans 1-4;
// levels of inputs 1-4, playback channels 1-6 and both buses; reverb sends
// of inputs 1-4 and playback channels 1-6; stereo link; compressors 1-4;
// equalisers 1-4; output level bits; monitor mix; reverb; settings store;
// high-rate flag; diagnostics word. Routing word 9 starts as 0x1819.
//
// High-rate mode: at 88.2 kHz and above the DSP cannot run its effects. A
// clock set to 96 or 88.2 kHz, a rate of its own above 50.5 kHz, or, on the
// S/PDIF clock, a measured rate above 50.5 kHz switches the mode on before
// the new clock is set: the high-rate flag goes to 1, and the compressor,
// equaliser and reverb bypasses and the meter points of inputs 1-4 (the 13
// forced controls) are forced to bypassed and pre fader. While the mode is
// on, clients cannot change the 13 (12). A clock below 50.5 kHz switches it
// off after the clock is set and gives the 13 their values back.
//
// The forced values are the card's state, not the user's: they are never
// stored, so the store keeps the user's settings. A card that starts with a
// stored clock that needs the mode enters it at start.
#pragma once

#include <cstdint>

#include "card_family.h"

namespace quenalto {

class VireoPersistenceObject : public CardFamily {
 public:
  static constexpr uint32_t kForcedCount = 13;
  // The rate in 0.1 Hz above which the mode is on.
  static constexpr uint32_t kHighRate = 505000;

  using CardFamily::CardFamily;

  uint32_t set_control(quen::ControlId id, uint32_t value) override;
  uint32_t build_chain() override;

  bool high_rate() const { return high_rate_; }
  static quen::ControlId forced_control(uint32_t i);

 protected:
  void restored() override;

 private:
  static bool is_forced(quen::ControlId id);
  // Forces the 13 controls; false when the mode was on already (or a
  // current value could not be read, which leaves the mode off).
  bool enter_high_rate();
  // Gives the 13 their kept values back, when the mode is on.
  void leave_high_rate();

  bool high_rate_ = false;
  uint32_t last_clock_code_ = 0;
  uint32_t kept_[kForcedCount] = {};
};

}  // namespace quenalto
