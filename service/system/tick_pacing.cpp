#include "tick_pacing.h"

namespace quenalto {

TickPacing::Decision TickPacing::fire(uint64_t now_us) {
  const uint64_t half = period_us_ / 2;
  // The first firing, or a clock that went back further than the grid allows: the grid starts here.
  if (!started_ || now_us + half < origin_us_) {
    started_ = true;
    origin_us_ = now_us;
    last_period_ = 0;
    return {true, 0};
  }
  const uint64_t period = (now_us + half - origin_us_) / period_us_;
  if (period <= last_period_) return {false, 0};  // the timer catching up on a period already served
  const uint64_t missed = period - last_period_ - 1;
  last_period_ = period;
  missed_total_ += missed;
  return {true, missed};
}

}  // namespace quenalto
