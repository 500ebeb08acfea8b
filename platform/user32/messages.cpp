// Message queues across the processes of the machine: posting, sending,
// retrieving and dispatching, quitting, and waiting for messages and objects.
//
// A thread's queue holds the messages posted to it and the messages other
// threads sent to it. GetMessageA and PeekMessageA answer sent messages
// first (whatever the filter), then return the first matching posted
// message, then WM_QUIT, then a WM_TIMER that is due. A thread that sends to
// another thread waits for the answer and meanwhile answers what is sent to
// it, so two threads sending to each other do not dead-lock.
#include <signal.h>

#include <windows.h>
#include <winuser.h>

#include <cerrno>
#include <cstring>

#include "clock.h"
#include "handles.h"
#include "process_identity.h"
#include "state.h"
#include "wait.h"
#include "window_layer.h"

namespace user32 {
namespace {

// How often a thread waiting for the answer to a send checks that the
// receiving process still lives.
constexpr DWORD kSendLivenessCheckMs = 200;

// Messages whose parameters point into the sender's memory. They are never
// posted, and reach another process only where the window table can answer
// for the receiver (the window text).
bool carries_pointer(UINT msg) {
  switch (msg) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETMINMAXINFO:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_COPYDATA:
    case WM_NOTIFY:
    case WM_HELP:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_NCCALCSIZE:
      return true;
    default:
      return false;
  }
}

struct Filter {
  uint32_t hwnd = 0;         // 0: any window of the thread, and thread messages
  bool thread_only = false;  // (HWND)-1: thread messages only
  UINT min = 0;
  UINT max = 0;

  bool message_matches(UINT msg) const {
    if (min == 0 && max == 0) return true;
    if (min <= max) return msg >= min && msg <= max;
    return msg >= min || msg <= max;  // an inverted range excludes the gap
  }
  bool window_matches(uint32_t target) const {  // lock held
    if (thread_only) return target == 0;
    if (hwnd == 0) return true;
    return is_self_or_descendant(target, hwnd);
  }
};

DWORD wait_for_change(const uint32_t* word, uint32_t seen, DWORD timeout_ms) {
  k32::ExtraWord extra{word, seen};
  return k32::wait_objects(0, nullptr, false, timeout_ms, &extra, 1);
}

DWORD timeout_until(uint64_t due_us) {
  if (due_us == UINT64_MAX) return INFINITE;
  uint64_t ms = (due_us + 999) / 1000;
  return ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
}

bool process_gone(int32_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

BOOL post_to(Lock& lock, QueueRecord& q, uint32_t queue_index, uint32_t hwnd, UINT msg, WPARAM wparam,
             LPARAM lparam) {
  if (q.posted.count >= kPostedLimit) return k32::fail(ERROR_NOT_ENOUGH_QUOTA, FALSE);
  uint32_t ref = alloc_message();
  if (ref == 0) return k32::fail(ERROR_NOT_ENOUGH_QUOTA, FALSE);
  MessageRecord& m = message(ref);
  m.state = MessageState::kPosted;
  m.target_queue = queue_index;
  m.target_generation = q.generation;
  m.hwnd = hwnd;
  m.message = msg;
  m.wparam = wparam;
  m.lparam = lparam;
  m.time = message_time();
  append(q.posted, ref);
  bump(q.change);
  lock.wake_later(&q.change);
  return TRUE;
}

// The queue of a window of another thread, or nullptr (error set) when the
// window is gone or its process has ended.
QueueRecord* target_queue(WindowRecord* w) {
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, static_cast<QueueRecord*>(nullptr));
  if (w->owner_pid != ProcessState::get().pid && process_gone(w->owner_pid)) {
    sweep_dead_processes();
    return k32::fail(ERROR_INVALID_WINDOW_HANDLE, static_cast<QueueRecord*>(nullptr));
  }
  QueueRecord* q = w->queue < kMaxQueues ? &table().queues[w->queue] : nullptr;
  if (q == nullptr || q->generation == 0) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, static_cast<QueueRecord*>(nullptr));
  return q;
}

