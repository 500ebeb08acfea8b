/*
 * Checks and keeps five parameters for a derived effect and calls its compute() whenever a
 * parameter is accepted or a nonzero sample rate arrives.
 */
#include "rate_dependent_effect.h"

namespace quenalto {
using namespace quen;

uint32_t RateDependentEffect::get(ControlId id, uint32_t& value) {
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  const uint32_t p = control_parameter(id);
  if (p < 1 || p > 5) return PMS_BAD_PARAMETER_ERROR;
  value = kept_[p];
  return PMS_UNCHANGED;
}

uint32_t RateDependentEffect::set(ControlId id, uint32_t value) {
  if (id == GET_MEASURED_RATE) {
    if (value != 0) {
      rate_hz_ = value * 0.1;
      // This path does not end in outcome(), so a changed message has to be marked here. A value
      // of 480000 becomes 48000 Hz.
      if (compute()) mark_dirty();
    }
    return PMS_UNKNOWN_CONTROL_ERROR;  // the other items take it as well
  }
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  const uint32_t p = control_parameter(id);
  if (p < 1 || p > 5) return PMS_BAD_PARAMETER_ERROR;
  if (value > largest_[p]) return PMS_BAD_VALUE_ERROR;
  const bool kept_changed = kept_[p] != value;
  kept_[p] = value;
  return outcome(kept_changed, compute());
}

}  // namespace quenalto
