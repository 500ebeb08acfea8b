// What user32 keeps inside one process: its window classes, the procedures
// of its windows, and each thread's queue reference and timers.
#pragma once

#include <sys/types.h>

#include <windows.h>
#include <winuser.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "table.h"

namespace user32 {

struct WindowClass {
  std::string name;
  std::string menu_name;
  uint32_t atom = 0;
  WNDCLASSEXA info{};  // the strings point into `name` and `menu_name`
};

// What this process knows of one of its windows beside the shared record.
struct LocalWindow {
  WNDPROC proc = nullptr;
  uint32_t class_atom = 0;
  pid_t tid = 0;
};

struct ThreadTimer {
  uint32_t hwnd = 0;
  UINT_PTR id = 0;
  uint64_t elapse_us = 0;
  uint64_t due_us = 0;
  TIMERPROC proc = nullptr;
};

class ProcessState {
 public:
  static ProcessState& get();

  std::mutex mutex;
  std::map<std::string, WindowClass> classes;  // by lower-case name
  std::unordered_map<uint32_t, LocalWindow> windows;
  std::vector<WNDPROC> proc_handles;  // 32-bit stand-ins for procedures (GetWindowLongA)
  UINT_PTR next_timer_id = 1;

  int32_t pid = 0;
  uint64_t start = 0;

  WNDPROC proc_of(uint32_t hwnd);
  // A procedure as a 32-bit value, and back.
  LONG proc_handle(WNDPROC proc);
  WNDPROC resolve_proc(LONG_PTR value);

  void reset_after_fork();
};

struct ThreadState {
  uint32_t queue = kMaxQueues;  // none yet
  uint32_t generation = 0;
  uint32_t seen_change = 0;      // the queue's change word when this thread last looked
  std::vector<ThreadTimer> timers;
  ~ThreadState();
};

// The class `name` names in this process (a string or MAKEINTATOM), ps.mutex held.
const WindowClass* find_class(ProcessState& ps, LPCSTR name);

ThreadState& thread_state();
pid_t current_tid();

// The calling thread's queue, made on first use; nullptr with the last error
// set when every queue slot is taken.
QueueRecord* my_queue(Lock& lock);
// The calling thread's queue index when it has one (kMaxQueues otherwise).
uint32_t my_queue_index();

inline bool owned_by_this_thread(const WindowRecord& w) {
  return w.owner_pid == ProcessState::get().pid && w.owner_tid == static_cast<uint32_t>(current_tid());
}

// Calls the procedure of a window of this thread directly.
LRESULT call_window_proc(uint32_t hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Answers every message other threads have sent to the calling thread.
// Takes and gives back the lock around each call. True when any was answered.
bool answer_sent_messages(Lock& lock, QueueRecord*& queue);

// Timers of the calling thread (timer.cpp).
// The WM_TIMER due for a window matching the filter, if any; with `remove` the
// timer starts its next period.
bool take_due_timer(uint32_t hwnd_filter, bool thread_only, UINT min, UINT max, bool remove, MSG* out);
// Microseconds until the calling thread's next timer is due (UINT64_MAX when none).
uint64_t next_timer_due_us();
void kill_window_timers(uint32_t hwnd);
bool is_timer_proc(uint32_t hwnd, UINT_PTR id, LPARAM proc);

// Window titles in the table (the lock is taken inside).
void set_window_title(uint32_t hwnd, const char* text);
int get_window_title(uint32_t hwnd, char* buffer, int size);
int get_window_title_length(uint32_t hwnd);

// Whether `hwnd` is `ancestor` or one of its descendants (lock held).
bool is_self_or_descendant(uint32_t hwnd, uint32_t ancestor);

// The time stamp of a message: milliseconds of machine time.
DWORD message_time();

}  // namespace user32