// Sends to a window of another thread and waits for the answer.
LRESULT send_to_other_thread(Lock& lock, WindowRecord* w, UINT msg, WPARAM wparam, LPARAM lparam) {
  QueueRecord* target = target_queue(w);
  if (target == nullptr) return 0;
  uint32_t target_index = w->queue;
  QueueRecord* mine = my_queue(lock);
  if (mine == nullptr) return 0;
  uint32_t ref = alloc_message();
  if (ref == 0) return k32::fail(ERROR_NOT_ENOUGH_QUOTA, LRESULT(0));
  ThreadState& ts = thread_state();
  MessageRecord& m = message(ref);
  m.state = MessageState::kSentQueued;
  m.target_queue = target_index;
  m.target_generation = target->generation;
  m.sender_queue = ts.queue;
  m.sender_generation = ts.generation;
  m.hwnd = w->handle;
  m.message = msg;
  m.wparam = wparam;
  m.lparam = lparam;
  m.time = message_time();
  append(target->sent, ref);
  bump(target->change);
  lock.wake_later(&target->change);
  for (;;) {
    MessageRecord& sent = message(ref);
    if (sent.state == MessageState::kSentDone) {
      LRESULT result = sent.result;
      free_message(ref);
      return result;
    }
    if (answer_sent_messages(lock, mine)) continue;
    if (mine == nullptr) return 0;
    uint32_t seen = load_word(mine->change);
    lock.unlock();
    DWORD r = wait_for_change(&mine->change, seen, kSendLivenessCheckMs);
    lock.relock();
    mine = queue_at(ts.queue, ts.generation);
    if (r == WAIT_TIMEOUT) {
      QueueRecord* t = queue_at(sent.target_queue, sent.target_generation);
      if (t == nullptr || !k32::process_alive(t->pid, t->start)) sweep_dead_processes();
    }
  }
}

// One look at the calling thread's queue; with `wait`, until a message comes.
// 1 when `out` holds a message, 0 when there was none, -1 on failure.
int retrieve(MSG* out, const Filter& filter, bool remove, bool wait) {
  ThreadState& ts = thread_state();
  Lock lock;
  QueueRecord* q = my_queue(lock);
  if (q == nullptr) return -1;
  for (;;) {
    answer_sent_messages(lock, q);
    if (q == nullptr) return -1;
    q->waiting = 0;
    ts.seen_change = load_word(q->change);
    // The clock's tick, noted before the timers are looked at: a clock stepped
    // after that ends the wait below, so the timers it made due are seen.
    const uint32_t* clock_tick = k32::clock::manual_tick_word();
    uint32_t clock_seen = load_word(*clock_tick);
    uint32_t prev = 0;
    uint32_t ref = q->posted.head;
    for (uint32_t steps = 0; ref != 0 && ref <= kMaxMessages && steps < kPostedLimit; ++steps) {
      MessageRecord& m = message(ref);
      if (filter.message_matches(m.message) && filter.window_matches(m.hwnd)) {
        *out = MSG{to_hwnd(m.hwnd), m.message, m.wparam, m.lparam, m.time, POINT{m.pt_x, m.pt_y}};
        if (remove) {
          unlink(q->posted, prev, ref);
          free_message(ref);
        }
        return 1;
      }
      prev = ref;
      ref = m.next;
    }
    if (q->quit && filter.message_matches(WM_QUIT)) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quit_code), 0, message_time(), POINT{0, 0}};
      if (remove) q->quit = 0;
      return 1;
    }
    // Then input, then painting, then timers, as Windows takes them.
    if (layer::take_input(lock, q, filter.hwnd, filter.thread_only, filter.min, filter.max, remove, out)) return 1;
    if (q == nullptr) return -1;
    if (layer::take_paint(lock, filter.hwnd, filter.thread_only, filter.min, filter.max, out)) return 1;
    q = my_queue(lock);
    if (q == nullptr) return -1;
    if (take_due_timer(filter.hwnd, filter.thread_only, filter.min, filter.max, remove, out)) return 1;
    // Nothing to do: whoever waits for this thread to be idle may look now.
    q->idle_change = load_word(q->change);
    __atomic_store_n(&q->waiting, 1u, __ATOMIC_RELEASE);
    lock.wake_later(&q->waiting);
    if (!wait) return 0;
    uint32_t seen = load_word(q->change);
    DWORD timeout = timeout_until(next_timer_due_us());
    lock.unlock();
    k32::ExtraWord changes[2] = {{&q->change, seen}, {clock_tick, clock_seen}};
    k32::wait_objects(0, nullptr, false, timeout, changes, 2);
    lock.relock();
    q = my_queue(lock);
    if (q == nullptr) return -1;
  }
}

