/*
 * Turns the reverb's kept settings and the measured sample rate into two DSP messages, and serves
 * the per-channel send level. The main message follows the base class's dirty handling, while the
 * tap table has a pending flag of its own and goes out after the main message in flush. A new rate
 * or room size recomputes both, because the two share one scale factor; other settings touch the
 * main message alone.
 */
#include "reverb.h"

#include <cmath>
#include <numbers>

#include "message_generator.h"
#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

namespace {

// Indexed by parameter. The 53 is the last index of kDecay and the 2 the last of kRoomScale; entry
// 4 is a gap that get and set refuse.
constexpr uint32_t kLargest[] = {0, 53, 100, 100, 0, 1, 2};
constexpr double kRoomScale[] = {0.6, 1.2, 2.15};
constexpr uint32_t kDefaultDecay = 40;  // 2.0 s
constexpr uint32_t kLargestRate = 500000;

// T60 in seconds: 0.10-0.20 by 0.01, 0.22-0.50 by 0.02, 0.55-1.0 by 0.05,
// 1.2-2.0 by 0.2, 3-10 by 1, 12-20 by 2.
constexpr double kDecay[] = {
    0.10, 0.11, 0.12, 0.13, 0.14, 0.15, 0.16, 0.17, 0.18, 0.19, 0.20,                          //
    0.22, 0.24, 0.26, 0.28, 0.30, 0.32, 0.34, 0.36, 0.38, 0.40, 0.42, 0.44, 0.46, 0.48, 0.50,  //
    0.55, 0.60, 0.65, 0.70, 0.75, 0.80, 0.85, 0.90, 0.95, 1.0,                                 //
    1.2,  1.4,  1.6,  1.8,  2.0,                                                               //
    3,    4,    5,    6,    7,    8,    9,    10,                                              //
    12,   14,   16,   18,   20};
static_assert(std::size(kDecay) == 54);

// The design's tap numbers and gains.
constexpr uint32_t kPairTaps[14] = {7992, 1207, 2225, 8971, 9632, 3350, 3910, 10553, 11590, 4555, 5575, 12128, 13288, 6565};
constexpr double kPairGains[14] = {0.6, 0.6, -0.42, -0.42, 0.39, 0.39, 0.39, 0.39, -0.39, -0.39, -0.39, -0.39, 0.39, 0.39};
constexpr uint32_t kDelayTaps[9] = {14011, 620, 7223, 3354, 9960, 4836, 4876, 11678, 11729};
constexpr uint32_t kDiffuserTaps[13] = {171, 174, 422, 426, 490, 623, 1098, 3364, 4914, 7226, 7727, 9970, 11740};

}  // namespace

double Reverb::decay_seconds(uint32_t index) { return kDecay[index < std::size(kDecay) ? index : kDefaultDecay]; }

Reverb::Reverb(MessageGenerator* generator) : DspItem(generator, kWords, message_, 0x000700, MSG_REVERB) {
  message_[0] = dsp_header(MSG_REVERB, kWords);
  taps_[0] = dsp_header(MSG_REVERB_TAPS, kTapWords);
  kept_[REVERB_DECAY] = kDefaultDecay;
  kept_[REVERB_LEVEL] = 100;
  kept_[REVERB_DAMPING] = 50;
  compute_message();
  compute_taps();
}

// Stretches the design's delays with the rate and the room: 96000 Hz with room 0 gives 2 x 0.6 =
// 1.2. The room index is not checked here, so set must keep it within 0-2.
double Reverb::scale() const { return rate_hz_ / 48000.0 * kRoomScale[kept_[REVERB_ROOM]]; }

bool Reverb::compute_message() {
  const double fs = rate_hz_;
  const double t60 = decay_seconds(kept_[REVERB_DECAY]);
  const double level = kept_[REVERB_LEVEL];
  // Gain for a 60 dB fall over t60, for a delay of a quarter of 14000 scaled samples. The rate
  // cancels out through scale(): room 0 and 2.0 s give 10^-0.0656, about 0.86, at any rate.
  const double g = std::pow(10.0, -3.0 * 14000.0 * scale() / (4.0 * t60 * fs));
  // Runs from 10 at damping 0 to 100 at damping 100, so 1 - d x 0.01 falls from 0.9 to 0.
  const double d = 10.0 * std::pow(10.0, kept_[REVERB_DAMPING] / 100.0);
  const uint32_t words[kWords] = {message_[0],
                                  dsp_fixed(g),
                                  dsp_fixed(level * 0.009),
                                  dsp_fixed(level * 0.008),
                                  dsp_fixed(g * d * 0.01),
                                  dsp_fixed(1.0 - d * 0.01),
                                  dsp_fixed(d * 0.009),
                                  dsp_fixed(1.0 - d * 0.009),
                                  static_cast<uint32_t>(fs * 0.0002) & DSP_WORD_MASK,
                                  dsp_fixed(2.0 * std::sin(std::numbers::pi / fs)),
                                  kept_[REVERB_BYPASS]};
  bool changed = false;
  for (uint32_t i = 1; i < kWords; ++i) changed |= put(i, words[i]);
  return changed;
}

