// Kernel synchronisation and time: events and waits, spin locks and IRQL,
// fast mutexes, and the system time, all on the machine's clock.
//
// Kernel events live in driver memory; one dispatcher lock and condition
// stand behind all of them, as the dispatcher database does on Windows.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "clock.h"
#include "internal.h"
#include "objects.h"

namespace ntos {
namespace {

// Guards the state of every kernel event and fast mutex. Like the condition below it is left
// undeleted, so threads still running at exit can use it.
std::mutex& dispatcher_mutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
// One condition for all objects: a change to any of them wakes all waiters, and each must check
// its own object again.
std::condition_variable& dispatcher_changed() {
  static std::condition_variable* c = new std::condition_variable;
  return *c;
}

// A per-thread number that the routines below record and compare. Raising it does not keep other
// threads from running.
thread_local KIRQL t_irql = PASSIVE_LEVEL;

// 100 ns units between 1601-01-01 and the machine's "now".
LONGLONG system_time_now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// A wait's deadline in machine microseconds; nullopt for no time-out.
struct Deadline {
  bool infinite = true;
  uint64_t machine_us = 0;
};

// Negative time-outs are relative, others are absolute system times; an absolute time already
// past, zero included, becomes a deadline of now. Rounding up to whole microseconds keeps a wait
// from ending early: -15 is 15 units of 100 ns and gives 2 us.
Deadline deadline_of(const LARGE_INTEGER* timeout) {
  Deadline d;
  if (!timeout) return d;
  d.infinite = false;
  LONGLONG relative = timeout->QuadPart < 0 ? -timeout->QuadPart : timeout->QuadPart - system_time_now();
  if (relative < 0) relative = 0;
  d.machine_us = k32::clock::now_us() + static_cast<uint64_t>((relative + 9) / 10);
  return d;
}

// Milliseconds for a kernel32 wait until the deadline.
DWORD milliseconds_until(const Deadline& d) {
  if (d.infinite) return INFINITE;
  uint64_t now = k32::clock::now_us();
  if (now >= d.machine_us) return 0;
  // Rounded up, so that the wait does not end before the deadline: 1500 us left gives 2 ms.
  uint64_t ms = (d.machine_us - now + 999) / 1000;
  // A very long finite wait is capped one below INFINITE, which would otherwise mean no time-out
  // at all.
  return ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
}

// How long a timed wait on the dispatcher condition, which knows nothing of
// the machine clock, sleeps before it looks at the clock again: a clock
// stopped or stepped meanwhile (by another process) moves its deadline.
constexpr auto kClockLookRunning = std::chrono::milliseconds(100);
// Shorter than the running case because a manual clock gives no real time to sleep until; polling
// is how an advance gets noticed.
constexpr auto kClockLookManual = std::chrono::milliseconds(1);

// Waits on the dispatcher condition until `d`; false once the deadline passed.
bool wait_dispatcher(std::unique_lock<std::mutex>& lock, const Deadline& d) {
  // True means only that it is time to look again: the wake-up may be for another object, spurious
  // or a mere clock check. Callers therefore loop and test their own state.
  if (d.infinite) {
    dispatcher_changed().wait(lock);
    return true;
  }
  if (k32::clock::now_us() >= d.machine_us) return false;
  int64_t real = k32::clock::monotonic_deadline_ns(d.machine_us);
  if (real == INT64_MAX) {
    // Manual clock: only advances move time on.
    dispatcher_changed().wait_for(lock, kClockLookManual);
  } else {
    auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(real));
    // Sleeps to the deadline or for 100 ms, whichever is sooner. A wait of 250 ms thus wakes at
    // about 100, 200 and 250 ms and reads the machine clock each time.
    dispatcher_changed().wait_until(lock, std::min(until, std::chrono::steady_clock::now() + kClockLookRunning));
  }
  return true;
}

bool is_kernel_event(const void* object) {
  auto* e = static_cast<const KEVENT*>(object);
  return e->Header.Type == NotificationEvent || e->Header.Type == SynchronizationEvent;
}

// With the dispatcher lock held: true when `e` is signalled, consuming a
// synchronization event's signal when `consume`.
bool signalled(KEVENT* e, bool consume) {
  // A notification event stays signalled for all waiters until it is reset; a synchronization
  // event releases one, whose check clears it here under the lock.
  if (!e->Header.SignalState) return false;
  if (consume && e->Header.Type == SynchronizationEvent) e->Header.SignalState = 0;
  return true;
}

void note_raised_wait(const Deadline& d) {
  // Logs and lets the wait go on. A zero time-out gives a deadline that is not in the future, so
  // polling at raised IRQL is not reported.
  if (t_irql > APC_LEVEL && (d.infinite || d.machine_us > k32::clock::now_us()))
    log("KeWaitFor...: a wait at raised IRQL (a driver fault on Windows)");
}

// Events that belong to user handles are waited for through the Win32 call, not the dispatcher
// lock. Every object must be of that kind, as one wait cannot span both mechanisms.
NTSTATUS wait_user_events(ULONG count, PVOID objects[], WAIT_TYPE type, const Deadline& d) {
  std::vector<HANDLE> handles;
  for (ULONG i = 0; i < count; ++i) {
    ob::UserEvent* u = ob::as_user_event(objects[i]);
    if (!u) {
      log("KeWaitForMultipleObjects: kernel and user events cannot be mixed in one wait");
      return STATUS_INVALID_PARAMETER;
    }
    handles.push_back(u->handle);
  }
  DWORD r = WaitForMultipleObjects(count, handles.data(), type == WaitAll, milliseconds_until(d));
  if (r == WAIT_TIMEOUT) return STATUS_TIMEOUT;
  // The position of the satisfied handle carries over: index 2 becomes STATUS_WAIT_0 + 2. Results
  // outside this range, such as WAIT_FAILED, end up as STATUS_INVALID_HANDLE.
  if (r < WAIT_OBJECT_0 + count) return static_cast<NTSTATUS>(STATUS_WAIT_0 + (r - WAIT_OBJECT_0));
  return STATUS_INVALID_HANDLE;
}

}  // namespace
}  // namespace ntos

