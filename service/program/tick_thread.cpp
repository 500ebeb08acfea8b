#include "tick_thread.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>

#include "driver_device.h"

namespace quenalto {

namespace {

constexpr SIZE_T kStackBytes = 128000;

void CALLBACK on_timer(UINT, UINT, DWORD_PTR event, DWORD_PTR, DWORD_PTR) {
  SetEvent(reinterpret_cast<HANDLE>(event));
}

}  // namespace

bool TickThread::start(DriverDevice& device) {
  if (thread_ != nullptr) return true;
  device_ = &device;
  // Named with the performance counter only so that the names are unique.
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  char name[64];
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  std::snprintf(name, sizeof name, "Quenalto_TimerEvent%lld", static_cast<long long>(counter.QuadPart));
  timer_event_ = CreateEventA(&inherit, TRUE, FALSE, name);
  std::snprintf(name, sizeof name, "QuenlinkKillEvent%lld", static_cast<long long>(counter.QuadPart));
  kill_event_ = CreateEventA(&inherit, TRUE, FALSE, name);
  DWORD id = 0;
  thread_ = CreateThread(nullptr, kStackBytes, thread_main, this, 0, &id);
  return thread_ != nullptr;
}

void TickThread::stop() {
  if (thread_ != nullptr) {
    if (kill_event_) SetEvent(kill_event_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (timer_event_) CloseHandle(timer_event_);
  if (kill_event_) CloseHandle(kill_event_);
  timer_event_ = kill_event_ = nullptr;
}

DWORD WINAPI TickThread::thread_main(LPVOID self) { return static_cast<TickThread*>(self)->run(); }

DWORD TickThread::run() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  if (timer_event_ == nullptr) return kNoTimerEvent;
  if (kill_event_ == nullptr) return kNoKillEvent;
  UINT timer = 0;
  TIMECAPS caps{};
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
    const UINT resolution = std::min(std::max<UINT>(caps.wPeriodMin, 1), caps.wPeriodMax);
    timeBeginPeriod(resolution);
    timer = timeSetEvent(1, resolution, on_timer, reinterpret_cast<DWORD_PTR>(timer_event_), TIME_PERIODIC);
  }
  // The driver's status words on the ring's page say when a tick has nothing to do.
  device_->map_ring();
  HANDLE both[2] = {timer_event_, kill_event_};
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) break;
    ResetEvent(timer_event_);
    device_->gsif_tick();
    ticks_.fetch_add(1, std::memory_order_relaxed);
  }
  if (timer != 0) timeKillEvent(timer);
  return kDone;
}

}  // namespace quenalto
