// An input's compressor (message 0xC7, 6 words).
//
//   word 1   the channel less one << 8 | the bypass byte
//   word 2   threshold T (dB): fixed(log2(10^(-T/20)) / 16)
//   word 3   ratio R: fixed(1/R - 1)
//   word 4   attack: fixed(1 - e^(-2.2 / (attack ms x F / 1000)))
//   word 5   release: the same with the release time
//
// Identifiers 0xNN0201-0xNN0205: 1 threshold 0-72 (T = p/2 - 36), 2 ratio
// 0-36 (R = p/4 + 1), 3 attack 0-44 and 4 release 0-43 (indices into the
// time tables), 5 bypass 0-255. The measured sample rate (0x5401, 0.1 Hz)
// gives F; until the first one F is 1000 Hz, and a rate of 0 is ignored.
// The item recomputes on 0x5401 and lets the identifier go on along the
// chain (13).
#pragma once

#include <cstdint>

#include "rate_dependent_effect.h"

namespace quenalto {

class Compressor : public RateDependentEffect {
 public:
  static constexpr uint32_t kWords = 6;
  // Constructed values. The ratio is the top of its range.
  static constexpr uint32_t kDefaultThreshold = 22, kDefaultRatio = 36, kDefaultAttack = 6, kDefaultRelease = 0;

  Compressor(MessageGenerator* generator, uint32_t channel);

  void set_identifier_class(quen::ControlId id) override;

  static double attack_ms(uint32_t index);
  static double release_ms(uint32_t index);

 private:
  bool compute() override;

  uint32_t message_[kWords] = {};
};

}  // namespace quenalto
