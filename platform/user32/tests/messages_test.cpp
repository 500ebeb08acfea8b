// Message queues in one process: order and filters, quitting, sending across
// threads, timers and waiting, as Windows does them.
#include <windows.h>
#include <winuser.h>

#include <atomic>
#include <thread>
#include <vector>

#include "clock.h"
#include "fixture.h"

using user32_test::kLongWait;
using user32_test::shared_machine;

namespace {

// Drives the message queue of the test's own thread and, in one test, that of a second thread,
// checking what comes out and in which order. Windows of class "Adder" answer WM_USER with wParam
// plus lParam, so a result such as 42 proves that the procedure really ran with the right
// arguments. The tests share one thread, so they empty the queue with drain where leftovers would
// spoil a check. The timer test replaces real time with a manual clock.
LRESULT CALLBACK Adder(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) return static_cast<LRESULT>(wp) + lp;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

class MessageQueues : public ::testing::Test {
 protected:
  void SetUp() override {
    // When an earlier test has already registered the class, this registration fails; its result
    // is ignored because create() needs only the name.
    shared_machine();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Adder;
    wc.lpszClassName = "Adder";
    RegisterClassA(&wc);
  }
  // The manual clock is process-wide, so it is switched off even after a failed assertion; a later
  // test that waits for a real timer would otherwise see no time pass.
  void TearDown() override { k32::clock::set_manual(false); }
  static HWND create() {
    HWND h = CreateWindowExA(0, "Adder", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
  static void drain() {
    MSG m;
    // Messages are removed but not dispatched. That ends only because these windows lack
    // WS_VISIBLE: a pending WM_PAINT would come back for ever.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
};

TEST_F(MessageQueues, PostedMessagesComeInOrderThroughTheFilters) {
  HWND a = create(), b = create();
  ASSERT_TRUE(PostMessageA(a, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostMessageA(b, WM_USER + 2, 2, 0));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 3, 0));
  ASSERT_TRUE(PostMessageA(a, WM_APP, 4, 0));
  MSG m;
  struct Look {
    HWND filter;
    UINT min, max;
    UINT remove;
    HWND hwnd;
    UINT message;
  };
  // The rows depend on each other, since each PM_REMOVE shortens the queue. Four messages go in;
  // the two peeks leave all four, the filters then take the second, third and fourth, and the last
  // row finds the first one still waiting.
  const Look looks[] = {
      {nullptr, 0, 0, PM_NOREMOVE, a, WM_USER + 1},                          // peeking leaves it
      {nullptr, 0, 0, PM_NOREMOVE, a, WM_USER + 1},
      {b, 0, 0, PM_REMOVE, b, WM_USER + 2},                                  // one window's messages
      {reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE, nullptr, WM_USER + 3},  // thread messages only
      {nullptr, WM_APP, WM_APP, PM_REMOVE, a, WM_APP},                       // a range
      {nullptr, 0, 0, PM_REMOVE, a, WM_USER + 1},
  };
  for (const Look& l : looks) {
    ASSERT_TRUE(PeekMessageA(&m, l.filter, l.min, l.max, l.remove));
    EXPECT_EQ(m.hwnd, l.hwnd);
    EXPECT_EQ(m.message, l.message);
  }
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(MessageQueues, QuitComesAfterThePostedMessages) {
  HWND hwnd = create();
  PostQuitMessage(5);
  // Posted after the quit request and still delivered first, because WM_QUIT is held back until no
  // posted message is left. Adder gives 20 + 22 = 42.
  PostMessageA(hwnd, WM_USER, 20, 22);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(DispatchMessageA(&m), 42);
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 5u);
  // WM_QUIT is handed out once; a second one here would end the next message loop of this thread.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(hwnd);
}

TEST_F(MessageQueues, ErrorsOfPostSendAndGet) {
  HWND hwnd = create();
  HWND gone = create();
  DestroyWindow(gone);
  struct Case {
    const char* what;
    BOOL result;
    DWORD error;
  };
  std::vector<Case> cases;
  // The call under test runs as the argument, so GetLastError is read straight after it, before
  // push_back or a later call can change the value.
  auto record = [&](const char* what, BOOL r) { cases.push_back({what, r, GetLastError()}); };
  record("post to a destroyed window", PostMessageA(gone, WM_USER, 0, 0));
  record("post to every window", PostMessageA(HWND_BROADCAST, WM_USER, 0, 0));
  record("post a message that points into this process", PostMessageA(hwnd, WM_SETTEXT, 0, 0));
  record("post to a thread without a queue", PostThreadMessageA(0x7FFFFFF0, WM_USER, 0, 0));
  record("send to a destroyed window", static_cast<BOOL>(SendMessageA(gone, WM_USER, 1, 1)));
  // In the same order as the record calls above; a new case needs its error at the same position.
  const DWORD expected[] = {ERROR_INVALID_WINDOW_HANDLE, ERROR_NOT_SUPPORTED, ERROR_MESSAGE_SYNC_ONLY,
                            ERROR_INVALID_THREAD_ID, ERROR_INVALID_WINDOW_HANDLE};
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FALSE(cases[i].result) << cases[i].what;
    EXPECT_EQ(cases[i].error, expected[i]) << cases[i].what;
  }
  MSG m;
  // Failure is -1, which counts as true, so the loop of the second thread tests for > 0.
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(GetMessageA(&m, gone, 0, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(hwnd);
}

// Window procedure of the second thread. Closing its window posts exit code 3, which ends that
// thread's loop; other messages go on to Adder.
LRESULT CALLBACK Asker(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Asks the window in wParam (of the thread that is sending to this one).
  if (msg == WM_USER + 1) return SendMessageA(reinterpret_cast<HWND>(wp), WM_USER, lp, 1000);
  if (msg == WM_DESTROY) PostQuitMessage(3);
  return Adder(hwnd, msg, wp, lp);
}

TEST_F(MessageQueues, SendMessageToAnotherThreadWaitsForItsAnswerAndAnswersMeanwhile) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Asker;
  wc.lpszClassName = "Asker";
  RegisterClassA(&wc);
  std::atomic<HWND> theirs{nullptr};
  std::atomic<int> exit_code{-1};
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread other([&] {
    theirs = CreateWindowExA(0, "Asker", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Set only after the handle is stored, so the main thread cannot read a null one.
    SetEvent(ready);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    exit_code = static_cast<int>(m.wParam);
  });
  ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
  HWND mine = create();
  EXPECT_EQ(SendMessageA(theirs, WM_USER, 40, 2), 42);
  // While this thread waits for the answer, it must run Adder for its own window, or both threads
  // would wait for each other. The nested call gives 7 + 1000 = 1007.
  EXPECT_EQ(SendMessageA(theirs, WM_USER + 1, reinterpret_cast<WPARAM>(mine), 7), 1007);
  // Posted because a window can be destroyed only by its own thread: WM_CLOSE leads to WM_DESTROY
  // there, then to the quit code checked below.
  PostMessageA(theirs, WM_CLOSE, 0, 0);
  other.join();
  EXPECT_EQ(exit_code, 3);
  EXPECT_FALSE(IsWindow(theirs));
  CloseHandle(ready);
  DestroyWindow(mine);
}

// A global, since a timer procedure has no parameter for the caller's own data.
std::vector<UINT_PTR> g_timer_calls;
void CALLBACK OnTimer(HWND, UINT msg, UINT_PTR id, DWORD) { g_timer_calls.push_back(id); }
void CALLBACK NeverCalled(HWND, UINT, UINT_PTR, DWORD) { ADD_FAILURE() << "a posted WM_TIMER made the thread jump"; }

TEST_F(MessageQueues, TimerMessagesAreCoalescedAndComeAfterPostedMessages) {
  k32::clock::set_manual(true);
  HWND hwnd = create();
  drain();
  ASSERT_EQ(SetTimer(hwnd, 7, 10, nullptr), 7u);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "not due yet";
  // 100,000 microseconds are 100 ms, against a period of 10 ms.
  k32::clock::advance_us(100'000);  // ten periods
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(m.hwnd, hwnd);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "one WM_TIMER for ten missed periods";

  k32::clock::advance_us(10'000);
  PostMessageA(hwnd, WM_USER, 1, 1);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER)) << "posted messages first";
  // The WM_TIMER range passes over the WM_USER still waiting, which the drain below then removes.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  drain();
  EXPECT_TRUE(KillTimer(hwnd, 7));
  EXPECT_FALSE(KillTimer(hwnd, 7));
  k32::clock::advance_us(100'000);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

  // A thread timer with a procedure gets its own identifier; DispatchMessageA calls it.
  g_timer_calls.clear();
  UINT_PTR id = SetTimer(nullptr, 0, 10, OnTimer);
  ASSERT_NE(id, 0u);
  k32::clock::advance_us(10'000);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  DispatchMessageA(&m);
  EXPECT_EQ(g_timer_calls, std::vector<UINT_PTR>{id});
  // This procedure was never given to SetTimer, so dispatching the message must not call it.
  PostMessageA(hwnd, WM_TIMER, 7, reinterpret_cast<LPARAM>(NeverCalled));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageA(&m);
  KillTimer(nullptr, id);
  DestroyWindow(hwnd);
}

TEST_F(MessageQueues, MsgWaitEndsOnObjectsOnNewMessagesAndOnTimers) {
  HWND hwnd = create();
  drain();
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(event);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kLongWait, QS_ALLINPUT), WAIT_OBJECT_0);
  // The event is manual-reset and stays set until now; left set, it would satisfy the waits below
  // in place of the messages.
  ResetEvent(event);

  std::thread poster([&] { PostMessageA(hwnd, WM_USER, 0, 0); });
  // With one object, index 1 means input in the queue. The result is the same whether the post
  // lands before or during the wait.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kLongWait, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1)
      << "still new: nobody has looked at the queue";
  drain();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));

  SetTimer(hwnd, 1, 10, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kLongWait, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  CloseHandle(event);
  DestroyWindow(hwnd);
}

}  // namespace
