// A timer whose DPC runs once a period of the cards (1 ms), on either side
// of the cards' period: right after it (to read what the cards did) or
// right before it (to hand them something in time for it).
#pragma once

#include <ntddk.h>

namespace quenphys {

class PeriodTimer {
 public:
  enum class Side { AfterCards, BeforeCards };

  void start(PKDEFERRED_ROUTINE routine, Side side) {
    KeInitializeDpc(&dpc_, routine, nullptr);
    KeInitializeTimer(&timer_);
    LARGE_INTEGER due;
    due.QuadPart = -10'000LL * kPeriodMs;
    if (side == Side::BeforeCards)
      KeSetTimerBeforeCards(&timer_, due, kPeriodMs, &dpc_);
    else
      KeSetTimerEx(&timer_, due, kPeriodMs, &dpc_);
    armed_ = true;
  }
  // Once this returns, the DPC no longer runs.
  void stop() {
    if (!armed_) return;
    KeCancelTimer(&timer_);
    KeFlushQueuedDpcs();
    armed_ = false;
  }

 private:
  static constexpr LONG kPeriodMs = 1;
  KTIMER timer_;
  KDPC dpc_;
  bool armed_ = false;
};

}  // namespace quenphys
