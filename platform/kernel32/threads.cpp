// Threads: CreateThread, exit codes, priorities, and a thread handle that is
// signalled when the thread ends.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>

#include "object_table.h"

namespace k32 {
namespace {
using namespace objects;

// Runs each Win32 thread as a detached pthread, described by a Thread object that its handles and
// the running thread share. CreateThread makes the object and a slot in the object table, passes
// the object to run_thread, and waits for the new thread to publish its id before giving out a
// handle. However the start routine is left, by return or by ExitThread, mark_ended settles the
// exit code and then signals the slot that waiters watch. Calls on the current-thread
// pseudo-handle skip the handle lookup and use thread-local state.
struct Thread : Object {
  std::shared_ptr<SlotRef> ended;  // a thread-exit object, signalled when the thread ends
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  // 0 until the thread runs; CreateThread blocks on that value.
  std::atomic<uint32_t> tid{0};
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  std::atomic<bool> finished{false};
  // Tells whether a code was given, since exit_code alone starts as STILL_ACTIVE and a thread may
  // also return that very value.
  std::atomic<bool> code_set{false};
  std::atomic<DWORD> exit_code{STILL_ACTIVE};

  const char* type_name() const override { return "Thread"; }
  // Sends a wait on the thread's handle to the slot in the table, which is what the wait code can
  // lock and sleep on.
  std::shared_ptr<Object> wait_target() override { return ended; }
};

// Not an owner: run_thread's own shared_ptr keeps the object alive for as long as this is set.
thread_local Thread* t_self = nullptr;                 // threads made by CreateThread
thread_local int t_priority = THREAD_PRIORITY_NORMAL;  // every other thread

bool valid_priority(int p) {
  switch (p) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
      return true;
    default:
      return false;
  }
}

// Time-critical threads run round-robin real-time where the process may do
// that; elsewhere the priority is only recorded. Nothing depends on it.
void apply_priority(uint32_t tid, int priority) {
  // The scheduler calls take 0 to mean the calling thread, so an unknown id would change the wrong
  // thread.
  if (tid == 0) return;
  sched_param param{};
  if (priority == THREAD_PRIORITY_TIME_CRITICAL) {
    param.sched_priority = 1;
    sched_setscheduler(static_cast<pid_t>(tid), SCHED_RR, &param);
  } else if (sched_getscheduler(static_cast<pid_t>(tid)) == SCHED_RR) {
    // sched_priority is still 0 here, the only value SCHED_OTHER accepts. Threads that aren't
    // round-robin are left untouched.
    sched_setscheduler(static_cast<pid_t>(tid), SCHED_OTHER, &param);
  }
}

// The order matters: the exit code and `finished` are stored before the slot is signalled, so
// whoever wakes from a wait on the thread reads its final code and not STILL_ACTIVE.
void mark_ended(Thread& t) {
  abandon_thread_mutexes();
  // Reached without a code when the thread unwinds by some way other than a return or ExitThread.
  if (!t.code_set.load()) t.exit_code.store(0);
  t.finished.store(true);
  SlotRef& ended = *t.ended;
  bool wake;
  {
    Table::Locked lock(ended.table());
    // Taking a thread object in a wait doesn't lower the count, so the handle stays signalled for
    // every later wait.
    ended.slot().count = 1;
    wake = ended.table().sleepers(ended.index());
  }
  ended.table().publish(ended.index(), wake);
}

struct Start {
  std::shared_ptr<Thread> thread;
};

void* run_thread(void* arg) {
  // Moves the reference out before the carrier is freed, so the object outlives the creator's
  // handle.
  std::shared_ptr<Thread> self = std::move(static_cast<Start*>(arg)->thread);
  delete static_cast<Start*>(arg);
  t_self = self.get();
  int priority = self->priority.load();
  self->tid.store(self_tid());
  self->tid.notify_all();
  if (priority != THREAD_PRIORITY_NORMAL) apply_priority(self_tid(), priority);
  // Declared after `self`, so it is destroyed first, while the Thread is still there.
  struct Ending {  // runs on return and on ExitThread (pthread_exit unwinds the stack)
    Thread& thread;
    ~Ending() {
      mark_ended(thread);
      t_self = nullptr;
    }
  } ending{*self};
  DWORD code = self->start(self->parameter);
  self->exit_code.store(code);
  self->code_set.store(true);
  return nullptr;
}

std::shared_ptr<Thread> thread_of(HANDLE h) { return lookup_as<Thread>(h); }

}  // namespace
}  // namespace k32