extern "C" {

VOID NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State) {
  if (!Event) return;
  std::lock_guard lock(ntos::dispatcher_mutex());
  // Any type other than SynchronizationEvent is stored as a notification event, so
  // is_kernel_event() accepts what was set up here.
  Event->Header.Type = static_cast<UCHAR>(Type == SynchronizationEvent ? SynchronizationEvent : NotificationEvent);
  Event->Header.Absolute = 0;
  Event->Header.Size = sizeof(KEVENT) / sizeof(LONG);
  Event->Header.Inserted = 0;
  Event->Header.SignalState = State ? 1 : 0;
  // Set up as an empty list; the waits here sleep on the shared condition and do not queue on it.
  InitializeListHead(&Event->Header.WaitListHead);
}

LONG NTAPI KeSetEvent(PRKEVENT Event, KPRIORITY Increment, BOOLEAN Wait) {
  if (!Event) return 0;
  if (ntos::ob::UserEvent* u = ntos::ob::as_user_event(Event)) {
    // SetEvent does not report the earlier state, so 0 is returned for user events. Increment and
    // Wait have no effect on either kind.
    SetEvent(u->handle);
    return 0;
  }
  LONG previous;
  {
    std::lock_guard lock(ntos::dispatcher_mutex());
    previous = Event->Header.SignalState;
    Event->Header.SignalState = 1;
  }
  // Nothing of the event is touched after the lock: a waiter may free it now.
  ntos::dispatcher_changed().notify_all();
  return previous;
}

LONG NTAPI KeResetEvent(PRKEVENT Event) {
  if (!Event) return 0;
  if (ntos::ob::UserEvent* u = ntos::ob::as_user_event(Event)) {
    ResetEvent(u->handle);
    return 0;
  }
  // No notification is needed, since clearing a signal cannot satisfy a wait.
  std::lock_guard lock(ntos::dispatcher_mutex());
  LONG previous = Event->Header.SignalState;
  Event->Header.SignalState = 0;
  return previous;
}

VOID NTAPI KeClearEvent(PRKEVENT Event) { KeResetEvent(Event); }

LONG NTAPI KeReadStateEvent(PRKEVENT Event) {
  if (!Event || ntos::ob::as_user_event(Event)) return 0;
  std::lock_guard lock(ntos::dispatcher_mutex());
  return Event->Header.SignalState;
}

