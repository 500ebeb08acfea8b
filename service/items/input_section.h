// An input's preamp section (message 0xCC, 4 words).
//
//   word 1   the channel less one (bits 0-7)
//   word 2   bits 0-7 the gain byte (178 + gain code 0-46, or 128 + code
//            0-36 of the other gain law), bits 8-9 the reference level 0-2,
//            bit 16 "gain changed" and bit 17 "level changed", cleared once
//            the message has been posted
//   word 3   trim: 10^((t - 24) / 40) x 2^21 for t = 0-48 (24 = 0 dB), with
//            bit 18 set
//
// Identifiers 0xNN0101-0xNN0107: 1 reference level, 2 gain code, 3 signal
// indicator (kept only), 4 trim, 5 kept only (0 or 1), 6 gain code of the
// other law, 7 guitar flag of inputs 7 and 8 (kept only).
//
// Constructed with reference level 0, gain code 0 and trim 24 (0 dB).
#pragma once

#include <cstdint>

#include "dsp_item.h"

namespace quenalto {

class InputSection : public DspItem {
 public:
  static constexpr uint32_t kWords = 4;

  InputSection(MessageGenerator* generator, uint32_t channel);

  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;
  void flush() override;
  void set_identifier_class(quen::ControlId id) override;

  static uint32_t trim_word(uint32_t trim);

 private:
  uint32_t message_[kWords] = {};
  uint32_t kept_[8] = {};  // the value last set of parameters 1-7
};

}  // namespace quenalto
