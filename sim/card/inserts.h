// An input channel's inserts, as the DSP runs them from the host's words:
// the equaliser (three biquads: high shelf, peaking, low shelf) and then the
// feed-forward compressor. Each passes the samples unchanged, bit for bit,
// while its bypass word is set, and both start bypassed.
//
// Equaliser band words (1.23): a1, a2, b0, b1, b2, each divided by 2 a0;
// y = 2 (b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2), summed in 64 bits and rounded once.
// Compressor words: threshold -log2(t) / 16 (t the threshold as a fraction of
// full scale), slope 1/R - 1, attack and release as one-pole coefficients per
// sample. A peak detector follows |x| with the attack coefficient while it
// rises and the release one while it falls; above the threshold the gain is
// 2^(slope x (log2(level) - log2(t))), at or below it exactly unity.
#pragma once

#include <array>
#include <cstdint>

#include "dsp_messages.h"

namespace sim {

class ChannelInserts {
 public:
  void reset() { *this = ChannelInserts{}; }
  void set(const dsp::Equaliser& eq);
  void set(const dsp::Compressor& compressor);
  bool active() const { return equaliser_on_ || compressor_on_; }
  void process(int32_t* samples, unsigned frames);

 private:
  struct Band {
    std::array<int64_t, 5> c{};  // a1, a2, b0, b1, b2
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  int32_t equalise(int32_t x);
  int32_t compress(int32_t x);

  bool equaliser_on_ = false;
  std::array<Band, 3> bands_{};
  bool compressor_on_ = false;
  double threshold_log2_ = 0, slope_ = 0, attack_ = 0, release_ = 0;
  double envelope_ = 0;
};

}  // namespace sim
