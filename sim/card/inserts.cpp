/*
 * Turns the host's coefficient words into per-channel state and runs blocks of samples through it
 * in place, first three biquads in series, then a gain that follows the signal's peak. The setters
 * write what the per-sample functions read, so new words act from the next sample on, while the
 * envelope carries over from block to block.
 */
#include "inserts.h"

#include <algorithm>
#include <cmath>

#include "fixed_point.h"

namespace sim {
namespace {

constexpr double kFullScale = 8388608.0;  // 2^23
using fixed::saturate;
int64_t coefficient(uint32_t word) { return fixed::signed_word(word); }

}  // namespace

void ChannelInserts::set(const dsp::Equaliser& eq) {
  const bool was_on = equaliser_on_;
  equaliser_on_ = eq.bypass == 0;
  const dsp::Biquad* designs[3] = {&eq.high_shelf, &eq.peaking, &eq.low_shelf};
  for (unsigned b = 0; b < 3; ++b) {
    const dsp::Biquad& d = *designs[b];
    bands_[b].c = {coefficient(d.a1), coefficient(d.a2), coefficient(d.b0), coefficient(d.b1), coefficient(d.b2)};
    // History is cleared only when the equaliser leaves bypass; new words for a running band keep
    // it.
    if (!was_on) bands_[b].x1 = bands_[b].x2 = bands_[b].y1 = bands_[b].y2 = 0;
  }
}

void ChannelInserts::set(const dsp::Compressor& compressor) {
  compressor_on_ = compressor.bypass == 0;
  // A coefficient of 2^19 is 1/16 of full scale and gives -1, a threshold at half of full scale.
  threshold_log2_ = -static_cast<double>(coefficient(compressor.threshold)) / kFullScale * 16;
  slope_ = static_cast<double>(coefficient(compressor.ratio)) / kFullScale;
  attack_ = std::clamp(static_cast<double>(coefficient(compressor.attack)) / kFullScale, 0.0, 1.0);
  release_ = std::clamp(static_cast<double>(coefficient(compressor.release)) / kFullScale, 0.0, 1.0);
}

int32_t ChannelInserts::equalise(int32_t x) {
  for (Band& b : bands_) {
    const int64_t acc = b.c[2] * x + b.c[3] * b.x1 + b.c[4] * b.x2 - b.c[0] * b.y1 - b.c[1] * b.y2;
    // Shifting by 22 instead of 23 restores the halved coefficients: b0 = 2^22 alone gives y = x.
    const int32_t y = saturate((acc + (int64_t{1} << 21)) >> 22);  // x 2, rounded once
    b.x2 = b.x1;
    b.x1 = x;
    b.y2 = b.y1;
    b.y1 = y;
    x = y;
  }
  return x;
}

int32_t ChannelInserts::compress(int32_t x) {
  const double level = std::abs(static_cast<double>(x)) / kFullScale;
  envelope_ += (level > envelope_ ? attack_ : release_) * (level - envelope_);
  if (envelope_ <= 0) return x;
  const double over = std::log2(envelope_) - threshold_log2_;
  if (over <= 0) return x;
  // With a slope of -0.5, a level two octaves over the threshold gets 2^-1, a gain of 2^22.
  const int64_t gain = std::llround(std::exp2(slope_ * over) * kFullScale);
  return saturate(fixed::times(x, gain));
}

void ChannelInserts::process(int32_t* samples, unsigned frames) {
  if (equaliser_on_)
    for (unsigned f = 0; f < frames; ++f) samples[f] = equalise(samples[f]);
  if (compressor_on_)
    for (unsigned f = 0; f < frames; ++f) samples[f] = compress(samples[f]);
}

}  // namespace sim
