/*
 * Turns a compressor's kept parameters into the fixed-point words of its DSP message. compute does
 * the whole conversion, from the kept values and the sample rate held in rate_hz_, and reports
 * whether a word changed. The constructor runs it once, after the defaults are in place, so the
 * message matches the kept values from the start.
 */
#include "compressor.h"

#include <algorithm>
#include <cmath>

#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

namespace {

// A one-pole smoothing coefficient reaching the target within a time of ms.
uint32_t time_constant(double ms, double rate_hz) {
  // ms x rate / 1000 is the time in samples, N. After N samples e^-2.2, about 0.11, of a step is
  // left, so the time covers some 89 % of it. With N = 1 the coefficient is 0.889.
  const double coefficient = 1.0 - std::exp(-2.2 / (ms * rate_hz / 1000.0));
  return dsp_fixed(std::clamp(coefficient, 0.0, 1.0));
}

// Indexed by parameter number, which starts at 1; entry 0 only fills the gap.
constexpr uint32_t kLargest[] = {0, 72, 36, 44, 43, 255};

}  // namespace

// 1-20 ms in steps of 1, 22-50 in steps of 2, 55-100 in steps of 5.
double Compressor::attack_ms(uint32_t i) {
  if (i < 20) return 1 + i;
  if (i < 35) return 22 + 2.0 * (i - 20);
  return 55 + 5.0 * (i - 35);
}

// 20-50 ms by 2, 55-70 by 5, 80-100 by 10, 120-200 by 20, 250-500 by 50,
// 600-1000 by 100, 1200-2000 by 200.
double Compressor::release_ms(uint32_t i) {
  struct Run {
    uint32_t first_index;
    double first, step;
  };
  static constexpr Run kRuns[] = {{0, 20, 2},    {16, 55, 5},   {20, 80, 10},   {23, 120, 20},
                                  {28, 250, 50}, {34, 600, 100}, {39, 1200, 200}};
  // Takes the last run that starts at or before i, so the runs must stay in rising order. Index 25
  // falls in the run from 23: 120 + 20 x 2 = 160 ms.
  const Run* run = kRuns;
  for (const Run& r : kRuns)
    if (i >= r.first_index) run = &r;
  return run->first + run->step * (i - run->first_index);
}

Compressor::Compressor(MessageGenerator* generator, uint32_t channel)
    : RateDependentEffect(generator, kWords, message_, MSG_COMPRESSOR, kLargest, 1000.0) {
  message_[0] = dsp_header(MSG_COMPRESSOR, kWords);
  kept_[COMPRESSOR_THRESHOLD] = kDefaultThreshold;
  kept_[COMPRESSOR_RATIO] = kDefaultRatio;
  kept_[COMPRESSOR_ATTACK] = kDefaultAttack;
  kept_[COMPRESSOR_RELEASE] = kDefaultRelease;
  Compressor::set_identifier_class(control_id(channel, BLOCK_COMPRESSOR, 0));
  compute();
}

void Compressor::set_identifier_class(ControlId id) {
  DspItem::set_identifier_class(id);
  message_[1] = ((control_channel(id) - 1) & 0xFF) << 8 | (message_[1] & 0xFF);
}

bool Compressor::compute() {
  const double threshold_db = kept_[COMPRESSOR_THRESHOLD] * 0.5 - 36.0;
  const double ratio = kept_[COMPRESSOR_RATIO] * 0.25 + 1.0;
  bool changed = put(1, (message_[1] & 0xFF00) | kept_[COMPRESSOR_BYPASS]);
  // The default threshold 22 is -25 dB and gives about 4.15 / 16 = 0.26; 72 is 0 dB and gives 0.
  // The default ratio 36 is 10:1, so the next word holds -0.9.
  changed |= put(2, dsp_fixed(std::log2(std::pow(10.0, -threshold_db / 20.0)) / 16.0));
  changed |= put(3, dsp_fixed(1.0 / ratio - 1.0));
  changed |= put(4, time_constant(attack_ms(kept_[COMPRESSOR_ATTACK]), rate_hz_));
  changed |= put(5, time_constant(release_ms(kept_[COMPRESSOR_RELEASE]), rate_hz_));
  return changed;
}

}  // namespace quenalto
