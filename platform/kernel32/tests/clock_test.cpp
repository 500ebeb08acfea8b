// The machine clock: manual mode, a fast machine, one time for every process,
// and the Win32 time calls on it.
#include "clock.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "eventually.h"
#include "objects_fixture.h"

using objects_test::Child;
using objects_test::TempMachine;

namespace {

// The host's monotonic time, which the machine clock's rate and manual mode do not touch, so tests
// can measure that clock against it and bound their waits.
int64_t real_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// The clock is set running again after each test, so a stopped clock does not carry over into the
// next one.
class ManualClock : public ::testing::Test {
 protected:
  void SetUp() override { k32::clock::set_manual(true); }
  void TearDown() override { k32::clock::set_manual(false); }
};

TEST_F(ManualClock, TimeMovesOnlyWhenAdvanced) {
  uint64_t t0 = k32::clock::now_us();
  EXPECT_EQ(k32::clock::now_us(), t0);
  k32::clock::advance_us(1'500'000);
  EXPECT_EQ(k32::clock::now_us(), t0 + 1'500'000);
  EXPECT_EQ(GetTickCount(), static_cast<DWORD>((t0 + 1'500'000) / 1000));
  LARGE_INTEGER frequency, counter;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  ASSERT_TRUE(QueryPerformanceCounter(&counter));
  EXPECT_EQ(frequency.QuadPart, 10'000'000);
  // At 10 MHz one count is 100 ns, hence the division. The two readings can be compared exactly
  // because the clock stands still between them.
  EXPECT_EQ(static_cast<uint64_t>(counter.QuadPart), k32::clock::now_ns() / 100);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST_F(ManualClock, SleepEndsWhenTheClockIsAdvancedPastIt) {
  std::atomic<bool> done{false};
  uint64_t started = 0, ended = 0;
  std::thread sleeper([&] {
    started = k32::clock::now_us();
    Sleep(100);
    ended = k32::clock::now_us();
    done = true;
  });
  // This thread cannot tell when the sleeper reads its start time, so it keeps stepping by 10 ms
  // until the sleep is over. Ten steps after the sleep begins cover its 100 ms.
  for (int i = 0; i < 100000 && !done; ++i) {
    k32::clock::advance_us(10'000);
    Sleep(0);
  }
  // The join also makes the plain variables started and ended readable here without a race.
  sleeper.join();
  EXPECT_GE(ended - started, 100'000u);
}

TEST_F(ManualClock, RunningAgainGoesOnFromTheStoppedTimeAndNeverBack) {
  uint64_t stopped = k32::clock::now_us();
  ASSERT_TRUE(k32::clock::advance_us(3'600'000'000));  // an hour, far ahead of the real time since the start
  k32::clock::set_manual(false);
  EXPECT_FALSE(k32::clock::is_manual());
  uint64_t running = k32::clock::now_us();
  EXPECT_GE(running, stopped + 3'600'000'000);
  EXPECT_FALSE(k32::clock::advance_us(1000)) << "a running clock is not stepped";
  EXPECT_GE(k32::clock::now_us(), running);
  k32::clock::set_manual(true);
  EXPECT_GE(k32::clock::now_us(), running) << "stopped at the time it shows";
}

TEST(MachineClock, TheMachineDescriptionSaysWhetherTheClockStartsStopped) {
  struct Case {
    const char* line;
    bool manual;
  } cases[] = {{"", false}, {"clock = running\n", false}, {"clock = manual\n", true}, {"clock = Manual\n", true}};
  for (const Case& c : cases) {
    TempMachine machine(std::string("clock_rate = 1\n") + c.line);
    EXPECT_EQ(k32::clock::configured_manual(), c.manual) << c.line;
    EXPECT_EQ(k32::clock::is_manual(), c.manual) << c.line;
  }
  // An unknown mode is treated in two ways: configured_manual throws and names the bad value,
  // while is_manual reports a running clock.
  TempMachine bad("clock = sideways\n");
  try {
    k32::clock::configured_manual();
    ADD_FAILURE() << "an unknown clock mode is taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("'sideways'"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(k32::clock::is_manual()) << "a machine that names no known mode runs";
}

using test_support::eventually;

TEST(MachineClock, AStoppedClockIsStoppedAndSteppedForEveryProcess) {
  TempMachine machine("clock_rate = 1\nclock = manual\n");
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, "time");
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "ready");
  auto* child_time = static_cast<volatile uint64_t*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(child_time, nullptr);
  uint64_t t0 = k32::clock::now_us();
  {
    Child child({"write-time", "time"});
    ASSERT_EQ(child.wait(), 0);
    // Equality is exact although another process took the reading: a stopped clock shows both the
    // same value however long the child took to start.
    EXPECT_EQ(*child_time, t0);
  }
  *child_time = 0;
  Child sleeper({"sleep-until", "time", "ready", std::to_string(t0 + 100'000)});
  // The step must not come before the child has announced itself through the event, and the
  // mapping stays 0 until the child writes its time.
  ASSERT_EQ(WaitForSingleObject(ready, objects_test::kLongWait), WAIT_OBJECT_0);
  ASSERT_TRUE(k32::clock::advance_us(100'000));
  ASSERT_TRUE(eventually([&] { return *child_time != 0; })) << "the child's sleep did not end on the step";
  // The clock moved once, by 100,000 microseconds, so the child can wake at exactly that time and
  // no later.
  EXPECT_EQ(*child_time, t0 + 100'000);
  EXPECT_EQ(sleeper.wait(), 0);
  UnmapViewOfFile(const_cast<uint64_t*>(child_time));
  CloseHandle(ready);
  CloseHandle(m);
}

TEST(MachineClock, AWaitBegunWhileTheClockRanEndsOnAStepPastItsDeadline) {
  TempMachine machine;
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> waiting{false};
  // WAIT_FAILED stands for a wait that has not returned yet; the stepping loop below runs until
  // the value changes.
  std::atomic<DWORD> result{WAIT_FAILED};
  std::thread waiter([&] {
    waiting = true;
    result = WaitForSingleObject(e, 3'600'000);
  });
  ASSERT_TRUE(eventually([&] { return waiting.load(); }));
  k32::clock::set_manual(true);
  // Each step passes the deadline of a wait begun before it (one begun after
  // the clock stopped ends on a later step).
  bool ended = eventually([&] {
    // The wait is 3,600,000 ms, which is 3,600,000,000 microseconds; each step is that plus 1 ms,
    // so a single one is enough for a wait already under way.
    k32::clock::advance_us(3'600'001'000);
    return result.load() != WAIT_FAILED;
  });
  SetEvent(e);  // lets a wait that missed the step end, so the test can report it
  waiter.join();
  EXPECT_TRUE(ended) << "the hour-long wait slept through the step";
  EXPECT_EQ(result.load(), static_cast<DWORD>(WAIT_TIMEOUT));
  k32::clock::set_manual(false);
  CloseHandle(e);
}

TEST(MachineClock, FastMachineRunsAtItsRate) {
  TempMachine machine("clock_rate = 50\n");
  int64_t real0 = real_ns();
  uint64_t m0 = k32::clock::now_us();
  Sleep(1000);
  uint64_t m1 = k32::clock::now_us();
  int64_t real1 = real_ns();
  EXPECT_GE(m1 - m0, 1'000'000u) << "the sleep lasts its machine time";
  // The real readings enclose the machine readings, so real time multiplied by the rate is an
  // upper bound. The division drops up to a microsecond of real time, worth 50 of machine time,
  // which the added 50 makes good.
  EXPECT_LE(m1 - m0, static_cast<uint64_t>((real1 - real0) / 1000 * 50 + 50)) << "machine time runs 50 times real time";
  // The expected time is 1000 ms / 50 = 20 ms. The wide limit allows for a busy host yet still
  // fails a Sleep that takes a full real second.
  EXPECT_LT(real1 - real0, 900'000'000) << "a second of machine time is 20 ms of real time";
  // One machine microsecond is 1000 ns / 50 = 20 ns of real time.
  EXPECT_DOUBLE_EQ(k32::clock::real_ns_per_machine_us(), 20.0);
}

TEST(MachineClock, EveryProcessOfTheMachineReadsTheSameTime) {
  TempMachine machine;
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, "time");
  auto* child_time = static_cast<volatile uint64_t*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(child_time, nullptr);
  uint64_t before = k32::clock::now_us();
  Child child({"write-time", "time"});
  ASSERT_EQ(child.wait(), 0);
  uint64_t after = k32::clock::now_us();
  // The child's reading falls between two of the parent's, which holds only if both processes
  // count from the same origin; a clock begun afresh in the child would show an earlier time.
  EXPECT_GE(*child_time, before);
  EXPECT_LE(*child_time, after);
  UnmapViewOfFile(const_cast<uint64_t*>(child_time));
  CloseHandle(m);
}

TEST(MachineClock, WallClockAtRateOneFollowsTheHost) {
  TempMachine machine;
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  time_t host = time(nullptr);
  uint64_t t = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  // FILETIME counts 100 ns units from 1601, so ten million make a second, and 11,644,473,600
  // seconds lie between 1601 and the Unix epoch of 1970.
  int64_t unix_seconds = static_cast<int64_t>(t / 10'000'000) - 11'644'473'600LL;
  // The two clocks are read one after the other and cut to whole seconds, so a small difference is
  // allowed.
  EXPECT_LE(std::llabs(unix_seconds - static_cast<int64_t>(host)), 5);

  SYSTEMTIME st;
  GetSystemTime(&st);
  tm utc{};
  gmtime_r(&host, &utc);
  EXPECT_EQ(st.wYear, utc.tm_year + 1900);
  EXPECT_GE(st.wMonth, 1);
  EXPECT_LE(st.wMonth, 12);
  EXPECT_LT(st.wMilliseconds, 1000);
  GetLocalTime(&st);
  EXPECT_GE(st.wDay, 1);
}

}  // namespace
