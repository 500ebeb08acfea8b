// A channel's fader (message 0xCD, 3 words): inputs, playback channels and
// the two monitor buses.
//
//   word 1   the channel less one << 8 | the meter point (1 = post fader)
//   word 2   the level, 2^22 = 0 dB; 0 while muted
//
// Identifiers of its own channel only: 0xNN0401 fader 0-67 (0 off, 55 =
// 0 dB, 67 = +6 dB), 0xNN0601 mute (any value but 0 mutes), 0xNN2301 meter
// point 0 or 1. The item of the second monitor bus is created with the
// identifier class 0x820500 and answers the same identifiers of 0x82.
// Constructed with the fader at 0 (off), unmuted, metered pre fader.
#pragma once

#include <cstdint>

#include "dsp_item.h"

namespace quenalto {

// The identifier class the item of the second monitor bus is created with.
inline constexpr quen::ControlId SECOND_BUS_LEVEL_CLASS = 0x820500;

class ChannelLevel : public DspItem {
 public:
  static constexpr uint32_t kWords = 3;

  // `identifier_class` is 0xNN0400, or 0x820500 for the second monitor bus.
  ChannelLevel(MessageGenerator* generator, quen::ControlId identifier_class);

  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;
  void set_identifier_class(quen::ControlId id) override;

  // The level word of a fader value: off at 0; 4v - 70 dB for 1-6, 2v - 56
  // for 7-18, v/2 - 27.5 for 19-67.
  static uint32_t level_word(uint32_t fader);

 private:
  uint32_t channel() const { return quen::control_channel(identifier_class_); }
  bool answers(quen::ControlId id) const;

  uint32_t message_[kWords] = {};
  uint32_t fader_ = 0;
  uint32_t mute_ = 0;
};

}  // namespace quenalto
