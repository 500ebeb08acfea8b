// The card's reverb (Vireo cards) and the channels' sends into it.
//
// Reverb: two messages. 0xCB (11 words) holds the parameters:
//   word 1     decay gain fixed(g), g = 10^(-3 x 14000 x scale / (4 x T60 x Fs))
//   words 2-3  wet levels fixed(level x 0.009), fixed(level x 0.008)
//   words 4-7  damping, with D = 10 x 10^(damping / 100): fixed(g x D / 100),
//              fixed(1 - D / 100), fixed(D x 0.009), fixed(1 - D x 0.009)
//   word 8     modulation depth trunc(Fs x 0.0002), a plain integer
//   word 9     oscillator fixed(2 sin(pi / Fs))
//   word 10    bypass
// 0xCA (53 words) is the table of delay taps, trunc((700 + n) x scale) for
// the design's tap numbers n, and their gains; it is posted again only when
// Fs or the room size change it (or the whole chain is refreshed).
// scale = Fs / 48000 x the room's scale (0.6, 1.2, 2.15).
//
// Identifiers 0x0701-0x0706: 1 decay 0-53 (index into the T60 table), 2
// level 0-100, 3 damping 0-100, 5 bypass 0 or 1, 6 room size 0-2; there is
// no parameter 4. The measured rate 0x5401 (1-500000, 0.1 Hz) sets Fs and
// goes on along the chain (13). Constructed with T60 2.0 s, level 100,
// damping 50, room 0, Fs 1000 Hz.
#pragma once

#include <cstdint>

#include "dsp_item.h"

namespace quenalto {

class Reverb : public DspItem {
 public:
  static constexpr uint32_t kWords = 11;
  static constexpr uint32_t kTapWords = 53;

  explicit Reverb(MessageGenerator* generator);

  uint32_t notify(uint32_t code) override;
  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;
  void flush() override;

  static double decay_seconds(uint32_t index);
  const uint32_t* tap_words() const { return taps_; }
  bool taps_pending() const { return taps_pending_; }

 private:
  double scale() const;
  bool compute_message();
  bool compute_taps();

  uint32_t message_[kWords] = {};
  uint32_t taps_[kTapWords] = {};
  bool taps_pending_ = true;
  uint32_t kept_[7] = {};  // parameters 1-6
  double rate_hz_ = 1000.0;
};

// A channel's send into the reverb (message 0xCE, 3 words): word 1 the
// channel less one, word 2 fixed(v / 100). Identifier 0xNN4101, v = 0-100;
// constructed at 50.
class ReverbSend : public DspItem {
 public:
  static constexpr uint32_t kWords = 3;

  ReverbSend(MessageGenerator* generator, uint32_t channel);

  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;
  void set_identifier_class(quen::ControlId id) override;

 private:
  uint32_t message_[kWords] = {};
  uint32_t send_ = 50;
};

}  // namespace quenalto
