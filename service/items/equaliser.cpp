/*
 * Designs the three filters of an input's equaliser and writes their coefficients into its DSP
 * message. compute reads the kept parameters and calls design once for each band, telling it the
 * first of the five words to fill. Results depend on rate_hz_ as well as on the gains, so a new
 * sample rate means a new design of all three.
 */
#include "equaliser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

namespace {
constexpr double kQ = 0.70710678;
constexpr double kTrebleHz = 8000.0;
constexpr double kBassHz = 220.0;
constexpr uint32_t kLargest[] = {0, 48, 48, 48, 42, 255};

// 0 is -12 dB, 24 is flat and 48 is +12 dB.
double gain_db(uint32_t p) { return p * 0.5 - 12.0; }
}  // namespace

// 50, 75, 100, 150, 200-500 by 50, 600-1000 by 100, 1200-4600 by 200,
// 5000-10000 by 1000, 12000, 14000, 15000.
double Equaliser::middle_frequency(uint32_t i) {
  static constexpr double kFirst[] = {50, 75, 100, 150};
  static constexpr double kLast[] = {12000, 14000, 15000};
  if (i < 4) return kFirst[i];
  if (i < 11) return 200 + 50.0 * (i - 4);
  if (i < 16) return 600 + 100.0 * (i - 11);
  if (i < 34) return 1200 + 200.0 * (i - 16);
  if (i < 40) return 5000 + 1000.0 * (i - 34);
  // Index 40 is 12000 Hz and 42 is 15000; the min keeps a larger index inside the table.
  return kLast[std::min<uint32_t>(i - 40, 2)];
}

Equaliser::Equaliser(MessageGenerator* generator, uint32_t channel)
    : RateDependentEffect(generator, kWords, message_, MSG_EQUALISER, kLargest, kUnknownRateHz) {
  message_[0] = dsp_header(MSG_EQUALISER, kWords);
  Equaliser::set_identifier_class(control_id(channel, BLOCK_EQUALISER, 0));
  compute();
}

void Equaliser::set_identifier_class(ControlId id) {
  DspItem::set_identifier_class(id);
  message_[1] = ((control_channel(id) - 1) & 0xFF) << 8 | (message_[1] & 0xFF);
}

bool Equaliser::design(uint32_t first, Shape shape, double frequency, double gain) {
  // A filter cannot sit above half the sample rate, so at 22050 Hz a middle frequency of 15000 is
  // designed at 11025.
  const double f = std::min(std::max(frequency, 5.0), rate_hz_ / 2);
  // Dividing by 40 rather than 20 makes a the square root of the linear gain, since the formulas
  // below apply it twice. At 0 dB a is 1, the b and a coefficients become equal, and the band
  // passes the signal unchanged.
  const double a = std::pow(10.0, gain / 40.0);
  const double w = 2 * std::numbers::pi * f / rate_hz_;
  const double s = std::sin(w), c = std::cos(w);
  const double alpha = s * std::sinh(1.0 / (2 * kQ));
  const double beta = std::sqrt(2 * a) * s;
  double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
  switch (shape) {
    case Shape::Peaking:
      b0 = 1 + alpha * a, b1 = -2 * c, b2 = 1 - alpha * a;
      a0 = 1 + alpha / a, a1 = -2 * c, a2 = 1 - alpha / a;
      break;
    case Shape::LowShelf:
      b0 = a * ((a + 1) - (a - 1) * c + beta), b1 = 2 * a * ((a - 1) - (a + 1) * c), b2 = a * ((a + 1) - (a - 1) * c - beta);
      a0 = (a + 1) + (a - 1) * c + beta, a1 = -2 * ((a - 1) + (a + 1) * c), a2 = (a + 1) + (a - 1) * c - beta;
      break;
    case Shape::HighShelf:
      b0 = a * ((a + 1) + (a - 1) * c + beta), b1 = -2 * a * ((a - 1) + (a + 1) * c), b2 = a * ((a + 1) + (a - 1) * c - beta);
      a0 = (a + 1) - (a - 1) * c + beta, a1 = 2 * ((a - 1) - (a + 1) * c), a2 = (a + 1) - (a - 1) * c - beta;
      break;
  }
  const double coefficients[] = {a1, a2, b0, b1, b2};
  bool changed = false;
  // Dividing by a0 normalises the filter. The further half is for a1, which comes close to -2 at
  // low frequencies and would not fit a 1.23 word. The |= still calls put for every coefficient
  // after the first change.
  for (uint32_t k = 0; k < 5; ++k) changed |= put(first + k, dsp_fixed(coefficients[k] / (2 * a0)));
  return changed;
}

bool Equaliser::compute() {
  // The mask keeps the channel byte that set_identifier_class wrote and replaces only the bypass
  // byte.
  bool changed = put(1, (message_[1] & 0xFF00) | kept_[EQ_BYPASS]);
  // Words run treble, middle, bass, while the parameter numbers run treble, bass, middle.
  changed |= design(2, Shape::HighShelf, kTrebleHz, gain_db(kept_[EQ_TREBLE]));
  changed |= design(7, Shape::Peaking, middle_frequency(kept_[EQ_MIDDLE_FREQUENCY]), gain_db(kept_[EQ_MIDDLE]));
  changed |= design(12, Shape::LowShelf, kBassHz, gain_db(kept_[EQ_BASS]));
  return changed;
}

}  // namespace quenalto
