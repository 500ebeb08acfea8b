/*
 * Passes a single turn between threads: whoever finds busy_ clear takes it at once, and later
 * callers queue a Waiter and sleep until leave() or cancel_file() sets its event. One spin lock
 * covers busy_ and the list, and waiters are listed only while busy_ is set.
 */
#include "serial_queue.h"

namespace quenphys {

void SerialQueue::initialize() {
  KeInitializeSpinLock(&lock_);
  InitializeListHead(&waiting_);
  busy_ = false;
}

bool SerialQueue::enter(Waiter* waiter, PFILE_OBJECT file, bool cancellable) {
  waiter->file = file;
  waiter->cancellable = cancellable;
  waiter->cancelled = false;
  KeInitializeEvent(&waiter->turn, NotificationEvent, FALSE);
  KIRQL irql;
  KeAcquireSpinLock(&lock_, &irql);
  if (!busy_) {
    busy_ = true;
    KeReleaseSpinLock(&lock_, irql);
    return true;
  }
  InsertTailList(&waiting_, &waiter->link);
  KeReleaseSpinLock(&lock_, irql);
  KeWaitForSingleObject(&waiter->turn, Executive, KernelMode, FALSE, nullptr);
  // A cancelled waiter was taken off the list without getting the turn, so its caller must not
  // call leave().
  return !waiter->cancelled;
}

bool SerialQueue::try_enter() {
  KIRQL irql;
  KeAcquireSpinLock(&lock_, &irql);
  const bool free = !busy_;
  // Right in both cases: a free queue is taken here, and a busy one already held true.
  busy_ = true;
  KeReleaseSpinLock(&lock_, irql);
  return free;
}

void SerialQueue::leave() {
  KIRQL irql;
  KeAcquireSpinLock(&lock_, &irql);
  if (IsListEmpty(&waiting_)) {
    busy_ = false;
  } else {
    // The turn passes straight to the next waiter; the queue stays busy.
    Waiter* next = CONTAINING_RECORD(RemoveHeadList(&waiting_), Waiter, link);
    KeSetEvent(&next->turn, IO_NO_INCREMENT, FALSE);
  }
  KeReleaseSpinLock(&lock_, irql);
}

void SerialQueue::cancel_file(PFILE_OBJECT file) {
  KIRQL irql;
  KeAcquireSpinLock(&lock_, &irql);
  for (PLIST_ENTRY entry = waiting_.Flink; entry != &waiting_;) {
    Waiter* waiter = CONTAINING_RECORD(entry, Waiter, link);
    // Step on before the event is set: the Waiter lives in the sleeping thread's stack frame,
    // which may be gone once it wakes.
    entry = entry->Flink;
    if (!waiter->cancellable || (file && waiter->file != file)) continue;
    RemoveEntryList(&waiter->link);
    waiter->cancelled = true;
    KeSetEvent(&waiter->turn, IO_NO_INCREMENT, FALSE);
  }
  KeReleaseSpinLock(&lock_, irql);
}

}  // namespace quenphys
