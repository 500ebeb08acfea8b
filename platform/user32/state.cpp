/*
 * Keeps a process's windows and procedure handles, gives a thread its message queue and carries
 * out the messages sent to that queue. ProcessState is one per process and guarded by its own
 * mutex; queue and message records lie in a table worked on under Lock. A thread remembers its
 * queue by index and generation, so a slot since freed and claimed again does not pass for its
 * own. my_queue claims the slot at first need, and answer_sent_messages runs each sent message
 * through call_window_proc and leaves the result for the sender.
 */
#include "state.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "clock.h"
#include "process_identity.h"
#include "window_layer.h"

namespace user32 {
namespace {

// Procedure handles look like this, so CallWindowProcA tells them from addresses.
constexpr uint32_t kProcHandleBase = 0xFFFF0000u;
// At most 0xFFFE procedures get a handle, so the highest is 0xFFFFFFFE and -1 is never one.
constexpr uint32_t kProcHandleMax = 0xFFFFu;

thread_local ThreadState t_state;

void after_fork_in_child() {
  ProcessState::get().reset_after_fork();
  // The forking thread's queue and timers stay with the parent.
  t_state.queue = kMaxQueues;
  // With the index out of range as well, the child's next my_queue claims a queue of its own.
  t_state.generation = 0;
  t_state.timers.clear();
}

}  // namespace

ProcessState& ProcessState::get() {
  static ProcessState* s = [] {
    auto* p = new ProcessState;  // never destroyed: threads may still end after exit begins
    p->pid = getpid();
    p->start = k32::process_start_time(p->pid);
    pthread_atfork(nullptr, nullptr, after_fork_in_child);
    return p;
  }();
  return *s;
}

void ProcessState::reset_after_fork() {
  // Another thread may have held the mutex at the fork; it does not exist in the child and would
  // never unlock it, so a new mutex is built in place.
  new (&mutex) std::mutex;
  windows.clear();
  pid = getpid();
  start = k32::process_start_time(pid);
}

WNDPROC ProcessState::proc_of(uint32_t hwnd) {
  std::lock_guard lock(mutex);
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second.proc;
}

LONG ProcessState::proc_handle(WNDPROC proc) {
  if (proc == nullptr) return 0;
  std::lock_guard lock(mutex);
  // A procedure keeps one handle however often it is asked for: the first one stored, at index 0,
  // is 0xFFFF0001. Entries must not move, as the handle is the index.
  for (size_t i = 0; i < proc_handles.size(); ++i)
    if (proc_handles[i] == proc) return static_cast<LONG>(kProcHandleBase + i + 1);
  if (proc_handles.size() >= kProcHandleMax - 1) return 0;
  proc_handles.push_back(proc);
  return static_cast<LONG>(kProcHandleBase + proc_handles.size());
}

WNDPROC ProcessState::resolve_proc(LONG_PTR value) {
  auto v = static_cast<uint64_t>(value);
  uint32_t low = static_cast<uint32_t>(v);
  // A handle is negative as a LONG, so widened to 64 bits its upper half is all ones, or zero if
  // it went through an unsigned type.
  bool handle_shape = (v >> 32) == 0 || (v >> 32) == 0xFFFFFFFFu;
  if (handle_shape && low > kProcHandleBase) {
    std::lock_guard lock(mutex);
    size_t i = low - kProcHandleBase - 1;
    if (i < proc_handles.size()) return proc_handles[i];
  }
  // Anything that names no stored entry is taken as a plain address.
  return reinterpret_cast<WNDPROC>(value);
}

ThreadState& thread_state() { return t_state; }

pid_t current_tid() {
  static thread_local pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  return tid;
}

DWORD message_time() { return static_cast<DWORD>(k32::clock::now_us() / 1000); }

uint32_t my_queue_index() { return t_state.queue; }

QueueRecord* my_queue(Lock& lock) {
  ThreadState& ts = t_state;
  if (QueueRecord* q = queue_at(ts.queue, ts.generation)) return q;
  Table& t = table();
  ProcessState& ps = ProcessState::get();
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (uint32_t i = 0; i < kMaxQueues; ++i) {
      QueueRecord& q = t.queues[i];
      if (q.generation != 0) continue;
      uint32_t generation = t.header.next_queue_generation++;
      // Generation 0 marks a free slot, so the counter skips it when it wraps.
      if (generation == 0) generation = t.header.next_queue_generation++;
      clear_queue(q);
      q.generation = generation;
      q.pid = ps.pid;
      q.start = ps.start;
      q.tid = static_cast<uint32_t>(current_tid());
      ts.queue = i;
      ts.generation = generation;
      ts.seen_change = load_word(q.change);
      return &q;
    }
    // The second attempt can use slots the sweep has freed.
    sweep_dead_processes();
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

ThreadState::~ThreadState() {
  // The thread is ending: its windows and its queue go with it, without
  // messages (there is nobody left to run the procedures).
  if (queue >= kMaxQueues) return;
  ProcessState& ps = ProcessState::get();
  pid_t tid = current_tid();
  {
    std::lock_guard local(ps.mutex);
    for (auto it = ps.windows.begin(); it != ps.windows.end();)
      it = it->second.tid == tid ? ps.windows.erase(it) : std::next(it);
  }
  // The process mutex is released by now, so the two locks are not held together here.
  Lock lock;
  if (queue_at(queue, generation) && table().queues[queue].pid == ps.pid) free_queue(queue);
  queue = kMaxQueues;
}

LRESULT call_window_proc(uint32_t hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Window calls another thread asked this one to carry out.
  if (layer::is_layer_call(msg)) return layer::answer_layer_call(hwnd, msg, wparam, lparam);
  WNDPROC proc = ProcessState::get().proc_of(hwnd);
  if (proc == nullptr) return 0;
  return proc(to_hwnd(hwnd), msg, wparam, lparam);
}

bool answer_sent_messages(Lock& lock, QueueRecord*& queue) {
  ThreadState& ts = t_state;
  bool any = false;
  while (queue != nullptr && queue->sent.head != 0 && queue->sent.head <= kMaxMessages) {
    uint32_t ref = queue->sent.head;
    // Unlinked before the lock is let go, so a nested call from the procedure does not answer it
    // again.
    unlink(queue->sent, 0, ref);
    MessageRecord& m = message(ref);
    m.state = MessageState::kSentProcessing;
    uint32_t hwnd = m.hwnd;
    UINT msg = m.message;
    WPARAM wparam = m.wparam;
    LPARAM lparam = m.lparam;
    // The procedure may send messages or wait for other threads, so it runs without the lock, on
    // values copied out of the record.
    lock.unlock();
    LRESULT result = call_window_proc(hwnd, msg, wparam, lparam);
    lock.relock();
    MessageRecord& done = message(ref);
    if (done.state == MessageState::kSentProcessing) {
      QueueRecord* sender = done.sender_gone ? nullptr : queue_at(done.sender_queue, done.sender_generation);
      if (sender == nullptr) {
        free_message(ref);
      } else {
        done.result = result;
        done.state = MessageState::kSentDone;
        bump(sender->change);
        lock.wake_later(&sender->change);
      }
    }
    // The procedure may have changed the queue's standing; the caller's pointer is renewed too,
    // and becomes null if the queue is gone.
    queue = queue_at(ts.queue, ts.generation);
    any = true;
  }
  return any;
}

bool is_self_or_descendant(uint32_t hwnd, uint32_t ancestor) {
  // The step limit ends the walk even if the parent links form a loop.
  for (uint32_t steps = 0; hwnd != 0 && steps < kMaxWindows; ++steps) {
    if (hwnd == ancestor) return true;
    WindowRecord* w = find_window(hwnd);
    if (w == nullptr || !(w->flags & kWindowChild)) return false;
    hwnd = w->parent;
  }
  return false;
}

}  // namespace user32
