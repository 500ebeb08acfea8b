/*
 * Runs a callback each millisecond from a Windows multimedia timer. Starting it settles a timer
 * resolution first, then stores the callback in the object and hands the timer its address, so the
 * object must stay in place while the timer runs.
 */
#include "tick_source.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>

namespace quenalto {

namespace {

constexpr uint32_t kNoTimer = 34;
constexpr uint32_t kNoResolution = 36;

void CALLBACK on_tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  (*reinterpret_cast<std::function<void()>*>(user))();
}

}  // namespace

uint32_t MultimediaTickSource::start(std::function<void()> tick) {
  // Already running: the first callback stays and the new one is dropped.
  if (timer_ != 0) return 0;
  TIMECAPS caps{};
  if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return kNoTimer;
  UINT resolution = 1;
  if (timeBeginPeriod(resolution) != TIMERR_NOERROR) {
    // The device's minimum, held between 1 and its maximum: a minimum of 5 gives 5, and a minimum
    // of 0 gives 1.
    resolution = std::min(std::max<UINT>(caps.wPeriodMin, 1), caps.wPeriodMax);
    if (timeBeginPeriod(resolution) != TIMERR_NOERROR) return kNoResolution;
  }
  tick_ = std::move(tick);
  timer_ = timeSetEvent(1, resolution, on_tick, reinterpret_cast<DWORD_PTR>(&tick_), TIME_PERIODIC);
  return timer_ != 0 ? 0 : kNoTimer;
}

void MultimediaTickSource::stop() {
  if (timer_ == 0) return;
  timeKillEvent(timer_);
  timer_ = 0;
}

}  // namespace quenalto
