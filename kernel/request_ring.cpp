#include "request_ring.h"

#include "quenphys.h"

namespace quenphys {
namespace {

constexpr LONGLONG kServiceWait = -10LL * 10'000'000;  // 10 s, relative
constexpr ULONG kLastId = 0x7FFFFFFF;

// A request's two tokens: the success token is even, the failure token the odd one after it.
ULONG success_token(ULONG id) { return id << 1; }
// Id 5 gives the tokens 10 and 11. Ids run from 1 to 0x7FFFFFFF, so the shift loses no bit and no
// waiter holds token 0 or 1.
ULONG failure_token(ULONG id) { return id << 1 | 1; }

}  // namespace

bool RequestRing::create() {
  KeInitializeSpinLock(&lock_);
  InitializeListHead(&waiting_);
  write_count_ = 0;
  next_id_ = 1;
  auto* page = static_cast<ULONG*>(ExAllocatePoolWithTag(NonPagedPool, PAGE_SIZE, kPoolTag));
  if (!page) return false;
  // The page gets mapped into a process, so old pool contents must not remain in it. Zeroing also
  // starts the read count at 0, level with write_count_.
  RtlZeroMemory(page, PAGE_SIZE);
  PMDL mdl = IoAllocateMdl(page, PAGE_SIZE, FALSE, FALSE, nullptr);
  if (!mdl) {
    ExFreePool(page);
    return false;
  }
  MmBuildMdlForNonPagedPool(mdl);
  quen::ring_store_word(page, quen::REQUEST_RING_WORD_ENTRY_OFFSET, quen::REQUEST_RING_ENTRY_OFFSET);
  quen::ring_store_word(page, quen::REQUEST_RING_WORD_ENTRY_SIZE, quen::REQUEST_RING_ENTRY_SIZE);
  quen::ring_store_word(page, quen::REQUEST_RING_WORD_CAPACITY, quen::REQUEST_RING_CAPACITY);
  // Set only after every step has succeeded: exists() tests words_, so a failed create leaves a
  // ring that refuses posts.
  words_ = page;
  mdl_ = mdl;
  return true;
}

void RequestRing::destroy() {
  if (mdl_) IoFreeMdl(mdl_);
  if (words_) ExFreePool(const_cast<ULONG*>(words_));
  mdl_ = nullptr;
  words_ = nullptr;
}

bool RequestRing::post_locked(const quen::DriverRequest& request) {
  // The header is put back at every post, whatever a process wrote there, so
  // a reader can find its way again.
  quen::ring_store_word(words_, quen::REQUEST_RING_WORD_ENTRY_OFFSET, quen::REQUEST_RING_ENTRY_OFFSET);
  quen::ring_store_word(words_, quen::REQUEST_RING_WORD_ENTRY_SIZE, quen::REQUEST_RING_ENTRY_SIZE);
  quen::ring_store_word(words_, quen::REQUEST_RING_WORD_CAPACITY, quen::REQUEST_RING_CAPACITY);
  quen::ring_store_count(words_, quen::REQUEST_RING_WORD_WRITE_COUNT, write_count_);
  // The service owns the read count; one that is ahead of ours reads as a full ring.
  const ULONGLONG read_count = quen::ring_load_count(words_, quen::REQUEST_RING_WORD_READ_COUNT);
  if (write_count_ - read_count >= quen::REQUEST_RING_CAPACITY) return false;
  const ULONG at = quen::request_ring_entry_at(write_count_) / sizeof(ULONG);
  const ULONG entry[6] = {request.code,  request.card,          request.value1,
                          request.value2, request.success_token, request.failure_token};
  for (ULONG i = 0; i < 6; ++i) quen::ring_store_word(words_, at + i, entry[i]);
  ++write_count_;
  quen::ring_store_count(words_, quen::REQUEST_RING_WORD_WRITE_COUNT, write_count_);  // after the entry
  return true;
}

bool RequestRing::post(const quen::DriverRequest& request) {
  if (!exists()) return false;
  KIRQL irql;
  KeAcquireSpinLock(&lock_, &irql);
  bool posted = post_locked(request);
  KeReleaseSpinLock(&lock_, irql);
  return posted;
}

// Call with the lock held. Ids wrap around, so a number may come up again while its first holder
// still waits; comparing the success token is enough, as it fixes the id.
bool RequestRing::token_in_use(ULONG id) const {
  for (PLIST_ENTRY e = waiting_.Flink; e != &waiting_; e = e->Flink)
    if (CONTAINING_RECORD(e, Waiting, link)->success_token == success_token(id)) return true;
  return false;
}

ULONG RequestRing::post_service_request(ULONG code, ULONG card, ULONG value1, ULONG value2) {
  if (!exists()) return quen::DRIVER_NOT_READY;
  Waiting waiting;
  KeInitializeEvent(&waiting.success, SynchronizationEvent, FALSE);
  KeInitializeEvent(&waiting.failure, SynchronizationEvent, FALSE);

  KIRQL irql;
  KeAcquireSpinLock(&lock_, &irql);
  ULONG id = next_id_;
  while (token_in_use(id)) id = id == kLastId ? 1 : id + 1;
  next_id_ = id == kLastId ? 1 : id + 1;
  waiting.success_token = success_token(id);
  waiting.failure_token = failure_token(id);
  quen::DriverRequest request{code, card, value1, value2, waiting.success_token, waiting.failure_token};
  bool posted = post_locked(request);
  const ULONGLONG entry_count = write_count_ - 1;
  if (posted) InsertTailList(&waiting_, &waiting.link);
  KeReleaseSpinLock(&lock_, irql);
  if (!posted) {
    trace("ring full: request %u for card %u refused", code, card);
    return quen::DRIVER_NOT_READY;
  }

  PVOID events[2] = {&waiting.success, &waiting.failure};
  LARGE_INTEGER timeout;
  timeout.QuadPart = kServiceWait;
  NTSTATUS status = KeWaitForMultipleObjects(2, events, WaitAny, Executive, KernelMode, FALSE, &timeout, nullptr);

  // Off the list under the lock: a late answer can no longer reach these events.
  KeAcquireSpinLock(&lock_, &irql);
  RemoveEntryList(&waiting.link);
  // A request its poster gave up on is not carried out later: while the
  // service has not taken it yet, it becomes code 0, which the service refuses.
  if (status == STATUS_TIMEOUT &&
      quen::ring_load_count(words_, quen::REQUEST_RING_WORD_READ_COUNT) <= entry_count)
    quen::ring_store_word(words_, quen::request_ring_entry_at(entry_count) / sizeof(ULONG), 0);
  KeReleaseSpinLock(&lock_, irql);
  if (status == STATUS_TIMEOUT) trace("request %u for card %u: no answer from the service in 10 s", code, card);
  return status == STATUS_WAIT_0 ? quen::DRIVER_OK : quen::DRIVER_NOT_READY;
}

void RequestRing::signal(ULONG token) {
  if (!exists()) return;
  KIRQL irql;
  KeAcquireSpinLock(&lock_, &irql);
  for (PLIST_ENTRY e = waiting_.Flink; e != &waiting_; e = e->Flink) {
    Waiting* w = CONTAINING_RECORD(e, Waiting, link);
    if (token == w->success_token) {
      KeSetEvent(&w->success, IO_NO_INCREMENT, FALSE);
      break;
    }
    if (token == w->failure_token) {
      KeSetEvent(&w->failure, IO_NO_INCREMENT, FALSE);
      break;
    }
  }
  KeReleaseSpinLock(&lock_, irql);
}

}  // namespace quenphys
