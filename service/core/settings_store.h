// The card-wide options a card keeps without a DSP message: the panels' and
// the card manager's options, the DSP version and card flags, and the card
// status word and signal states the service sets from the MIB.
//
// It answers only identifiers it knows (and refuses the class-0 identifiers
// 0x00-0xFF it does not know with 11), so every other identifier walks on to
// the items after it in the chain.
#pragma once

#include <cstdint>

#include "control_item.h"

namespace quenalto {

class SettingsStore : public ControlItem {
 public:
  explicit SettingsStore(MessageGenerator* generator);

  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;

 private:
  static constexpr int kOptionCount = 25;
  static constexpr uint32_t kInputSlots = 12;  // channels 1-12
  static constexpr uint32_t kOutputSlots = 6;  // channels 0x41-0x46

  static int option_slot(quen::ControlId id);
  uint32_t* signal_slot_for_write(uint32_t channel);
  uint32_t* signal_slot_for_read(uint32_t channel);

  uint32_t options_[kOptionCount] = {};
  uint32_t card_status_ = 0;
  uint32_t input_states_[kInputSlots] = {};
  uint32_t output_states_[kOutputSlots] = {};
};

}  // namespace quenalto
