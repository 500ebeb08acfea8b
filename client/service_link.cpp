#include "service_link.h"

#include <mmsystem.h>

#include <mutex>
#include <string>

#include "machine.h"
#include "quen/lasting.h"
#include "quenthk.h"

namespace quenthk {
namespace {

using quen::REQUEST_IDLE;
using quen::REQUEST_POSTED;

// A request waits this long for the request mutex: room for the holder's
// own answer wait and its wait for a late answer, with one more to spare.
constexpr DWORD kMutexTimeoutMs = 3 * REPLY_TIMEOUT_MS;
// How long a request the service took is given to finish after its own
// answer wait ran out, or when the next request finds it still running.
constexpr DWORD kLateAnswerMs = REPLY_TIMEOUT_MS;
// Attempts at a reply event name that no other process holds.
constexpr int kEventNameAttempts = 64;

void note(const std::string& text) { machine::log("quenthk", text); }

template <class T>
T* map_view(const k32::UniqueHandle& mapping) {
  return static_cast<T*>(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof(T)));
}

// Holds the request mutex for one request.
class RequestMutex {
 public:
  explicit RequestMutex(HANDLE mutex) : mutex_(mutex) {
    DWORD r = WaitForSingleObject(mutex_, kMutexTimeoutMs);
    held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    if (r == WAIT_ABANDONED) note("a client ended inside a request; going on");
    if (r == WAIT_TIMEOUT) note("the request mutex was not free in time");
  }
  ~RequestMutex() {
    if (held_) ReleaseMutex(mutex_);
  }
  RequestMutex(const RequestMutex&) = delete;
  RequestMutex& operator=(const RequestMutex&) = delete;
  bool held() const { return held_; }

 private:
  HANDLE mutex_;
  bool held_ = false;
};

// Machine milliseconds since `start`, wrap-safe.
DWORD since(DWORD start) { return GetTickCount() - start; }

}  // namespace

ServiceLink& service_link() {
  return quen::lasting<ServiceLink>();
}

bool ServiceLink::connect() {
  std::unique_lock state(state_mutex_);
  if (connected_ && !unanswered_.load()) return true;
  if (connected_) {
    // The service may have gone and come back with objects of its own:
    // open them again by name.
    close_service_objects();
    connected_ = false;
  }
  if (!open_service_objects()) return false;
  if (!reply_event_ && !create_reply_event()) {
    close_service_objects();
    return false;
  }
  connected_ = true;
  unanswered_ = false;
  return true;
}

bool ServiceLink::open_service_objects() {
  data_mapping_.reset(OpenFileMappingA(FILE_MAP_WRITE, TRUE, quen::SERVICE_DATA_BLOCK_NAME));
  notify_mapping_.reset(OpenFileMappingA(FILE_MAP_WRITE, TRUE, quen::SERVICE_NOTIFY_BLOCK_NAME));
  if (data_mapping_) data_.reset(map_view<quen::ServiceDataBlock>(data_mapping_));
  if (notify_mapping_) notify_.reset(map_view<quen::ServiceNotifyBlock>(notify_mapping_));
  request_event_.reset(OpenEventA(EVENT_MODIFY_STATE, TRUE, quen::SERVICE_REQUEST_EVENT_NAME));
  semaphore_.reset(OpenSemaphoreA(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, TRUE, quen::SERVICE_SEMAPHORE_NAME));
  if (data_ && notify_ && request_event_ && semaphore_)
    request_mutex_.reset(CreateMutexA(nullptr, FALSE, quen::SERVICE_REQUEST_MUTEX_NAME));
  if (request_mutex_) return true;
  close_service_objects();
  return false;
}

void ServiceLink::close_service_objects() {
  data_.reset();
  notify_.reset();
  data_mapping_.reset();
  notify_mapping_.reset();
  request_event_.reset();
  semaphore_.reset();
  request_mutex_.reset();
}

// The service answers "QuenEvent#<number>", so the name must be this
// process's alone: a number another process holds already is passed over.
bool ServiceLink::create_reply_event() {
  if (event_number_ == 0) event_number_ = timeGetTime();
  for (int attempt = 0; attempt < kEventNameAttempts; ++attempt, ++event_number_) {
    if (event_number_ == 0) ++event_number_;  // 0 means "not connected yet"
    char name[quen::REPLY_EVENT_NAME_BYTES];
    quen::reply_event_name(event_number_, name);
    k32::UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, name));
    if (event && GetLastError() != ERROR_ALREADY_EXISTS) {
      reply_event_ = std::move(event);
      return true;
    }
  }
  note("no free reply event name");
  return false;
}

