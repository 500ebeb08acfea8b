/*
 * Runs requests one at a time. QueueIrp starts one at once on the caller's thread when nothing is
 * running, else parks it in waiting_ with a cancel routine; Complete ends the running one, picks
 * the next under mutex_ and passes it through handoff_ to the worker thread, which starts it.
 * StartIo must lead to Complete, or the queue stays busy. Whoever gets a non-null routine back
 * from IoSetCancelRoutine(irp, nullptr) completes a waiting request; otherwise its cancel routine
 * does.
 */
#include "kit/serial_queue.h"

#include <algorithm>
#include <vector>

namespace kit {

SerialQueue::SerialQueue() : worker_([this] { worker(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

NTSTATUS SerialQueue::QueueIrp(PIRP irp) {
  IoMarkIrpPending(irp);
  std::unique_lock lock(mutex_);
  if (!current_) {
    current_ = irp;
    // StartIo may call Complete before it returns, and Complete takes mutex_, so the lock has to
    // be dropped first.
    lock.unlock();
    start(irp);
    return STATUS_PENDING;
  }
  irp->Tail.Overlay.DriverContext[0] = this;
  IoSetCancelRoutine(irp, cancel);
  // Cancel is read after the routine is set, so a cancel that came earlier is not missed. If the
  // routine is already gone, cancel() is running; it waits for mutex_, then finds the request
  // queued below and removes it.
  if (irp->Cancel && IoSetCancelRoutine(irp, nullptr)) {
    lock.unlock();
    irp->IoStatus.Status = STATUS_CANCELLED;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_PENDING;
  }
  waiting_.push_back(irp);
  return STATUS_PENDING;
}

void SerialQueue::start(PIRP irp) {
  try {
    StartIo(irp);
  } catch (const ntos::StructuredException& e) {
    Complete(irp, e.code, 0);
  }
}

VOID SerialQueue::Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  {
    std::lock_guard lock(mutex_);
    if (irp == current_) {
      PIRP next = nullptr;
      while (!waiting_.empty() && !next) {
        PIRP candidate = waiting_.front();
        waiting_.pop_front();
        // A request whose cancel routine is already running is left to it.
        if (IoSetCancelRoutine(candidate, nullptr)) next = candidate;
      }
      current_ = next;
      // The worker starts it, so StartIo calls do not nest one level deeper for each waiting
      // request.
      handoff_ = next;
    } else {
      DbgPrint("kit: SerialQueue::Complete of a request that is not the running one\n");
    }
  }
  changed_.notify_all();
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

void SerialQueue::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return handoff_ || stopping_; });
    // A handed-off request is still started when stopping_ is set, because handoff_ decides here.
    if (!handoff_) return;
    PIRP irp = handoff_;
    handoff_ = nullptr;
    lock.unlock();
    start(irp);
    lock.lock();
  }
}

VOID SerialQueue::cancel(PDEVICE_OBJECT, PIRP irp) {
  IoReleaseCancelSpinLock(irp->CancelIrql);
  auto* q = static_cast<SerialQueue*>(irp->Tail.Overlay.DriverContext[0]);
  {
    std::lock_guard lock(q->mutex_);
    auto it = std::find(q->waiting_.begin(), q->waiting_.end(), irp);
    if (it != q->waiting_.end()) q->waiting_.erase(it);
  }
  irp->IoStatus.Status = STATUS_CANCELLED;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

VOID SerialQueue::CleanUp(PFILE_OBJECT file) {
  std::vector<PIRP> taken;
  {
    std::lock_guard lock(mutex_);
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      PIRP irp = *it;
      if (IoGetCurrentIrpStackLocation(irp)->FileObject == file && IoSetCancelRoutine(irp, nullptr)) {
        taken.push_back(irp);
        it = waiting_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (PIRP irp : taken) {
    irp->IoStatus.Status = STATUS_CANCELLED;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
  }
}

VOID SerialQueue::Flush(NTSTATUS status) {
  std::vector<PIRP> taken;
  std::unique_lock lock(mutex_);
  for (PIRP irp : waiting_)
    if (IoSetCancelRoutine(irp, nullptr)) taken.push_back(irp);
  // Requests not taken above are dropped too: their cancel routine finds no entry and still
  // completes them.
  waiting_.clear();
  lock.unlock();
  for (PIRP irp : taken) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
  }
  lock.lock();
  changed_.wait(lock, [&] { return !current_ && !handoff_; });
}

PIRP SerialQueue::CurrentIrp() const {
  std::lock_guard lock(mutex_);
  return current_;
}

ULONG SerialQueue::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<ULONG>(waiting_.size());
}

}  // namespace kit
