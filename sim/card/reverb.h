// The card's reverb, a small algorithmic one as its DSP runs it from the
// host's words (0xCB parameters, 0xCA delay taps). Its mono input is the sum
// of the channels' sends (0xCE); its stereo return goes into bus 1.
//
//   early   14 taps of the input line with their gains (tap table words 1-28),
//           even pairs to the left, odd ones to the right
//   late    8 feedback combs, delays from words 29-36, each loop damped by a
//           one-pole low-pass (w5 = 1 - pole) and fed back with the decay gain
//           w1, their delays swung by an LFO of depth w8 samples made with the
//           oscillator coefficient w9; then two all-passes (coefficient 1/2)
//           of delays word 37 and word 38; read at the 13 output taps of
//           words 39-51, even ones left, odd ones right, each side through a
//           low-pass (w7 input, w6 pole)
//   return  w2 x early + w3 x late per side; none while w10 (bypass) is set
//
// All sample arithmetic is in integers (1.23 coefficients, products rounded
// once, sums saturated at 24 bits); only the LFO is computed in floating point.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dsp_messages.h"

namespace sim {

class Reverb {
 public:
  void reset() { *this = Reverb{}; }
  void set(const dsp::Reverb& words);
  void set(const dsp::ReverbTaps& taps);
  bool active() const { return on_; }
  // Adds the return of `frames` input samples to `left` and `right`.
  void run(const int32_t* input, unsigned frames, int64_t* left, int64_t* right);

 private:
  struct Line {
    std::vector<int32_t> samples;  // a power of two long
    int32_t at(uint32_t now, uint32_t delay) const {
      return samples[(now - delay) & static_cast<uint32_t>(samples.size() - 1)];
    }
    void put(uint32_t now, int32_t v) { samples[now & static_cast<uint32_t>(samples.size() - 1)] = v; }
  };
  void build();

  bool on_ = false;
  std::array<int64_t, 11> w_{};        // parameter words as signed 1.23 (w8 a plain integer)
  std::array<uint32_t, 53> taps_{};    // the tap table as it came
  bool have_taps_ = false;
  bool built_ = false;

  uint32_t now_ = 0;
  Line input_, diffused_;
  std::array<Line, 8> combs_;
  std::array<int64_t, 8> comb_state_{};
  std::array<Line, 2> allpass_;
  std::array<int64_t, 2> damp_{};
  double lfo_sin_ = 0, lfo_cos_ = 1;
};

}  // namespace sim
