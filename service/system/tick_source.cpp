/*
 * Runs the service tick from a 1 ms multimedia timer. Each firing enters fire_from_timer() on the
 * timer's thread, where TickPacing decides whether the tick runs and how many periods were missed.
 */
#include "tick_source.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>

namespace quenalto {

namespace {

constexpr uint32_t kNoTimer = 34;
constexpr uint32_t kNoResolution = 36;

uint64_t now_us() {
  LARGE_INTEGER count{}, frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  if (frequency.QuadPart <= 0) return static_cast<uint64_t>(GetTickCount()) * 1000;
  return static_cast<uint64_t>(count.QuadPart) / (static_cast<uint64_t>(frequency.QuadPart) / 1000000);
}

void CALLBACK on_tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  reinterpret_cast<MultimediaTickSource*>(user)->fire_from_timer();
}

}  // namespace

uint32_t MultimediaTickSource::start(std::function<void()> tick) {
  // A second start while the timer runs reports success but keeps the first tick function.
  if (timer_ != 0) return 0;
  TIMECAPS caps{};
  if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return kNoTimer;
  UINT resolution = 1;
  if (timeBeginPeriod(resolution) != TIMERR_NOERROR) {
    resolution = std::min(std::max<UINT>(caps.wPeriodMin, 1), caps.wPeriodMax);
    if (timeBeginPeriod(resolution) != TIMERR_NOERROR) return kNoResolution;
  }
  // The tick and a fresh pacing grid must be in place before timeSetEvent(), as the callback can
  // fire at once on another thread.
  tick_ = std::move(tick);
  pacing_ = TickPacing(kPeriodUs);
  timer_ = timeSetEvent(1, resolution, on_tick, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
  return timer_ != 0 ? 0 : kNoTimer;
}

void MultimediaTickSource::stop() {
  if (timer_ == 0) return;
  timeKillEvent(timer_);
  timer_ = 0;
}

void MultimediaTickSource::fire_from_timer() {
  const uint64_t now = now_us();
  const TickPacing::Decision decision = pacing_.fire(now);
  if (!decision.run) return;
  if (decision.missed != 0) {
    skipped_.store(pacing_.missed_total(), std::memory_order_relaxed);
    // The first late tick is reported immediately, later ones at most once a second. Skips in
    // between add up: after a line at total 3, a next one at total 10 says 7.
    if (report_ && (!reported_ || now - last_report_us_ >= kReportEveryUs)) {
      const uint64_t total = pacing_.missed_total();
      report_("the tick was late: " + std::to_string(total - reported_skips_) + " periods skipped (" +
              std::to_string(total) + " since the start)");
      reported_ = true;
      reported_skips_ = total;
      last_report_us_ = now;
    }
  }
  tick_();
}

}  // namespace quenalto
