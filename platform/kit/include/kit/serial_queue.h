// A driver-managed request queue that runs one request at a time.
//
// A device handler queues a request with QueueIrp (and returns what it
// returns). When the queue is idle the request starts at once, in the
// caller's thread; otherwise it waits, cancellable, and starts on the queue's
// own worker thread when the one before it completes. StartIo runs in a
// context that may block. It, or whoever finishes the request later, calls
// Complete, which completes the request and lets the next one start.
#pragma once

#include <wdm.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "pool_object.h"

namespace kit {

class PnpDevice;

class SerialQueue : public PoolObject {
 public:
  SerialQueue();
  virtual ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Marks the request pending and starts or queues it; returns STATUS_PENDING.
  NTSTATUS QueueIrp(PIRP irp);
  // Completes the running request and starts the next queued one.
  VOID Complete(PIRP irp, NTSTATUS status, ULONG_PTR information = 0);
  // Cancels the queued requests of `file`; a running one finishes on its own.
  VOID CleanUp(PFILE_OBJECT file);
  // Cancels every queued request with `status` and waits for the running one.
  VOID Flush(NTSTATUS status = STATUS_CANCELLED);

  PIRP CurrentIrp() const;
  ULONG QueuedCount() const;

 protected:
  virtual VOID StartIo(PIRP irp) = 0;

 private:
  static VOID cancel(PDEVICE_OBJECT device, PIRP irp);
  void start(PIRP irp);
  void worker();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<PIRP> waiting_;
  PIRP current_ = nullptr;
  PIRP handoff_ = nullptr;  // the next request, for the worker to start
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace kit
