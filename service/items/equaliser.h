// An input's three-band equaliser (message 0xC8, 17 words).
//
//   word 1       the channel less one << 8 | the bypass byte
//   words 2-6    high shelf at 8000 Hz with the treble gain
//   words 7-11   peaking filter at the middle frequency with the middle gain
//   words 12-16  low shelf at 220 Hz with the bass gain
//
// Each band's words are its biquad coefficients a1, a2, b0, b1, b2, each
// divided by 2 a0 and in 1.23 fixed point. Q is sqrt(1/2) for every band.
// The filters are designed at the measured sample rate (0x5401, 0.1 Hz),
// 44100 Hz until the first one comes; a rate of 0 is ignored. The item
// recomputes on 0x5401 and lets the identifier go on along the chain (13).
//
// Identifiers 0xNN0301-0xNN0305: 1 treble, 2 bass, 3 middle gain, each
// 0-48 (p/2 - 12 dB), 4 middle frequency 0-42 (index into the frequency
// table), 5 bypass 0-255. Constructed with every gain at 0 (-12 dB) and
// index 0.
#pragma once

#include <cstdint>

#include "rate_dependent_effect.h"

namespace quenalto {

class Equaliser : public RateDependentEffect {
 public:
  static constexpr uint32_t kWords = 17;
  static constexpr double kUnknownRateHz = 44100.0;

  Equaliser(MessageGenerator* generator, uint32_t channel);

  void set_identifier_class(quen::ControlId id) override;

  static double middle_frequency(uint32_t index);

 private:
  enum class Shape { Peaking, LowShelf, HighShelf };
  bool design(uint32_t first_word, Shape shape, double frequency, double gain_db);
  bool compute() override;

  uint32_t message_[kWords] = {};
};

}  // namespace quenalto
