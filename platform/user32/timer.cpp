// Window timers. A timer belongs to the thread that set it; its WM_TIMER is
// never queued: GetMessageA and PeekMessageA make one when the timer is due
// and no posted message is waiting, so at most one is pending per timer
// however long the thread was busy.
#include <windows.h>
#include <winuser.h>

#include <algorithm>

#include "clock.h"
#include "handles.h"
#include "state.h"

namespace user32 {

namespace {

bool window_matches(uint32_t timer_hwnd, uint32_t hwnd_filter, bool thread_only) {
  if (thread_only) return timer_hwnd == 0;
  if (hwnd_filter == 0) return true;
  return is_self_or_descendant(timer_hwnd, hwnd_filter);
}

bool range_matches(UINT msg, UINT min, UINT max) {
  if (min == 0 && max == 0) return true;
  if (min <= max) return msg >= min && msg <= max;
  return msg >= min || msg <= max;
}

}  // namespace

bool take_due_timer(uint32_t hwnd_filter, bool thread_only, UINT min, UINT max, bool remove, MSG* out) {
  if (!range_matches(WM_TIMER, min, max)) return false;
  ThreadState& ts = thread_state();
  uint64_t now = k32::clock::now_us();
  for (ThreadTimer& t : ts.timers) {
    if (t.due_us > now || !window_matches(t.hwnd, hwnd_filter, thread_only)) continue;
    *out = MSG{to_hwnd(t.hwnd), WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now / 1000),
               POINT{0, 0}};
    if (remove) t.due_us = now + t.elapse_us;
    return true;
  }
  return false;
}

uint64_t next_timer_due_us() {
  ThreadState& ts = thread_state();
  if (ts.timers.empty()) return UINT64_MAX;
  uint64_t now = k32::clock::now_us();
  uint64_t next = UINT64_MAX;
  for (const ThreadTimer& t : ts.timers) next = std::min(next, t.due_us > now ? t.due_us - now : 0);
  return next;
}

void kill_window_timers(uint32_t hwnd) {
  auto& timers = thread_state().timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const ThreadTimer& t) { return t.hwnd == hwnd; }),
               timers.end());
}

bool is_timer_proc(uint32_t hwnd, UINT_PTR id, LPARAM proc) {
  for (const ThreadTimer& t : thread_state().timers)
    if (t.hwnd == hwnd && t.id == id && reinterpret_cast<LPARAM>(t.proc) == proc) return true;
  return false;
}

}  // namespace user32

using namespace user32;

extern "C" {

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  uint32_t hwnd = from_hwnd(hWnd);
  {
    Lock lock;
    if (hwnd != 0) {
      WindowRecord* w = find_window(hwnd);
      if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, UINT_PTR(0));
      if (!owned_by_this_thread(*w)) return k32::fail(ERROR_ACCESS_DENIED, UINT_PTR(0));
    }
    if (my_queue(lock) == nullptr) return 0;
  }
  uint64_t elapse_ms = std::clamp<uint64_t>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  uint64_t due = k32::clock::now_us() + elapse_ms * 1000;
  auto& timers = thread_state().timers;
  // Setting a timer that exists again restarts it with the new period and procedure.
  for (ThreadTimer& t : timers) {
    if (t.hwnd == hwnd && t.id == nIDEvent && (hwnd != 0 || nIDEvent != 0)) {
      t.elapse_us = elapse_ms * 1000;
      t.due_us = due;
      t.proc = lpTimerFunc;
      return hwnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
    }
  }
  UINT_PTR id = nIDEvent;
  if (hwnd == 0) {
    // A thread timer gets an identifier of its own.
    ProcessState& ps = ProcessState::get();
    std::lock_guard local(ps.mutex);
    do {
      id = ps.next_timer_id++;
    } while (id == 0 || std::any_of(timers.begin(), timers.end(), [&](const ThreadTimer& t) { return t.id == id; }));
  }
  timers.push_back(ThreadTimer{hwnd, id, elapse_ms * 1000, due, lpTimerFunc});
  return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  uint32_t hwnd = from_hwnd(hWnd);
  auto& timers = thread_state().timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const ThreadTimer& t) { return t.hwnd == hwnd && t.id == uIDEvent; });
  if (it == timers.end()) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  timers.erase(it);
  return TRUE;
}

}  // extern "C"
