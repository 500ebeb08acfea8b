// The service's side of the client request protocol: the named data and
// notify blocks, the request event and the semaphore, made so that every
// local user's process may use them; and serving one request from them.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "pm_super.h"
#include "unique_handle.h"

namespace quenalto {

class RequestChannel {
 public:
  using Report = std::function<void(const std::string&)>;

  explicit RequestChannel(Report report) : report_(std::move(report)) {}
  ~RequestChannel() { close(); }
  RequestChannel(const RequestChannel&) = delete;
  RequestChannel& operator=(const RequestChannel&) = delete;

  // Makes the four objects: 0, or the system error of the first that could
  // not be made (nothing is left made then).
  uint32_t create();
  // Closes every object; clients can no longer connect.
  void close();

  HANDLE request_event() const { return request_event_.get(); }
  // Clears the notify block and the request event (at start-up).
  void reset();

  // Takes the posted request, if any, runs it and answers it. A request
  // whose reply event cannot be opened (its client is gone) is dropped.
  // Stop: a stop request from the service's own account; it gets no reply.
  enum class Served { Nothing, Answered, Dropped, Stop };
  Served serve(PMSuper& manager);
  // After a request: watches for a while for the next one to be posted, so
  // that a client asking one request after another finds the service awake.
  // True when one was posted.
  bool watch_for_next();

 private:
  // The reply event of client number `number`: kept from an earlier request
  // or opened (and kept); null when there is none.
  HANDLE reply_event(uint32_t number);
  void forget_reply_event(uint32_t number);

  // The reply events of the latest clients stay open, as opening one by
  // name costs more than most requests. A kept event outlives its client,
  // so a request naming it is dropped, as before, when no other process
  // holds it; and no later client takes its name while it is kept.
  struct KeptReplyEvent {
    uint32_t number = 0;
    k32::UniqueHandle event;
  };
  std::array<KeptReplyEvent, 16> replies_{};
  size_t next_reply_ = 0;  // the one replaced next

  Report report_;
  k32::UniqueHandle data_mapping_;
  k32::UniqueView<volatile uint32_t> data_;
  k32::UniqueHandle notify_mapping_;
  k32::UniqueView<volatile uint32_t> notify_;
  k32::UniqueHandle semaphore_;
  k32::UniqueHandle request_event_;
};

}  // namespace quenalto