// Waits for one or all of up to MAXIMUM_WAIT_OBJECTS events. WaitReason, WaitMode and Alertable
// have no influence, so no wait ends early for an alert. The objects are tested before the
// deadline, so a zero time-out still picks up an event that is already signalled.
NTSTATUS NTAPI KeWaitForMultipleObjects(ULONG Count, PVOID Object[], WAIT_TYPE WaitType, KWAIT_REASON WaitReason,
                                        KPROCESSOR_MODE WaitMode, BOOLEAN Alertable, PLARGE_INTEGER Timeout,
                                        PKWAIT_BLOCK WaitBlockArray) {
  if (Count == 0 || Count > MAXIMUM_WAIT_OBJECTS || !Object) return STATUS_INVALID_PARAMETER;
  // The array is demanded as on Windows, but its contents are not used.
  if (Count > THREAD_WAIT_OBJECTS && !WaitBlockArray) return STATUS_INVALID_PARAMETER;
  // Fixed once before the loop, so repeated wake-ups do not lengthen a relative time-out.
  ntos::Deadline deadline = ntos::deadline_of(Timeout);
  ntos::note_raised_wait(deadline);
  for (ULONG i = 0; i < Count; ++i)
    if (!Object[i]) return STATUS_INVALID_PARAMETER;
  // The first object decides which of the two mechanisms serves the whole wait.
  if (ntos::ob::as_user_event(Object[0])) return ntos::wait_user_events(Count, Object, WaitType, deadline);
  for (ULONG i = 0; i < Count; ++i) {
    if (!ntos::is_kernel_event(Object[i])) {
      ntos::log("KeWaitForMultipleObjects: an object that is not an event");
      return STATUS_INVALID_PARAMETER;
    }
  }
  std::unique_lock lock(ntos::dispatcher_mutex());
  for (;;) {
    if (WaitType == WaitAny) {
      // The lowest signalled index wins and only its signal is consumed; events after it keep
      // theirs.
      for (ULONG i = 0; i < Count; ++i)
        if (ntos::signalled(static_cast<KEVENT*>(Object[i]), true)) return static_cast<NTSTATUS>(STATUS_WAIT_0 + i);
    } else {
      bool all = true;
      // First pass tests without consuming, the second takes the signals, both under one lock. If
      // A is signalled and B is not, A keeps its signal for other waiters.
      for (ULONG i = 0; i < Count && all; ++i) all = ntos::signalled(static_cast<KEVENT*>(Object[i]), false);
      if (all) {
        for (ULONG i = 0; i < Count; ++i) ntos::signalled(static_cast<KEVENT*>(Object[i]), true);
        return STATUS_WAIT_0;
      }
    }
    if (!ntos::wait_dispatcher(lock, deadline)) return STATUS_TIMEOUT;
  }
}

NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                                     BOOLEAN Alertable, PLARGE_INTEGER Timeout) {
  PVOID objects[1] = {Object};
  // With a single object the satisfied index is 0, so success comes back as STATUS_WAIT_0, which
  // equals STATUS_SUCCESS.
  return KeWaitForMultipleObjects(1, objects, WaitAny, WaitReason, WaitMode, Alertable, Timeout, nullptr);
}

VOID NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock) {
  if (SpinLock) __atomic_store_n(SpinLock, 0, __ATOMIC_RELEASE);
}

VOID NTAPI KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK SpinLock) {
  for (unsigned spins = 0;;) {
    // The exchange returns the old value, so zero means this thread took the lock. After a failure
    // the inner loop only reads until the lock looks free, which spares the cache line, and then
    // the exchange is tried again.
    if (!__atomic_exchange_n(SpinLock, 1, __ATOMIC_ACQUIRE)) return;
    while (__atomic_load_n(SpinLock, __ATOMIC_RELAXED)) {
      // The count runs across the whole call: after 999 pauses each further look yields the
      // processor.
      if (++spins < 1000)
        __builtin_ia32_pause();
      else
        sched_yield();  // the holder may be descheduled: ours is a user-mode kernel
    }
  }
}

// The release store pairs with the acquire exchange, making the holder's writes visible to the
// next owner.
VOID NTAPI KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK SpinLock) { __atomic_store_n(SpinLock, 0, __ATOMIC_RELEASE); }

VOID NTAPI KeAcquireSpinLock(PKSPIN_LOCK SpinLock, PKIRQL OldIrql) {
  // Raised before the lock is taken and lowered after it is released, so the thread holds the lock
  // at DISPATCH_LEVEL throughout.
  KeRaiseIrql(DISPATCH_LEVEL, OldIrql);
  KeAcquireSpinLockAtDpcLevel(SpinLock);
}

VOID NTAPI KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql) {
  KeReleaseSpinLockFromDpcLevel(SpinLock);
  KeLowerIrql(NewIrql);
}

