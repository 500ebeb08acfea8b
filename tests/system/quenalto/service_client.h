// A client of the persistence service for the tests: it speaks the named
// object protocol itself (the requests, the data and notify blocks, the
// request mutex, its reply event), one request at a time.
#pragma once

#include <unistd.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "quen/client_protocol.h"

namespace quenalto_test {

class ServiceClient {
 public:
  static constexpr DWORD kReplyWaitMs = 20000;
  using Reply = std::array<uint32_t, 72>;  // words 0 to 71 of the data block after a request

  ServiceClient() {
    static std::atomic<uint32_t> instances{0};
    event_number_ = static_cast<uint32_t>(::getpid()) * 64 + instances.fetch_add(1) % 64;
  }
  ~ServiceClient() { disconnect(); }
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

  // Opens the service's objects; false while the service has not made them.
  bool connect() {
    disconnect();
    data_mapping_ = OpenFileMappingA(FILE_MAP_WRITE, FALSE, quen::SERVICE_DATA_BLOCK_NAME);
    notify_mapping_ = OpenFileMappingA(FILE_MAP_WRITE, FALSE, quen::SERVICE_NOTIFY_BLOCK_NAME);
    request_event_ = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, quen::SERVICE_REQUEST_EVENT_NAME);
    mutex_ = CreateMutexA(nullptr, FALSE, quen::SERVICE_REQUEST_MUTEX_NAME);
    char name[quen::REPLY_EVENT_NAME_BYTES];
    quen::reply_event_name(event_number_, name);
    reply_event_ = CreateEventA(nullptr, TRUE, FALSE, name);
    if (data_mapping_) data_ = static_cast<uint32_t*>(MapViewOfFile(data_mapping_, FILE_MAP_WRITE, 0, 0, 0));
    if (notify_mapping_) notify_ = static_cast<uint32_t*>(MapViewOfFile(notify_mapping_, FILE_MAP_WRITE, 0, 0, 0));
    if (data_ && notify_ && request_event_ && mutex_ && reply_event_) return true;
    disconnect();
    return false;
  }

  void disconnect() {
    if (data_) UnmapViewOfFile(data_);
    if (notify_) UnmapViewOfFile(notify_);
    for (HANDLE h : {data_mapping_, notify_mapping_, request_event_, mutex_, reply_event_})
      if (h) CloseHandle(h);
    data_ = notify_ = nullptr;
    data_mapping_ = notify_mapping_ = request_event_ = mutex_ = reply_event_ = nullptr;
  }
  bool connected() const { return data_ != nullptr; }

  // Runs one request; `ok` says whether its reply came.
  Reply call(uint32_t code, std::initializer_list<uint32_t> words, bool* ok = nullptr) {
    Reply reply{};
    const bool answered = exchange(code, words, &reply);
    if (ok) *ok = answered;
    return reply;
  }
  uint32_t word0(uint32_t code, std::initializer_list<uint32_t> words) { return call(code, words)[0]; }
  std::string name_of(const Reply& reply) const {
    char text[quen::REPLY_NAME_BYTES + 1] = {};
    std::memcpy(text, reinterpret_cast<const char*>(reply.data()) + quen::REPLY_NAME_OFFSET, quen::REPLY_NAME_BYTES);
    return text;
  }

  // The usual requests.
  uint32_t open(HWND window, uint32_t message = 0x4000) {
    return word0(quen::code_kx_open, {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), message});
  }
  uint32_t close(uint32_t client) { return word0(quen::code_kx_close, {client}); }
  uint32_t set(uint32_t client, uint32_t card, uint32_t id, uint32_t value) {
    return word0(quen::code_kx_set_control, {client, card, id, value});
  }
  // The value, or ~0u when the read failed.
  uint32_t get(uint32_t client, uint32_t card, uint32_t id) {
    Reply r = call(quen::code_kx_get_control, {client, card, id});
    return r[0] == 1 ? r[1] : ~0u;
  }

 private:
  std::atomic_ref<uint32_t> pending() { return std::atomic_ref<uint32_t>(notify_[0]); }

  // Takes back a request the service has not taken; waits a while for one it has.
  bool settle() {
    uint32_t posted = quen::REQUEST_POSTED;
    if (pending().compare_exchange_strong(posted, quen::REQUEST_IDLE)) return true;
    for (int i = 0; i < 2000 && pending().load() != quen::REQUEST_IDLE; ++i) Sleep(5);
    return pending().load() == quen::REQUEST_IDLE;
  }

  // The reply event can be set by the late answer to an earlier request
  // (the service marks a request done before it signals): a signal while
  // this request is not done is reset and waited past, as the client
  // library does.
  bool await_answer() {
    const DWORD start = GetTickCount();
    for (;;) {
      const DWORD elapsed = GetTickCount() - start;
      if (WaitForSingleObject(reply_event_, elapsed >= kReplyWaitMs ? 0 : kReplyWaitMs - elapsed) != WAIT_OBJECT_0)
        return false;
      if (pending().load(std::memory_order_acquire) == quen::REQUEST_IDLE) return true;
      ResetEvent(reply_event_);
      // An answer landed between the look and the reset lost its signal with it.
      if (pending().load(std::memory_order_acquire) == quen::REQUEST_IDLE) return true;
    }
  }

  bool exchange(uint32_t code, std::initializer_list<uint32_t> words, Reply* reply) {
    if (!connected()) return false;
    const DWORD got = WaitForSingleObject(mutex_, kReplyWaitMs);
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) return false;
    bool answered = false;
    if (settle()) {
      size_t i = 0;
      for (uint32_t w : words) data_[i++] = w;
      ResetEvent(reply_event_);
      notify_[1] = code;
      notify_[2] = event_number_;
      pending().store(quen::REQUEST_POSTED, std::memory_order_release);
      SetEvent(request_event_);
      answered = await_answer();
      if (answered)
        for (size_t w = 0; w < reply->size(); ++w) (*reply)[w] = data_[w];
      else
        settle();
    }
    ReleaseMutex(mutex_);
    return answered;
  }

  uint32_t event_number_;
  HANDLE data_mapping_ = nullptr, notify_mapping_ = nullptr, request_event_ = nullptr, mutex_ = nullptr,
         reply_event_ = nullptr;
  uint32_t* data_ = nullptr;
  uint32_t* notify_ = nullptr;
};

}  // namespace quenalto_test
