// Which firings of a periodic timer the service tick runs. The timer keeps
// absolute deadlines and fires back to back to catch up when it fell behind
// (a tick that overran, a loaded machine, a machine clock running faster):
// the tick runs at most once in each period of its own grid and skips the
// periods that went by, so a late tick never turns into a burst of ticks.
#pragma once

#include <cstdint>

namespace quenalto {

class TickPacing {
 public:
  struct Decision {
    bool run = false;      // run the tick for this firing
    uint64_t missed = 0;   // whole periods that went by without a tick
  };

  explicit TickPacing(uint64_t period_us) : period_us_(period_us == 0 ? 1 : period_us) {}

  // A firing at `now_us` (a steady clock). The grid's periods are centred on
  // the first firing's multiples of the period, so a firing up to half a
  // period early or late still counts for its own period.
  Decision fire(uint64_t now_us);

  uint64_t missed_total() const { return missed_total_; }

 private:
  uint64_t period_us_;
  bool started_ = false;
  uint64_t origin_us_ = 0;
  uint64_t last_period_ = 0;
  uint64_t missed_total_ = 0;
};

}  // namespace quenalto