KIRQL NTAPI KeGetCurrentIrql(void) { return ntos::t_irql; }

VOID NTAPI KeRaiseIrql(KIRQL NewIrql, PKIRQL OldIrql) {
  if (OldIrql) *OldIrql = ntos::t_irql;
  // Reported only; the new level is set regardless.
  if (NewIrql < ntos::t_irql) ntos::log("KeRaiseIrql: the new IRQL is below the current one");
  ntos::t_irql = NewIrql;
}

VOID NTAPI KeLowerIrql(KIRQL NewIrql) { ntos::t_irql = NewIrql; }

VOID NTAPI ExInitializeFastMutex(PFAST_MUTEX FastMutex) {
  if (!FastMutex) return;
  std::lock_guard lock(ntos::dispatcher_mutex());
  // Count is 1 while free and 0 while held.
  FastMutex->Count = 1;
  FastMutex->Owner = nullptr;
  FastMutex->Contention = 0;
}

VOID NTAPI ExAcquireFastMutex(PFAST_MUTEX FastMutex) {
  std::unique_lock lock(ntos::dispatcher_mutex());
  // Not recursive: a thread that acquires it twice waits for itself. Contention grows with each
  // failed look, so wake-ups meant for other objects count too.
  while (FastMutex->Count != 1) {
    ++FastMutex->Contention;
    ntos::dispatcher_changed().wait(lock);
  }
  FastMutex->Count = 0;
  // Kept in the mutex itself, which works because one thread holds it at a time.
  FastMutex->OldIrql = ntos::t_irql;
  ntos::t_irql = APC_LEVEL;
}

VOID NTAPI ExReleaseFastMutex(PFAST_MUTEX FastMutex) {
  KIRQL old;
  {
    std::lock_guard lock(ntos::dispatcher_mutex());
    FastMutex->Count = 1;
    // Read before the lock is dropped; afterwards another thread may acquire the mutex and
    // overwrite OldIrql.
    old = static_cast<KIRQL>(FastMutex->OldIrql);
  }
  ntos::t_irql = old;
  ntos::dispatcher_changed().notify_all();
}

VOID NTAPI KeQuerySystemTime(PLARGE_INTEGER CurrentTime) {
  if (CurrentTime) CurrentTime->QuadPart = ntos::system_time_now();
}

// Microseconds times ten, in the 100 ns units of interrupt time.
ULONGLONG NTAPI KeQueryInterruptTime(void) { return k32::clock::now_us() * 10; }

LARGE_INTEGER NTAPI KeQueryPerformanceCounter(PLARGE_INTEGER PerformanceFrequency) {
  // Ten million counts a second matches the 100 ns unit of the counter. The clock beneath counts
  // whole microseconds, so the value moves in steps of 10.
  if (PerformanceFrequency) PerformanceFrequency->QuadPart = 10'000'000;
  LARGE_INTEGER counter;
  counter.QuadPart = static_cast<LONGLONG>(k32::clock::now_us() * 10);
  return counter;
}

// The clock tick is 15.625 ms, as on a uniprocessor Windows PC.
ULONG NTAPI KeQueryTimeIncrement(void) { return 156250; }

VOID NTAPI KeQueryTickCount(PLARGE_INTEGER TickCount) {
  // One second is 10,000,000 units, and divided by 156250 that makes 64 ticks.
  if (TickCount) TickCount->QuadPart = static_cast<LONGLONG>(k32::clock::now_us() * 10 / KeQueryTimeIncrement());
}

NTSTATUS NTAPI KeDelayExecutionThread(KPROCESSOR_MODE WaitMode, BOOLEAN Alertable, PLARGE_INTEGER Interval) {
  if (!Interval) return STATUS_INVALID_PARAMETER;
  // Same rules as for a wait: a negative interval is a duration, a positive one a system time, and
  // one already past sets the deadline to now.
  ntos::Deadline d = ntos::deadline_of(Interval);
  ntos::note_raised_wait(d);
  k32::clock::sleep_until_us(d.machine_us);
  return STATUS_SUCCESS;
}

VOID NTAPI KeStallExecutionProcessor(ULONG MicroSeconds) {
  // A manual clock moves only when it is advanced, so the busy loop below could spin without end;
  // the stall is skipped instead.
  if (k32::clock::is_manual()) return;
  uint64_t until = k32::clock::now_us() + MicroSeconds;
  while (k32::clock::now_us() < until) __builtin_ia32_pause();
}

}  // extern "C"
