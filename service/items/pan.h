// An input's pan (message 0xCF, 4 words): word 1 the channel less one,
// word 2 the left gain fixed(1 - v/127), word 3 the right gain fixed(v/127).
// Identifier 0xNN0501, v = 0 (left) to 127 (right). Constructed at 0.
#pragma once

#include <cstdint>

#include "dsp_item.h"

namespace quenalto {

class Pan : public DspItem {
 public:
  static constexpr uint32_t kWords = 4;

  Pan(MessageGenerator* generator, uint32_t channel);

  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;
  // The class is the identifier itself (parameter 1).
  void set_identifier_class(quen::ControlId id) override;

 private:
  bool compute();

  uint32_t message_[kWords] = {};
  uint32_t pan_ = 0;
};

}  // namespace quenalto
