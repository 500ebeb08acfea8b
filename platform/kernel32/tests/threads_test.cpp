// CreateThread and the thread handle: exit codes, waits, priorities.
#include <atomic>

#include "handles.h"
#include "objects_fixture.h"

using objects_test::kLongWait;

namespace {

// Runs real threads through CreateThread and checks what their handles report. Where a test must
// see a thread still running, the thread parks on an event inside a Gate and ends only once the
// test sets it. The Gate lives on the test's stack and its destructor closes that event, so a test
// waits for its thread to end before leaving scope.
struct Gate {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> tid{0};
  ~Gate() { CloseHandle(go); }
};

DWORD WINAPI wait_then_return_7(LPVOID p) {
  auto* gate = static_cast<Gate*>(p);
  gate->tid = GetCurrentThreadId();
  WaitForSingleObject(gate->go, INFINITE);
  return 7;
}

DWORD WINAPI exit_with_9(LPVOID) {
  ExitThread(9);
  return 1;  // never reached
}

DWORD WINAPI return_0(LPVOID) { return 0; }

TEST(Threads, HandleIsSignalledWhenTheThreadEndsWithItsExitCode) {
  Gate gate;
  DWORD id = 0;
  // The stack size is deliberately not a multiple of the usual page size, so the call goes through
  // the rounding in CreateThread.
  HANDLE t = CreateThread(nullptr, 128000, wait_then_return_7, &gate, 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  // The closed gate keeps the thread alive, so a zero timeout must report a time-out here,
  // whatever the scheduling.
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  SetEvent(gate.go);
  EXPECT_EQ(WaitForSingleObject(t, kLongWait), WAIT_OBJECT_0);
  // Read only after the wait: by then the thread has surely stored its id in the gate.
  EXPECT_EQ(gate.tid, id) << "the id CreateThread gives is the thread's own";
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << "stays signalled";
  CloseHandle(t);
}

TEST(Threads, ExitThreadEndsTheThreadWithItsCode) {
  HANDLE t = CreateThread(nullptr, 0, exit_with_9, nullptr, 0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, kLongWait), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 9u);
  CloseHandle(t);
}

TEST(Threads, ClosingTheHandleLetsTheThreadRunOn) {
  Gate gate;
  HANDLE t = CreateThread(nullptr, 0, wait_then_return_7, &gate, 0, nullptr);
  HANDLE watch = nullptr;
  // The second handle keeps the thread observable after the first is closed, and lets the test
  // wait before the gate goes away.
  ASSERT_TRUE(DuplicateHandle(k32::kCurrentProcess, t, k32::kCurrentProcess, &watch, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(t);
  SetEvent(gate.go);
  EXPECT_EQ(WaitForSingleObject(watch, kLongWait), WAIT_OBJECT_0);
  CloseHandle(watch);
}

TEST(Threads, RefusedCreations) {
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateThread(nullptr, 0, return_0, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Threads, PrioritiesAreRecorded) {
  Gate gate;
  HANDLE t = CreateThread(nullptr, 0, wait_then_return_7, &gate, 0, nullptr);
  // NORMAL comes last so that the check after the refused value 7 can tell that the recorded
  // priority was left alone.
  for (int p : {THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_IDLE, THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_NORMAL}) {
    EXPECT_TRUE(SetThreadPriority(t, p)) << p;
    EXPECT_EQ(GetThreadPriority(t), p);
  }
  SetLastError(0);
  EXPECT_FALSE(SetThreadPriority(t, 7));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);

  // The test's own thread was not made by CreateThread, so its priority is kept apart from the
  // Thread objects; it is put back to NORMAL at the end.
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL));

  SetLastError(0);
  EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The event is a live handle of another type, so this exercises the type check and not the
  // lookup of a missing handle.
  EXPECT_FALSE(SetThreadPriority(event, THREAD_PRIORITY_NORMAL)) << "not a thread";
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(event, &code));
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  CloseHandle(event);
  SetEvent(gate.go);
  WaitForSingleObject(t, kLongWait);
  CloseHandle(t);
}

}  // namespace