using namespace k32;
using namespace k32::objects;

extern "C" {

// Returns a handle only once the new thread is running and its id is known. Failures before that
// leave nothing running and return null with the last error set.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD creation_flags, LPDWORD thread_id) {
  if (!start) return fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  // A suspended thread could never be resumed: there is no ResumeThread.
  if (creation_flags & CREATE_SUSPENDED) return fail(ERROR_NOT_SUPPORTED, HANDLE{nullptr});
  auto thread = std::make_shared<Thread>();
  thread->start = start;
  thread->parameter = parameter;
  std::shared_ptr<Table> table = Table::current();
  {
    Table::Guard guard(*table);
    thread->ended = table->create(Kind::Thread, {});
  }
  if (!thread->ended) return fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Nobody joins the thread; its end is seen through the slot instead.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stack_size) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // At least 64 KiB, rounded up to whole pages: with 4096-byte pages, 100000 becomes 25 pages,
    // or 102400 bytes. A size of 0 keeps the pthread default.
    size_t bytes = std::max<size_t>(stack_size, 64 * 1024);
    pthread_attr_setstacksize(&attr, (bytes + page - 1) / page * page);
  }
  auto* arg = new Start{thread};
  pthread_t id;
  int r = pthread_create(&id, &attr, run_thread, arg);
  pthread_attr_destroy(&attr);
  if (r != 0) {
    // run_thread frees the argument, but it never started.
    delete arg;
    return fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
  }
  thread->tid.wait(0);  // the id is the new thread's own, known once it runs
  if (thread_id) *thread_id = thread->tid.load();
  // The thread may have ended already; its object still holds the code, so the handle works all
  // the same.
  return insert_handle(thread);
}

// For a thread made by CreateThread the code is stored first, because pthread_exit unwinds into
// the Ending destructor, which reads it.
void WINAPI ExitThread(DWORD exit_code) {
  if (t_self) {
    t_self->exit_code.store(exit_code);
    t_self->code_set.store(true);
  }
  pthread_exit(nullptr);
}

HANDLE WINAPI GetCurrentThread(void) { return kCurrentThread; }

DWORD WINAPI GetCurrentThreadId(void) { return self_tid(); }

BOOL WINAPI SetThreadPriority(HANDLE h, int priority) {
  if (!valid_priority(priority)) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (h == kCurrentThread) {
    if (t_self)
      t_self->priority.store(priority);
    else
      t_priority = priority;
    apply_priority(self_tid(), priority);
    return TRUE;
  }
  auto thread = thread_of(h);
  if (!thread) return fail(ERROR_INVALID_HANDLE, FALSE);
  thread->priority.store(priority);
  // The system may give an ended thread's id to another thread, so only the record changes then.
  if (!thread->finished.load()) apply_priority(thread->tid.load(), priority);
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE h) {
  if (h == kCurrentThread) return t_self ? t_self->priority.load() : t_priority;
  auto thread = thread_of(h);
  if (!thread) return fail(ERROR_INVALID_HANDLE, THREAD_PRIORITY_ERROR_RETURN);
  return thread->priority.load();
}

BOOL WINAPI GetExitCodeThread(HANDLE h, LPDWORD exit_code) {
  if (!exit_code) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (h == kCurrentThread) {
    *exit_code = STILL_ACTIVE;
    // A thread that can ask is still running.
    return TRUE;
  }
  auto thread = thread_of(h);
  if (!thread) return fail(ERROR_INVALID_HANDLE, FALSE);
  *exit_code = thread->finished.load() ? thread->exit_code.load() : static_cast<DWORD>(STILL_ACTIVE);
  return TRUE;
}

}  // extern "C"