// Checks a GetMessageA/PeekMessageA window filter (lock taken inside).
bool make_filter(HWND hwnd, UINT min, UINT max, Filter* f) {
  f->min = min;
  f->max = max;
  if (hwnd == nullptr) return true;
  if (reinterpret_cast<LONG_PTR>(hwnd) == -1) {
    f->thread_only = true;
    return true;
  }
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr || !owned_by_this_thread(*w)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, false);
  f->hwnd = w->handle;
  return true;
}

}  // namespace
}  // namespace user32

using namespace user32;

extern "C" {

UINT WINAPI RegisterWindowMessageA(LPCSTR lpString) {
  if (lpString == nullptr || lpString[0] == 0 || strnlen(lpString, kNameMax) >= kNameMax)
    return k32::fail(ERROR_INVALID_PARAMETER, UINT(0));
  Lock lock;
  UINT atom = find_atom(lpString, true);
  if (atom == 0) return k32::fail(ERROR_NOT_ENOUGH_MEMORY, UINT(0));
  return atom;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) return k32::fail(ERROR_NOT_SUPPORTED, FALSE);
  if (carries_pointer(Msg)) return k32::fail(ERROR_MESSAGE_SYNC_ONLY, FALSE);
  Lock lock;
  if (hWnd == nullptr) {
    QueueRecord* q = my_queue(lock);
    if (q == nullptr) return FALSE;
    return post_to(lock, *q, my_queue_index(), 0, Msg, wParam, lParam);
  }
  WindowRecord* w = find_window(hWnd);
  QueueRecord* q = target_queue(w);
  if (q == nullptr) return FALSE;
  return post_to(lock, *q, w->queue, w->handle, Msg, wParam, lParam);
}

BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (carries_pointer(Msg)) return k32::fail(ERROR_MESSAGE_SYNC_ONLY, FALSE);
  Lock lock;
  Table& t = table();
  int32_t my_pid = ProcessState::get().pid;
  for (uint32_t i = 0; i < kMaxQueues; ++i) {
    QueueRecord& q = t.queues[i];
    if (q.generation == 0 || q.tid != idThread) continue;
    if (q.pid != my_pid && !k32::process_alive(q.pid, q.start)) continue;
    return post_to(lock, q, i, 0, Msg, wParam, lParam);
  }
  return k32::fail(ERROR_INVALID_THREAD_ID, FALSE);
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) return k32::fail(ERROR_NOT_SUPPORTED, LRESULT(0));
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
  if (owned_by_this_thread(*w)) {
    uint32_t handle = w->handle;
    lock.unlock();
    return call_window_proc(handle, Msg, wParam, lParam);
  }
  if (w->owner_pid != ProcessState::get().pid && carries_pointer(Msg)) {
    // The text of another process's window is answered from the table.
    uint32_t handle = w->handle;
    switch (Msg) {
      case WM_SETTEXT:
        lock.unlock();
        set_window_title(handle, reinterpret_cast<const char*>(lParam));
        layer::title_changed(handle);
        return TRUE;
      case WM_GETTEXT:
        lock.unlock();
        if (wParam == 0 || lParam == 0) return 0;
        return get_window_title(handle, reinterpret_cast<char*>(lParam),
                                static_cast<int>(wParam > 0x7FFFFFFF ? 0x7FFFFFFF : wParam));
      default:
        return k32::fail(ERROR_MESSAGE_SYNC_ONLY, LRESULT(0));
    }
  }
  if (Msg == WM_GETTEXTLENGTH && w->owner_pid != ProcessState::get().pid) {
    uint32_t handle = w->handle;
    lock.unlock();
    return get_window_title_length(handle);
  }
  return send_to_other_thread(lock, w, Msg, wParam, lParam);
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, -1);
  Filter filter;
  if (!make_filter(hWnd, wMsgFilterMin, wMsgFilterMax, &filter)) return -1;
  int r = retrieve(lpMsg, filter, true, true);
  if (r < 0) return -1;
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  Filter filter;
  if (!make_filter(hWnd, wMsgFilterMin, wMsgFilterMax, &filter)) return FALSE;
  return retrieve(lpMsg, filter, (wRemoveMsg & PM_REMOVE) != 0, false) == 1 ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (lpMsg == nullptr) return FALSE;
  switch (lpMsg->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      layer::translate_key(*lpMsg);  // posts WM_CHAR or WM_SYSCHAR for a key that gives a character
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (lpMsg == nullptr) return 0;
  uint32_t handle = from_hwnd(lpMsg->hwnd);
  // A timer's procedure is called only for a timer this thread set with it:
  // a WM_TIMER posted from elsewhere never makes this thread jump to an address.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0 && is_timer_proc(handle, lpMsg->wParam, lpMsg->lParam)) {
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, message_time());
    return 0;
  }
  if (handle == 0) return 0;
  {
    Lock lock;
    WindowRecord* w = find_window(handle);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
    if (!owned_by_this_thread(*w)) return k32::fail(ERROR_MESSAGE_SYNC_ONLY, LRESULT(0));
  }
  return call_window_proc(handle, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
  Lock lock;
  QueueRecord* q = my_queue(lock);
  if (q == nullptr) return;
  q->quit = 1;
  q->quit_code = nExitCode;
  bump(q->change);
  lock.wake_later(&q->change);
}

// Waits for the objects and, with a wake mask, for anything new in the
// calling thread's queue since it last looked (GetMessageA/PeekMessageA), or
// a timer of the thread falling due. With fWaitAll, new input ends the wait
// as soon as it comes.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                       DWORD dwWakeMask) {
  if (nCount > MAXIMUM_WAIT_OBJECTS - 1 || (nCount > 0 && pHandles == nullptr))
    return k32::fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
  ThreadState& ts = thread_state();
  Lock lock;
  QueueRecord* q = my_queue(lock);
  if (q == nullptr) return WAIT_FAILED;
  DWORD timeout = dwMilliseconds;
  bool timer_ends_wait = false;
  if (dwWakeMask != 0) {
    if (load_word(q->change) != ts.seen_change) return WAIT_OBJECT_0 + nCount;
    if (dwWakeMask & QS_TIMER) {
      uint64_t due = next_timer_due_us();
      if (due == 0) return WAIT_OBJECT_0 + nCount;
      DWORD until_timer = timeout_until(due);
      if (until_timer != INFINITE && (timeout == INFINITE || until_timer < timeout)) {
        timeout = until_timer;
        timer_ends_wait = true;
      }
    }
  }
  k32::ExtraWord extra{&q->change, ts.seen_change};
  lock.unlock();
  DWORD r = k32::wait_objects(nCount, pHandles, fWaitAll != FALSE, timeout, dwWakeMask ? &extra : nullptr,
                              dwWakeMask ? 1 : 0);
  if (r == WAIT_TIMEOUT && timer_ends_wait) return WAIT_OBJECT_0 + nCount;
  return r;
}

}  // extern "C"
