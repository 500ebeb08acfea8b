#include "reverb.h"

#include <algorithm>
#include <cmath>

#include "fixed_point.h"

namespace sim {
namespace {

using fixed::saturate;
using fixed::signed_word;
using fixed::times;
constexpr int64_t kAllpass = fixed::kUnity / 2;
constexpr uint32_t kLongestLine = 1u << 18;  // taps beyond it are cut

uint32_t line_length(uint32_t longest_delay) {
  uint32_t n = 1;
  while (n <= longest_delay && n < kLongestLine) n <<= 1;
  return n;
}

}  // namespace

void Reverb::set(const dsp::Reverb& words) {
  const bool was_on = on_;
  for (unsigned i = 0; i < w_.size(); ++i) w_[i] = i == 8 ? (words.words[i] & 0xFFFFFF) : signed_word(words.words[i]);
  on_ = !words.bypass();
  if (on_ && !was_on) built_ = false;  // starts empty
}

void Reverb::set(const dsp::ReverbTaps& taps) {
  taps_ = taps.words;
  have_taps_ = true;
  built_ = false;
}

void Reverb::build() {
  const uint32_t depth = static_cast<uint32_t>(std::min<int64_t>(w_[8], 4096));
  uint32_t early = 0;
  for (unsigned k = 0; k < 14; ++k) early = std::max(early, taps_[1 + 2 * k] & 0xFFFFFF);
  input_.samples.assign(line_length(early), 0);
  for (unsigned j = 0; j < 8; ++j) combs_[j].samples.assign(line_length((taps_[29 + j] & 0xFFFFFF) + depth + 1), 0);
  for (unsigned j = 0; j < 2; ++j) allpass_[j].samples.assign(line_length(taps_[37 + j] & 0xFFFFFF), 0);
  uint32_t out = 0;
  for (unsigned k = 0; k < 13; ++k) out = std::max(out, taps_[39 + k] & 0xFFFFFF);
  diffused_.samples.assign(line_length(out), 0);
  comb_state_ = {};
  damp_ = {};
  lfo_sin_ = 0;
  lfo_cos_ = 1;
  built_ = true;
}

void Reverb::run(const int32_t* input, unsigned frames, int64_t* left, int64_t* right) {
  if (!on_ || !have_taps_) return;
  if (!built_) build();
  const int64_t decay = w_[1], early_level = w_[2], late_level = w_[3];
  const int64_t loop_input = w_[5], loop_pole = fixed::kUnity - w_[5];
  const int64_t out_pole = w_[6], out_input = w_[7];
  const double depth = static_cast<double>(std::min<int64_t>(w_[8], 4096));
  const double oscillator = static_cast<double>(w_[9]) / 8388608.0;
  auto delay = [&](unsigned word) { return std::min<uint32_t>(taps_[word] & 0xFFFFFF, kLongestLine - 1); };

  for (unsigned f = 0; f < frames; ++f, ++now_) {
    const int32_t x = input[f];
    input_.put(now_, x);
    int64_t early[2] = {0, 0};
    for (unsigned k = 0; k < 14; ++k)
      early[k % 2] += times(input_.at(now_, delay(1 + 2 * k)), signed_word(taps_[2 + 2 * k]));

    lfo_sin_ += oscillator * lfo_cos_;
    lfo_cos_ -= oscillator * lfo_sin_;
    const int32_t swing = static_cast<int32_t>(std::lround(depth * lfo_sin_));
    int64_t late = 0;
    for (unsigned j = 0; j < 8; ++j) {
      const uint32_t d = static_cast<uint32_t>(std::max<int64_t>(1, int64_t{delay(29 + j)} + (j % 2 ? -swing : swing)));
      const int32_t delayed = combs_[j].at(now_, d);
      comb_state_[j] = saturate(times(times(delayed, loop_input), decay) + times(comb_state_[j], loop_pole));
      combs_[j].put(now_, saturate(x + comb_state_[j]));
      late += delayed;
    }
    int32_t v = saturate(late >> 3);
    for (unsigned j = 0; j < 2; ++j) {
      const int32_t delayed = allpass_[j].at(now_, std::max<uint32_t>(1, delay(37 + j)));
      const int32_t fed = saturate(v + times(delayed, kAllpass));
      allpass_[j].put(now_, fed);
      v = saturate(delayed - times(fed, kAllpass));
    }
    diffused_.put(now_, v);
    int64_t tapped[2] = {0, 0};
    for (unsigned k = 0; k < 13; ++k) tapped[k % 2] += diffused_.at(now_, delay(39 + k));
    for (unsigned side = 0; side < 2; ++side) {
      damp_[side] = saturate(times(tapped[side] >> 3, out_input) + times(damp_[side], out_pole));
      const int64_t wet = times(saturate(early[side]), early_level) + times(saturate(damp_[side]), late_level);
      (side == 0 ? left : right)[f] += int64_t{saturate(wet)} << 23;
    }
  }
}

}  // namespace sim
