// WaitForSingleObject, WaitForMultipleObjects and the extra words of
// k32::wait_objects.
#include "wait.h"

#include <atomic>
#include <thread>
#include <vector>

#include "clock.h"
#include "objects_fixture.h"

using objects_test::kLongWait;
using objects_test::TempMachine;

namespace {

// Drives the wait functions against events, semaphores, mutexes, mappings and plain memory words,
// checking both the returned index and what the wait consumed. A zero timeout serves throughout as
// a probe of an object's state, which itself takes an auto-reset event or a semaphore count. Tests
// that need a blocked waiter start a second thread, and are written so that the result holds
// whichever thread gets ahead. GoogleTest builds the fixture anew for each test, so the machine
// member is not shared between them.
class Wait : public ::testing::Test {
 protected:
  TempMachine machine_;
};

TEST_F(Wait, MultipleObjectsAnyAllAndTimeOut) {
  struct Case {
    const char* what;
    std::vector<bool> manual;
    std::vector<bool> set;
    bool wait_all;
    DWORD expected;
    // The state each event must be in after the wait: a manual-reset event stays set, while an
    // auto-reset one is cleared only if the wait took it. In the second case events 1 and 2 are
    // set, the wait returns index 1, and only event 2 is still set.
    std::vector<bool> set_after;
  } cases[] = {
      {"any: the lowest signalled index wins",
       {true, true, true},
       {false, true, true},
       false,
       WAIT_OBJECT_0 + 1,
       {false, true, true}},
      {"any: only the winner is consumed",
       {false, false, false},
       {false, true, true},
       false,
       WAIT_OBJECT_0 + 1,
       {false, false, true}},
      {"any: nothing set times out", {false, true}, {false, false}, false, WAIT_TIMEOUT, {false, false}},
      {"all: every one set", {false, true, false}, {true, true, true}, true, WAIT_OBJECT_0, {false, true, false}},
      {"all: one missing times out and consumes none",
       {false, false, false},
       {true, false, true},
       true,
       WAIT_TIMEOUT,
       {true, false, true}},
  };
  for (const Case& c : cases) {
    std::vector<HANDLE> events;
    for (size_t i = 0; i < c.manual.size(); ++i)
      events.push_back(CreateEventA(nullptr, c.manual[i], c.set[i], nullptr));
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), c.wait_all, 0), c.expected)
        << c.what;
    for (size_t i = 0; i < events.size(); ++i) {
      // The probe clears an auto-reset event, so each event is probed exactly once, after the wait
      // under test.
      bool set = WaitForSingleObject(events[i], 0) == WAIT_OBJECT_0;
      EXPECT_EQ(set, c.set_after[i]) << c.what << ", event " << i;
      CloseHandle(events[i]);
    }
  }
}

TEST_F(Wait, WaitAllTakesEveryObjectAtOnce) {
  HANDLE s = CreateSemaphoreA(nullptr, 1, 1, nullptr);
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[] = {s, e};
  // Starts as WAIT_FAILED so that a waiter that never stored a result could not pass for a
  // success.
  std::atomic<DWORD> result{WAIT_FAILED};
  std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, kLongWait); });
  // While the waiter waits for the event it must not hold the semaphore.
  EXPECT_EQ(WaitForSingleObject(s, kLongWait), WAIT_OBJECT_0);
  // Gives back the count taken just above; with the event set as well, the waiter can now take
  // both in one step.
  ReleaseSemaphore(s, 1, nullptr);
  SetEvent(e);
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT) << "the waiter took the semaphore";
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "and the auto-reset event";
  CloseHandle(s);
  CloseHandle(e);
}

TEST_F(Wait, SleeperIsWokenByAnotherThread) {
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::thread setter([&] {
    Sleep(20);  // most likely past the waiter's spin, so it is asleep; the result is the same either way
    SetEvent(e);
  });
  EXPECT_EQ(WaitForSingleObject(e, kLongWait), WAIT_OBJECT_0);
  setter.join();
  // The first wait consumed the auto-reset event, so nothing is left to end this one but its 30
  // ms.
  EXPECT_EQ(WaitForSingleObject(e, 30), static_cast<DWORD>(WAIT_TIMEOUT)) << "a real time-out ends too";
  CloseHandle(e);
}

TEST_F(Wait, BadHandlesAndArguments) {
  HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  // Every entry is a valid, signalled event, so the count, one over the limit, is the only thing
  // that can make the wait fail.
  std::vector<HANDLE> too_many(MAXIMUM_WAIT_OBJECTS + 1, e);
  struct Case {
    const char* what;
    std::vector<HANDLE> handles;
    BOOL wait_all;
    DWORD error;
  } cases[] = {
      {"null handle", {nullptr}, FALSE, ERROR_INVALID_HANDLE},
      {"never a handle", {reinterpret_cast<HANDLE>(0x7777770)}, FALSE, ERROR_INVALID_HANDLE},
      {"closed handle", {closed}, FALSE, ERROR_INVALID_HANDLE},
      {"a mapping is not waitable", {mapping}, FALSE, ERROR_INVALID_HANDLE},
      {"a bad handle after good ones", {e, e, nullptr}, FALSE, ERROR_INVALID_HANDLE},
      {"the current-thread pseudo-handle", {GetCurrentThread()}, FALSE, ERROR_INVALID_HANDLE},
      {"the same object twice in wait-all", {e, e}, TRUE, ERROR_INVALID_PARAMETER},
      {"no handles", {}, FALSE, ERROR_INVALID_PARAMETER},
      {"more than MAXIMUM_WAIT_OBJECTS", too_many, FALSE, ERROR_INVALID_PARAMETER},
  };
  // Event e is set the whole time, so a wait that took objects before resolving all its handles
  // would succeed on {e, e, nullptr}. The expected failure shows that every handle is looked up
  // first.
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(c.handles.size()), c.handles.data(), c.wait_all, 0),
              WAIT_FAILED)
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  HANDLE twice[] = {e, e};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0) << "wait-any may name an object twice";
  // Exactly MAXIMUM_WAIT_OBJECTS handles is still accepted, the other side of the limit tested
  // above.
  std::vector<HANDLE> most(MAXIMUM_WAIT_OBJECTS, e);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, most.data(), FALSE, 0), WAIT_OBJECT_0);
  CloseHandle(mapping);
  CloseHandle(e);
}

