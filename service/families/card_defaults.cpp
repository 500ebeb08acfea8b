/*
 * Looks up a control's starting value in the family defaults, falling back to a temporary
 * MonitorMix for identifiers whose bits 8-15 are 0xC4.
 */
#include "card_defaults.h"

#include "family_defaults.h"
#include "monitor_mix.h"
#include "quen/result_codes.h"

namespace quenalto {

std::optional<uint32_t> starting_value(uint32_t type, uint32_t id) {
  std::optional<uint32_t> value;
  // The last matching entry wins.
  for (const ControlSetting& setting : family_defaults(type))
    if (setting.id == id) value = setting.value;
  if (value || (id & 0xFF00) != 0xC400) return value;
  MonitorMix monitor_mix(nullptr);
  uint32_t mixed = 0;
  if (quen::is_control_success(monitor_mix.get(id, mixed))) return mixed;
  return std::nullopt;
}

}  // namespace quenalto
