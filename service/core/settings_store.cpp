#include "settings_store.h"

#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

namespace {

// The kept options, in slot order.
struct OptionRange {
  ControlId first, last;
};
constexpr OptionRange kOptions[] = {
    {SET_PANEL_CARD, SET_PANEL_CARD},
    {SET_DSP_BUFFER_SIZE, MTC_FRAME_RATE},  // 0x2A01-0x2A0D
    {PANEL_OPTION_FIRST, PANEL_OPTION_LAST},
    {PANEL_OPTION_2B01, PANEL_OPTION_2B02},
    {SHOW_RATE_ERRORS, SHOW_RATE_ERRORS},
    {GET_DSP_VERSION, NOVA_STATUS_FLAG},  // 0x5701-0x5703
};

constexpr int option_count() {
  int n = 0;
  for (const auto& range : kOptions) n += static_cast<int>(range.last - range.first + 1);
  return n;
}

bool is_card_status(ControlId id) { return (id & 0xFF00FFFFu) == CARD_STATUS; }

// A signal state as the MIB reports it: 4 when bit 23 is set, else bits 16-17.
uint32_t signal_state(uint32_t value) { return (value & (1u << 23)) != 0 ? 4 : (value >> 16) & 3; }

}  // namespace

SettingsStore::SettingsStore(MessageGenerator* generator) : ControlItem(generator, 0, nullptr, 0, 0) {
  static_assert(option_count() == kOptionCount);
}

int SettingsStore::option_slot(ControlId id) {
  int slot = 0;
  for (const auto& range : kOptions) {
    if (id >= range.first && id <= range.last) return slot + static_cast<int>(id - range.first);
    slot += static_cast<int>(range.last - range.first + 1);
  }
  return -1;
}

uint32_t* SettingsStore::signal_slot_for_write(uint32_t channel) {
  if (channel >= 1 && channel <= kInputSlots) return &input_states_[channel - 1];
  if (channel >= CHANNEL_FIRST_OUTPUT && channel < CHANNEL_FIRST_OUTPUT + kOutputSlots)
    return &output_states_[channel - CHANNEL_FIRST_OUTPUT];
  return nullptr;
}

// A read of an input c gives the state kept for (c + 1) / 2, of an output c
// the one kept for 0x40 + (c - 0x3F) / 2: the MIB reports one state per pair.
uint32_t* SettingsStore::signal_slot_for_read(uint32_t channel) {
  if (channel >= 1 && channel <= kInputSlots) return signal_slot_for_write((channel + 1) / 2);
  if (channel >= CHANNEL_FIRST_OUTPUT && channel <= CHANNEL_LAST_OUTPUT)
    return signal_slot_for_write(0x40 + (channel - 0x3F) / 2);
  return nullptr;
}

uint32_t SettingsStore::get(ControlId id, uint32_t& value) {
  if (id == REFUSED_CONTROL) return PMS_BAD_PARAMETER_ERROR;
  if (is_card_status(id)) {
    const uint32_t channel = control_channel(id);
    if (channel == 0) {
      value = card_status_;
      return PMS_UNCHANGED;
    }
    const uint32_t* slot = signal_slot_for_read(channel);
    if (slot == nullptr) return PMS_BAD_PARAMETER_ERROR;
    value = *slot;
    return PMS_UNCHANGED;
  }
  const int slot = option_slot(id);
  if (slot >= 0) {
    value = options_[slot];
    return PMS_UNCHANGED;
  }
  return control_class(id) == 0 ? PMS_NO_MEMORY_ERROR : PMS_UNKNOWN_CONTROL_ERROR;
}

uint32_t SettingsStore::set(ControlId id, uint32_t value) {
  if (id == REFUSED_CONTROL) return PMS_BAD_PARAMETER_ERROR;
  if (is_card_status(id)) {
    // Set by the service from every status period: kept, never reported as a change.
    const uint32_t channel = control_channel(id);
    if (channel == 0) {
      card_status_ = value;
      return PMS_UNCHANGED;
    }
    uint32_t* slot = signal_slot_for_write(channel);
    if (slot == nullptr) return PMS_BAD_PARAMETER_ERROR;
    *slot = signal_state(value);
    return PMS_UNCHANGED;
  }
  const int slot = option_slot(id);
  if (slot < 0) return control_class(id) == 0 ? PMS_NO_MEMORY_ERROR : PMS_UNKNOWN_CONTROL_ERROR;
  if (id == SET_DSP_BUFFER_SIZE && (value < 128 || value > DSP_BUFFER_SIZE_MAX)) return PMS_BAD_VALUE_ERROR;
  if (id == DIRECTSOUND_BUFFER && (value < 64 || value > 6400)) return PMS_BAD_VALUE_ERROR;
  if (options_[slot] == value) return PMS_UNCHANGED;
  options_[slot] = value;
  return PMS_CHANGED;
}

}  // namespace quenalto
