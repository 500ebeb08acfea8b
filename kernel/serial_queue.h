// A driver-managed request queue that starts one request at a time, in
// arrival order. Each request runs in the thread that issued it, at passive
// level, once every request before it has completed: a handler may sleep and
// wait, and requests that must map into their caller run in its context.
#pragma once

#include <ntddk.h>

namespace quenphys {

class SerialQueue {
 public:
  void initialize();

  // Runs `handler(irp)` in the queue's turn; the handler completes the
  // request. A request cancelled while it waits completes with STATUS_CANCELLED.
  template <class Handler>
  NTSTATUS run(PIRP irp, Handler&& handler) {
    Waiter waiter;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (!enter(&waiter, stack->FileObject, true)) {
      irp->IoStatus.Status = STATUS_CANCELLED;
      irp->IoStatus.Information = 0;
      IoCompleteRequest(irp, IO_NO_INCREMENT);
      return STATUS_CANCELLED;
    }
    NTSTATUS status = handler(irp);
    leave();
    return status;
  }

  // Runs `work` in the queue's turn without a request (start, stop, removal).
  template <class Work>
  void exclusive(Work&& work) {
    Waiter waiter;
    enter(&waiter, nullptr, false);
    work();
    leave();
  }

  // Runs `work` in the queue's turn when nothing holds or waits for it;
  // false, without running it, otherwise. Does not wait: a DPC may call it.
  template <class Work>
  bool try_exclusive(Work&& work) {
    if (!try_enter()) return false;
    work();
    leave();
    return true;
  }

  // Cancels the requests of `file` that still wait for their turn (cleanup);
  // with no file, every waiting request (removal).
  void cancel_file(PFILE_OBJECT file);

 private:
  struct Waiter {
    LIST_ENTRY link;
    KEVENT turn;
    PFILE_OBJECT file;
    bool cancellable;
    bool cancelled;
  };
  // Waits for the turn; false when the wait was cancelled instead.
  bool enter(Waiter* waiter, PFILE_OBJECT file, bool cancellable);
  // Takes the turn when it is free; false otherwise.
  bool try_enter();
  // Hands the turn to the next waiter.
  void leave();

  KSPIN_LOCK lock_ = 0;
  LIST_ENTRY waiting_;
  bool busy_ = false;
};

}  // namespace quenphys
