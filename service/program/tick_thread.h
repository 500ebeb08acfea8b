// The tick thread: at time-critical priority, every millisecond of a
// multimedia timer, it hands the kernel driver the tick that drives the
// driver's own period work. It touches no service state. While the driver's
// status words say the tick has no periods to process, the timer does not
// wake the thread at all.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "unique_handle.h"

namespace quenalto {

class DriverDevice;

class TickThread {
 public:
  // Exit codes of the thread.
  static constexpr DWORD kDone = 0;
  static constexpr DWORD kNoTimerEvent = 2;
  static constexpr DWORD kNoKillEvent = 3;

  ~TickThread() { stop(); }

  // Starts the thread on its own handle of the device; false when the
  // thread cannot be made.
  bool start(DriverDevice& device);
  // Ends the thread and waits for it.
  void stop();
  uint64_t ticks() const { return ticks_.load(std::memory_order_relaxed); }

 private:
  static DWORD WINAPI thread_main(LPVOID self);
  static void CALLBACK on_timer(UINT, UINT, DWORD_PTR self, DWORD_PTR, DWORD_PTR);
  DWORD run();

  DriverDevice* device_ = nullptr;
  k32::UniqueHandle thread_;
  k32::UniqueHandle timer_event_;
  k32::UniqueHandle kill_event_;
  std::atomic<uint64_t> ticks_{0};
};

}  // namespace quenalto
