// The routing block (message 0xC5, 14 words): 13 data words, each holding
// two 8-bit source codes (0-9 inputs, 12-21 playback channels, 24-29
// internal sources), the high byte for the odd destination of the pair.
//
//   words 1-5    physical outputs 1/2 .. 9/10 (word 5 also the monitor
//                buses' destinations 0x81/0x82)
//   words 1-3    also the three auxiliary outputs (0x0801-0x0803), which
//                write a whole pair at once
//   word 11      record destinations 9 and 10
//
// Identifiers: 0x0801-0x0803 auxiliary source 0-7, 0x60dd source of
// destination dd, 0xFFC5nn word nn.
#pragma once

#include <cstdint>

#include "dsp_item.h"

namespace quenalto {

class Routing : public DspItem {
 public:
  static constexpr uint32_t kWords = 14;

  explicit Routing(MessageGenerator* generator);

  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;

 private:
  struct Place {
    uint32_t word;
    bool high;
  };
  static bool destination_place(uint32_t destination, Place& place);

  uint32_t message_[kWords] = {};
};

}  // namespace quenalto
