// The periodic 1 ms timer that drives the service tick.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "tick_pacing.h"

namespace quenalto {

class TickSource {
 public:
  virtual ~TickSource() = default;
  // Starts calling `tick` every millisecond: 0, 34 (no timer) or 36 (no
  // timer resolution).
  virtual uint32_t start(std::function<void()> tick) = 0;
  // Stops it; no tick runs once this returns.
  virtual void stop() = 0;
};

// A multimedia timer: resolution 1 ms when the timer device takes it, else
// its minimum period (at least 1, at most its maximum). A tick that comes
// late runs once and the periods it missed are skipped, counted and
// reported (at most one line a second), instead of being run back to back.
class MultimediaTickSource final : public TickSource {
 public:
  using Report = std::function<void(const std::string& text)>;

  explicit MultimediaTickSource(Report report = {}) : report_(std::move(report)) {}
  ~MultimediaTickSource() override { stop(); }
  uint32_t start(std::function<void()> tick) override;
  void stop() override;

  // Periods skipped because the tick came late, since the start.
  uint64_t periods_skipped() const { return skipped_.load(std::memory_order_relaxed); }

  // The timer's callback, at every firing (on the timer thread).
  void fire_from_timer();

 private:
  static constexpr uint64_t kPeriodUs = 1000;
  static constexpr uint64_t kReportEveryUs = 1000000;

  std::function<void()> tick_;
  Report report_;
  TickPacing pacing_{kPeriodUs};
  std::atomic<uint64_t> skipped_{0};
  uint64_t reported_skips_ = 0;
  uint64_t last_report_us_ = 0;
  bool reported_ = false;
  uint32_t timer_ = 0;
};

}  // namespace quenalto