// The calls under test run while the table is being initialised, in the order written; the loop
// afterwards only looks at their results. That is why the error code is checked with a separate
// SetEvent call further down.
TEST_F(Wait, CallsOnTheWrongKindOfObjectFail) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  struct Case {
    const char* what;
    BOOL ok;
  } cases[] = {
      {"SetEvent on a semaphore", SetEvent(semaphore)},
      {"ResetEvent on a mutex", ResetEvent(mutex)},
      {"PulseEvent on a semaphore", PulseEvent(semaphore)},
      {"ReleaseSemaphore on an event", ReleaseSemaphore(event, 1, nullptr)},
      {"ReleaseMutex on an event", ReleaseMutex(event)},
      {"ReleaseMutex on a semaphore", ReleaseMutex(semaphore)},
      {"SetEvent on no handle", SetEvent(nullptr)},
      {"CloseHandle on no handle", CloseHandle(reinterpret_cast<HANDLE>(0x7777770))},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.what;
  SetLastError(0);
  EXPECT_FALSE(SetEvent(semaphore));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(MapViewOfFile(event, FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The semaphore began with count 0 and the event unset, so a time-out on each shows that neither
  // SetEvent nor ReleaseSemaphore got through to the wrong object.
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT) << "the failed calls changed nothing";
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
  CloseHandle(semaphore);
  CloseHandle(mutex);
}

TEST_F(Wait, ExtraWordEndsTheWaitWithTheIndexAfterTheHandles) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  uint32_t word = 5;
  // The wait ends when the word no longer holds the expected value, here 5. With one handle, index
  // 0 belongs to the event and index 1 to the word.
  k32::ExtraWord extra{&word, 5};
  std::thread changer([&] {
    Sleep(10);
    // The new value goes in before the wake: a woken waiter compares the word again, and would go
    // back to sleep if it still read 5.
    __atomic_store_n(&word, 6, __ATOMIC_RELEASE);
    k32::wake_word(&word);
  });
  EXPECT_EQ(k32::wait_objects(1, &e, false, kLongWait, &extra, 1), WAIT_OBJECT_0 + 1);
  changer.join();
  EXPECT_EQ(k32::wait_objects(1, &e, false, 0, &extra, 1), WAIT_OBJECT_0 + 1) << "already different";
  SetEvent(e);
  // The word still differs from 5, so both could end the wait; the handles are tried before the
  // words, which gives index 0.
  EXPECT_EQ(k32::wait_objects(1, &e, false, 0, &extra, 1), WAIT_OBJECT_0) << "handles come first";
  // Expects the value the word now has, so nothing ends the wait but its timeout. A count of 0
  // with a null handle array is valid here because there is an extra word.
  k32::ExtraWord same{&word, 6};
  EXPECT_EQ(k32::wait_objects(0, nullptr, false, 0, &same, 1), static_cast<DWORD>(WAIT_TIMEOUT))
      << "no handles, only a word";
  CloseHandle(e);
}

TEST_F(Wait, TimedWaitsEndOnTheManualClockOnly) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Set before the waiter starts, so both its time readings and its deadline come from the stopped
  // clock.
  k32::clock::set_manual(true);
  std::atomic<bool> done{false};
  uint64_t started = 0, ended = 0;
  DWORD result = WAIT_FAILED;
  std::thread waiter([&] {
    // Read before the wait works out its deadline, and `ended` after it returns, so the difference
    // can't be less than the 1000 ms asked for unless the wait ended early.
    started = k32::clock::now_us();
    result = WaitForSingleObject(e, 1000);
    ended = k32::clock::now_us();
    done = true;
  });
  // Each step adds 100 ms of machine time, so ten steps after the waiter has its deadline are
  // enough. Steps made before it starts don't count, hence the loop runs until `done`; the bound
  // keeps a wait that ignores the clock from looping here forever.
  for (int i = 0; i < 100000 && !done; ++i) {
    k32::clock::advance_us(100'000);
    Sleep(0);
  }
  waiter.join();
  // The mode is switched back only after the join, so the waiter never sees the clock run by
  // itself.
  k32::clock::set_manual(false);
  EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_GE(ended - started, 1'000'000u) << "the wait ended before its machine time was up";
  CloseHandle(e);
}

}  // namespace
