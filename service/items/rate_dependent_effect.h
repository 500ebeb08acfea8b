// An effect block whose five kept parameters (1-5) and the measured sample
// rate together give its DSP words: the compressor and the equaliser. The
// measured rate (0x5401, 0.1 Hz) makes it recompute, and the identifier goes
// on along the chain (13) for the other items.
#pragma once

#include <cstdint>

#include "dsp_item.h"

namespace quenalto {

class RateDependentEffect : public DspItem {
 public:
  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;

 protected:
  // `largest` holds the highest value of each parameter 1-5 (index 0 unused).
  RateDependentEffect(MessageGenerator* generator, uint32_t words, uint32_t* message, uint32_t code,
                      const uint32_t (&largest)[6], double rate_hz)
      : DspItem(generator, words, message, 0, code), rate_hz_(rate_hz), largest_(largest) {}

  // Turns the kept parameters and the rate into the message words; true when a word changed.
  virtual bool compute() = 0;

  uint32_t kept_[6] = {};  // parameters 1-5
  double rate_hz_;

 private:
  const uint32_t (&largest_)[6];
};

}  // namespace quenalto
