// Multimedia timers: what Windows does, and the guarantees the audio drivers
// rely on (periodic callbacks on the machine clock, no callback after a kill).
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "clock.h"

namespace {

// Bounds each wait on a Counter, so a callback that never comes fails the test instead of hanging
// it.
constexpr auto kLongWait = std::chrono::seconds(30);

// Counts callbacks and lets a test wait for a number of them.
struct Counter {
  // Guards calls. The killed flag and calls_after_kill are atomic because Count uses them before
  // it takes the mutex.
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  std::atomic<bool> killed{false};
  std::atomic<int> calls_after_kill{0};
  UINT kill_self_at = 0;  // the callback kills its own timer on this call
  UINT id = 0;

  bool wait_for(int n) {
    // The predicate is tested before sleeping, so callbacks that came earlier count too. True
    // means at least n calls, perhaps more; false means the time ran out.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kLongWait, [&] { return calls >= n; });
  }
  int count() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

// Runs on the timer's side with the Counter's address in user, so the Counter must outlive the
// last callback. The killed check comes first, before this call can set the flag itself, so the
// call that kills its own timer is not counted as late.
void CALLBACK Count(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* c = reinterpret_cast<Counter*>(user);
  if (c->killed) ++c->calls_after_kill;
  std::unique_lock lock(c->mutex);
  int n = ++c->calls;
  bool kill_now = c->kill_self_at && static_cast<UINT>(n) == c->kill_self_at;
  if (kill_now) c->killed = true;  // no later callback of this timer may come
  c->changed.notify_all();
  // Unlocked before the kill, so a waiting test can go on while timeKillEvent runs. From here on
  // only locals are used, not the Counter.
  lock.unlock();
  if (kill_now) EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
}

// Returns once every callback due before now has run: the timer thread
// serves deadlines in order, so a one-shot set now fires after them.
void settle() {
  // The sentinel lives on this stack frame, so the kill below must come before the return. Its
  // result is ignored, since a one-shot that has fired may already be gone.
  Counter sentinel;
  UINT id = timeSetEvent(2, 1, Count, reinterpret_cast<DWORD_PTR>(&sentinel), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(sentinel.wait_for(1));
  timeKillEvent(id);  // returns once the sentinel's callback is over
}

TEST(MultimediaTimers, CapabilitiesAndPeriods) {
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(caps.wPeriodMax, 1000000u);
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps - 1), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  // Begins and ends are paired: the end above used up the single begin, so this one has nothing to
  // undo.
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOCANDO)) << "not begun";
  EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeBeginPeriod(1000001), static_cast<MMRESULT>(TIMERR_NOCANDO));
}

TEST(MultimediaTimers, ZeroAbsurdOrIncompleteRequestsAreRefused) {
  Counter c;
  auto user = reinterpret_cast<DWORD_PTR>(&c);
  struct Case {
    UINT delay;
    LPTIMECALLBACK proc;
    UINT flags;
  };
  // The cases are a zero delay, one above the maximum period, the largest UINT, a null callback, a
  // flag bit that is refused, and both event flags at once. An id of 0 means no timer was set.
  for (Case k : {Case{0, Count, TIME_PERIODIC}, Case{1000001, Count, TIME_PERIODIC}, Case{0xFFFFFFFF, Count, 0},
                 Case{1, nullptr, TIME_PERIODIC}, Case{1, Count, 0x8000},
                 Case{1, Count, TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE}})
    EXPECT_EQ(timeSetEvent(k.delay, 1, k.proc, user, k.flags), 0u) << "delay " << k.delay << " flags " << k.flags;
  EXPECT_EQ(timeKillEvent(0), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
  EXPECT_EQ(timeKillEvent(0x7FFFFFFF), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

TEST(MultimediaTimers, OneMillisecondTimerFiresAboutOnceAMillisecond) {
  Counter c;
  // Read before the timer is set, so the measured span covers all 200 periods and the lower bound
  // holds however late the thread is scheduled.
  uint64_t start = k32::clock::now_us();
  UINT id = timeSetEvent(1, 1, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(c.wait_for(200));
  uint64_t elapsed = k32::clock::now_us() - start;
  EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
  // Deadlines are absolute: 200 callbacks never come before 200 ms; the upper
  // bound is only a sanity check.
  EXPECT_GE(elapsed, 200'000u);
  EXPECT_LT(elapsed, 2'000'000u);
}

TEST(MultimediaTimers, OneShotFiresOnceAndMaySetAnEvent) {
  Counter c;
  ASSERT_NE(timeSetEvent(3, 1, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_ONESHOT), 0u);
  ASSERT_TRUE(c.wait_for(1));
  // An auto-reset event: the first wait consumes the signal, so the second succeeds only if the
  // timer sets it again.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  UINT id = timeSetEvent(1, 1, reinterpret_cast<LPTIMECALLBACK>(event), 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(event, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 30000), WAIT_OBJECT_0) << "set again on the next period";
  EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
  // Gives a wrongly repeated one-shot time to show up before the count is checked. The periodic
  // timer is killed first, so it no longer uses the event when the handle is closed.
  settle();
  EXPECT_EQ(c.count(), 1);
  CloseHandle(event);
}

TEST(MultimediaTimers, NoCallbackRunsAfterTheKillReturns) {
  for (int round = 0; round < 200; ++round) {
    Counter c;
    UINT id = timeSetEvent(1, 1, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // Waits for 1, 2 or 3 callbacks depending on the round, so the kill lands at varying points of
    // the timer's run.
    ASSERT_TRUE(c.wait_for(1 + round % 3));
    ASSERT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
    // Set only once the kill has returned, so a callback that began earlier is not counted. settle
    // then leaves time for a late one while c still exists.
    c.killed = true;
    settle();
    ASSERT_EQ(c.calls_after_kill, 0) << "round " << round;
    ASSERT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_INVALPARAM)) << "killed once only";
  }
}

TEST(MultimediaTimers, ACallbackKillsItsOwnTimer) {
  for (int round = 0; round < 100; ++round) {
    Counter c;
    c.kill_self_at = 3;
    ASSERT_NE(timeSetEvent(1, 1, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC), 0u);
    // The third call wakes this wait before it kills its timer, so settle is needed to let that
    // callback finish and to expose a fourth.
    ASSERT_TRUE(c.wait_for(3));
    settle();
    ASSERT_EQ(c.count(), 3) << "round " << round;
    ASSERT_EQ(c.calls_after_kill, 0);
  }
}

TEST(MultimediaTimers, PeriodsFollowTheMachineClockWithoutDrift) {
  // Switched before the timer is set, so its deadlines come from the manual clock, which the test
  // moves by 10,000 us: ten periods of 1 ms.
  k32::clock::set_manual(true);
  Counter c;
  UINT id = timeSetEvent(1, 1, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  k32::clock::advance_us(10'000);
  ASSERT_TRUE(c.wait_for(10)) << "every period of the 10 ms passed gets its callback";
  EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
  // The count can be exact because the clock stands still after the advance; for the same reason
  // the two time readings below can be compared for equality.
  EXPECT_EQ(c.count(), 10);
  EXPECT_EQ(timeGetTime(), static_cast<DWORD>(k32::clock::now_us() / 1000));
  // Put back so that later tests, which wait for real time to pass, do not run on a stopped clock.
  k32::clock::set_manual(false);
}

}  // namespace
