// The process's connection to the persistence service: the service's named
// blocks and events, the machine-wide request mutex, this process's reply
// event, and the exchange of one request.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <span>

#include "quen/client_protocol.h"
#include "unique_handle.h"

namespace quenthk {

class ServiceLink {
 public:
  // Connects when not connected, or connects again when a request went
  // unanswered since. True when connected.
  bool connect();

  // One request: `args` go to data words 0 on, `code` is posted, and on the
  // answer the first results.size() data words are copied into `results`.
  // False when not connected, when the request mutex could not be had in
  // time, or when the service did not answer in time (a request it never
  // took is withdrawn; one it took is waited for, bounded, so that its late
  // answer cannot meet the next request).
  bool request(uint32_t code, std::span<const uint32_t> args, std::span<uint32_t> results);

  // Closes everything, the reply event included (the library's detach).
  void close();

  // The number in this process's reply event name; 0 before the first connection.
  uint32_t event_number() const { return event_number_; }

 private:
  bool open_service_objects();
  void close_service_objects();
  bool create_reply_event();
  // Under the request mutex: makes sure the blocks hold no request before
  // this one is written. False when the service keeps an earlier one.
  bool settle_earlier_request();
  // Waits for this request's answer. True when it came in time.
  bool await_answer();
  // Waits up to `ms` for the reply event with the pending word idle.
  bool wait_for_answer(DWORD ms);
  // Waits up to `ms` for the pending word to return to idle (another
  // client's request, whose reply event is not ours to wait on).
  bool wait_for_idle(DWORD ms);
  std::atomic_ref<uint32_t> pending() const { return std::atomic_ref<uint32_t>(notify_.get()->pending); }

  std::shared_mutex state_mutex_;  // requests share it; connecting and closing own it
  bool connected_ = false;
  std::atomic<bool> unanswered_{false};  // a request went unanswered since connecting

  k32::UniqueHandle data_mapping_;
  k32::UniqueHandle notify_mapping_;
  k32::UniqueView<quen::ServiceDataBlock> data_;
  k32::UniqueView<quen::ServiceNotifyBlock> notify_;
  k32::UniqueHandle request_event_;
  k32::UniqueHandle semaphore_;
  k32::UniqueHandle request_mutex_;
  k32::UniqueHandle reply_event_;  // kept over reconnections
  uint32_t event_number_ = 0;
};

// The process's one link.
ServiceLink& service_link();

}  // namespace quenthk