void ServiceLink::close() {
  std::unique_lock state(state_mutex_);
  close_service_objects();
  reply_event_.reset();
  connected_ = false;
  unanswered_ = false;
}

bool ServiceLink::request(uint32_t code, std::span<const uint32_t> args, std::span<uint32_t> results) {
  if (args.size() > quen::SERVICE_DATA_WORDS || results.size() > quen::SERVICE_DATA_WORDS) return false;
  std::shared_lock state(state_mutex_);
  if (!connected_) return false;
  RequestMutex mutex(request_mutex_.get());
  if (!mutex.held()) return false;
  if (!settle_earlier_request()) {
    unanswered_ = true;
    return false;
  }

  for (size_t i = 0; i < args.size(); ++i) std::atomic_ref<uint32_t>(data_.get()->words[i]).store(args[i], std::memory_order_relaxed);
  ResetEvent(reply_event_.get());
  std::atomic_ref<uint32_t>(notify_.get()->code).store(code, std::memory_order_relaxed);
  std::atomic_ref<uint32_t>(notify_.get()->event_number).store(event_number_, std::memory_order_relaxed);
  pending().store(REQUEST_POSTED, std::memory_order_release);
  SetEvent(request_event_.get());

  // Most answers come within the watch; the reply event still decides.
  quen::watch_pending(notify_.get()->pending, [](uint32_t state) { return state != REQUEST_IDLE; }, quen::ANSWER_WATCH_NS);
  if (!await_answer()) {
    unanswered_ = true;
    note("request " + std::to_string(code) + " was not answered in time");
    return false;
  }
  for (size_t i = 0; i < results.size(); ++i)
    results[i] = std::atomic_ref<uint32_t>(data_.get()->words[i]).load(std::memory_order_relaxed);
  return true;
}

bool ServiceLink::settle_earlier_request() {
  uint32_t state = pending().load(std::memory_order_acquire);
  if (state == REQUEST_IDLE) return true;
  // Posted by a client that is gone (it held the mutex we now have): no one
  // waits for its answer.
  if (state == REQUEST_POSTED &&
      pending().compare_exchange_strong(state, REQUEST_IDLE, std::memory_order_acq_rel))
    return true;
  // Still being run for a client that gave up on it: its answer must land
  // before our words go in.
  if (wait_for_idle(kLateAnswerMs)) return true;
  note("the service still runs an earlier request");
  return false;
}

bool ServiceLink::await_answer() {
  if (wait_for_answer(REPLY_TIMEOUT_MS)) return true;
  uint32_t state = REQUEST_POSTED;
  if (pending().compare_exchange_strong(state, REQUEST_IDLE, std::memory_order_acq_rel)) return false;  // withdrawn
  // Taken, or answered just as the wait ran out. Either way the answer must
  // land before the mutex lets the next request write the blocks; only the
  // one that was already written counts.
  const bool landed = wait_for_answer(kLateAnswerMs);
  return landed && state == REQUEST_IDLE;
}

bool ServiceLink::wait_for_answer(DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD elapsed = since(start);
    const DWORD r = WaitForSingleObject(reply_event_.get(), elapsed >= ms ? 0 : ms - elapsed);
    if (r == WAIT_OBJECT_0) {
      if (pending().load(std::memory_order_acquire) == REQUEST_IDLE) return true;
      // Set, but this request is not done: a late answer to one given up.
      ResetEvent(reply_event_.get());
      // Our answer may have landed between the look and the reset, its set
      // taken away with the late one's: look again. The service marks the
      // request done before it sets the event, so a later answer sets it anew.
      if (pending().load(std::memory_order_acquire) == REQUEST_IDLE) return true;
    }
    if (r == WAIT_TIMEOUT || r == WAIT_FAILED || since(start) >= ms) return false;
  }
}

bool ServiceLink::wait_for_idle(DWORD ms) {
  const DWORD start = GetTickCount();
  while (pending().load(std::memory_order_acquire) != REQUEST_IDLE) {
    if (since(start) >= ms) return false;
    Sleep(1);
  }
  return true;
}

}  // namespace quenthk
