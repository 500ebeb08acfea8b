#include "tick_thread.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>

#include "driver_device.h"

namespace quenalto {

namespace {

constexpr SIZE_T kStackBytes = 128000;

}  // namespace

bool TickThread::start(DriverDevice& device) {
  if (thread_) return true;
  device_ = &device;
  // Named with the performance counter only so that the names are unique.
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  char name[64];
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  std::snprintf(name, sizeof name, "Quenalto_TimerEvent%lld", static_cast<long long>(counter.QuadPart));
  timer_event_.reset(CreateEventA(&inherit, TRUE, FALSE, name));
  std::snprintf(name, sizeof name, "QuenlinkKillEvent%lld", static_cast<long long>(counter.QuadPart));
  kill_event_.reset(CreateEventA(&inherit, TRUE, FALSE, name));
  DWORD id = 0;
  thread_.reset(CreateThread(nullptr, kStackBytes, thread_main, this, 0, &id));
  return static_cast<bool>(thread_);
}

void TickThread::stop() {
  if (thread_) {
    if (kill_event_) SetEvent(kill_event_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
  }
  timer_event_.reset();
  kill_event_.reset();
}

DWORD WINAPI TickThread::thread_main(LPVOID self) { return static_cast<TickThread*>(self)->run(); }

// On the timer's thread: wakes this one only when the driver has periods to process.
void CALLBACK TickThread::on_timer(UINT, UINT, DWORD_PTR self, DWORD_PTR, DWORD_PTR) {
  TickThread& t = *reinterpret_cast<TickThread*>(self);
  if (t.device_->gsif_tick_due()) SetEvent(t.timer_event_.get());
}

DWORD TickThread::run() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  if (!timer_event_) return kNoTimerEvent;
  if (!kill_event_) return kNoKillEvent;
  // The driver's status words on the ring's page say when a tick has nothing
  // to do; mapped before the timer looks at them.
  device_->map_ring();
  UINT timer = 0;
  TIMECAPS caps{};
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
    const UINT resolution = std::min(std::max<UINT>(caps.wPeriodMin, 1), caps.wPeriodMax);
    timeBeginPeriod(resolution);
    timer = timeSetEvent(1, resolution, on_timer, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
  }
  HANDLE both[2] = {timer_event_.get(), kill_event_.get()};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) break;
    ResetEvent(timer_event_.get());
    device_->gsif_tick();
    ticks_.fetch_add(1, std::memory_order_relaxed);
  }
  // No callback runs once this returns.
  if (timer != 0) timeKillEvent(timer);
  return kDone;
}

}  // namespace quenalto