bool Reverb::compute_taps() {
  const double s = scale();
  // Fractions are cut off: at 48000 Hz and room 0, tap 7992 becomes 8692 x 0.6 = 5215.
  auto tap = [s](uint32_t n) { return static_cast<uint32_t>((700 + n) * s) & DSP_WORD_MASK; };
  uint32_t words[kTapWords] = {taps_[0]};
  for (uint32_t k = 0; k < 14; ++k) {
    words[1 + 2 * k] = tap(kPairTaps[k]);
    words[2 + 2 * k] = dsp_fixed(kPairGains[k]);
  }
  for (uint32_t k = 0; k < 9; ++k) words[29 + k] = tap(kDelayTaps[k]);
  words[38] = static_cast<uint32_t>(700 * s + 1) & DSP_WORD_MASK;
  for (uint32_t k = 0; k < 13; ++k) words[39 + k] = tap(kDiffuserTaps[k]);
  bool changed = false;
  for (uint32_t i = 1; i < kTapWords; ++i) {
    changed |= taps_[i] != words[i];
    taps_[i] = words[i];
  }
  // Accumulates, so that a recompute with equal words does not drop a table still waiting to go
  // out.
  taps_pending_ |= changed;
  return changed;
}

uint32_t Reverb::notify(uint32_t code) {
  // The base class knows nothing of the tap table, so a repost of the item has to flag it here.
  if (code == NOTIFY_MARK_DIRTY) taps_pending_ = true;
  return DspItem::notify(code);
}

void Reverb::flush() {
  DspItem::flush();
  // A refused enqueue leaves the flag set, and a later flush tries again.
  if (enabled() && taps_pending_ && generator_ != nullptr && generator_->enqueue(taps_, kTapWords))
    taps_pending_ = false;
}

uint32_t Reverb::get(ControlId id, uint32_t& value) {
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  const uint32_t p = control_parameter(id);
  if (p < REVERB_DECAY || p > REVERB_ROOM || p == 4) return PMS_BAD_PARAMETER_ERROR;
  value = kept_[p];
  return PMS_UNCHANGED;
}

uint32_t Reverb::set(ControlId id, uint32_t value) {
  if (id == GET_MEASURED_RATE) {
    if (value >= 1 && value <= kLargestRate) {
      rate_hz_ = value * 0.1;
      // Runs first, so the table is already pending when the item is marked dirty.
      compute_taps();
      if (compute_message()) mark_dirty();
    }
    return PMS_UNKNOWN_CONTROL_ERROR;  // the other items take it as well
  }
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  const uint32_t p = control_parameter(id);
  if (p < REVERB_DECAY || p > REVERB_ROOM || p == 4) return PMS_BAD_PARAMETER_ERROR;
  if (value > kLargest[p]) return PMS_BAD_VALUE_ERROR;
  const bool kept_changed = kept_[p] != value;
  // Must precede the computations, which read kept_ and not the argument.
  kept_[p] = value;
  const bool words_changed = compute_message();
  if (p == REVERB_ROOM) compute_taps();
  // An equal value also posts a tap table a refused post left behind.
  if (!kept_changed && !words_changed && taps_pending_) flush();
  return outcome(kept_changed, words_changed);
}

ReverbSend::ReverbSend(MessageGenerator* generator, uint32_t channel)
    : DspItem(generator, kWords, message_, 0, MSG_REVERB_SEND) {
  message_[0] = dsp_header(MSG_REVERB_SEND, kWords);
  // Sends the constructed level as a fraction; 100 is a gain of 1.0.
  message_[2] = dsp_fixed(send_ * 0.01);
  ReverbSend::set_identifier_class(control_id(channel, BLOCK_REVERB_SEND, 1));
}

void ReverbSend::set_identifier_class(ControlId id) {
  identifier_class_ = id;
  message_[1] = (control_channel(id) - 1) & 0xFF;
}

uint32_t ReverbSend::get(ControlId id, uint32_t& value) { return get_single(id, send_, value); }

uint32_t ReverbSend::set(ControlId id, uint32_t value) {
  return set_single(id, value, 100, send_, [&] { return put(2, dsp_fixed(value * 0.01)); });
}


}  // namespace quenalto
