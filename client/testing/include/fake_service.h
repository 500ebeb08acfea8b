// A small stand-in for the persistence service: it creates the service's
// named objects and answers requests on a thread of its own, with handlers
// a test chooses. It can leave requests untaken, or take one and hold it,
// so that a test can make a client's answer late.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "quen/client_protocol.h"
#include "unique_handle.h"

namespace fake_service {

// A request as the service took it: the code, the event number and the
// first argument words.
struct Request {
  uint32_t code = 0;
  uint32_t event_number = 0;
  uint32_t words[6] = {};
};

// Runs one request in place on the data block's words.
using Handler = std::function<void(std::span<uint32_t> words)>;

class FakeService {
 public:
  // Creates the objects (their blocks cleared) and starts answering with
  // the handlers of `standard_handlers()`.
  FakeService();
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // True when every object was made.
  bool ready() const { return ready_; }

  // Replaces the handler of `code`; a code without one comes back unchanged.
  void on(uint32_t code, Handler handler);

  // While paused, requests (of `code` only, when given) stay posted and
  // are not taken.
  void pause(std::optional<uint32_t> code = std::nullopt);
  void resume();
  // Waits (bounded) until a posted request waits while paused.
  bool wait_until_waiting();

  // The next request taken (of `code` only, when given) is held,
  // unanswered, until release().
  void hold_next(std::optional<uint32_t> code = std::nullopt);
  // Waits (bounded) until a request is held; true when one is.
  bool wait_until_holding();
  // Lets the held request run, and waits (bounded) until it is answered.
  bool release();

  // The request posted in the blocks and not yet taken, if any.
  std::optional<Request> posted();

  // The requests taken so far, oldest first.
  std::vector<Request> taken();

  // The standard handlers' controls: a value per card and identifier.
  void set_control(uint32_t card, uint32_t id, uint32_t value);
  std::optional<uint32_t> control(uint32_t card, uint32_t id);

 private:
  void serve();
  void answer(uint32_t event_number);
  void install_standard_handlers();

  k32::UniqueHandle data_mapping_, notify_mapping_;
  k32::UniqueHandle request_event_, semaphore_, stop_event_;
  k32::UniqueView<quen::ServiceDataBlock> data_;
  k32::UniqueView<quen::ServiceNotifyBlock> notify_;
  bool ready_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint32_t, Handler> handlers_;  // run under mutex_
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> controls_;
  std::vector<uint32_t> windows_;  // registered windows by id - 1; 0 free
  std::vector<Request> taken_;
  bool paused_ = false;
  std::optional<uint32_t> paused_code_;
  bool waiting_ = false;
  bool hold_next_ = false;
  std::optional<uint32_t> hold_code_;
  bool holding_ = false;
  uint64_t answered_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace fake_service
