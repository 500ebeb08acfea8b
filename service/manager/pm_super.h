// The persistence manager: the service's one central object. It holds every
// card's objects and the registered clients, runs the client requests
// against the right card, and runs the service tick every millisecond: the
// driver's ring requests, then each card's mailboxes, meters and status.
//
// One lock (lock()) guards everything here. A client request holds it for
// the whole request; the tick only tries to take it and skips a millisecond
// it cannot have, so the two never meet inside a card (a skipped tick is not
// a missed MIB: the DSP simply waits one more tick). A request that waits for
// the lock (lock_for_request()) keeps the tick out until it has it, and a
// running tick lets it in after the step it is in (the ring's requests, one
// card, one hand-back), so a request waits at most for one step of a tick.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "client_list.h"
#include "client_platform.h"
#include "quen/control_id.h"
#include "quen/request_ring.h"

namespace quenalto {

class CardFamily;
class CardObject;
class DriverAccess;
class MessageGenerator;
class MidiCardObject;

// The driver request ring as the tick sees it.
class RingPort {
 public:
  virtual ~RingPort() = default;
  // Hands every waiting request to `each`, in order; the number taken.
  virtual unsigned drain(const std::function<void(const quen::DriverRequest&)>& each) = 0;
  // Signals the request's success or failure token.
  virtual void answer(const quen::DriverRequest& request, bool succeeded) = 0;
};

class PMSuper {
 public:
  static constexpr uint32_t kCards = 4;
  // The originator of the changes the service announces itself and of the
  // driver's rate and control requests: never a registered client id, and
  // not 0 (whose changes are posted to no one).
  static constexpr uint32_t kServiceAnnouncer = 100;

  struct CardSlot {
    CardFamily* family = nullptr;
    CardObject* card = nullptr;
    MidiCardObject* midi = nullptr;  // null for a card without a MIDI port
    MessageGenerator* generator = nullptr;
  };

  // Where status texts go (by default the service log).
  using Report = std::function<void(const std::string& text)>;

  PMSuper(DriverAccess& driver, ClientPlatform& platform, Report report = {});

  // --- Set-up (before the tick runs) ---
  void register_card(uint32_t index, const CardSlot& slot);
  void set_card_count(uint32_t count) { card_count_ = count < kCards ? count : kCards; }
  void set_ring(RingPort* ring) { ring_ = ring; }
  // Takes the show-rate-errors value from the cards' restored settings.
  void restore_show_rate_errors();
  void clear_cards();

  // --- Client requests (main thread, under lock()) ---
  enum class Outcome { Reply, Stop };
  // Runs request `code` on the data block: reads its arguments once, writes
  // its results. Stop: the service is to stop and the request gets no reply.
  Outcome run_request(uint32_t code, volatile uint32_t* block, const Requester& who);
  // Unregisters the clients whose process has ended, as their close would.
  void sweep_clients();

  // The lock for a client request (or other main-thread work): the tick
  // stays out from the moment it is asked for.
  std::unique_lock<std::mutex> lock_for_request();

  // --- Service tick (timer thread) ---
  // Takes the lock if it is free and no request waits for it; else returns at once.
  void tick();
  // The parts of a tick, for callers that hold the lock.
  bool run_ring_request(const quen::DriverRequest& request);
  // A card's part up to the hand-back of its MIB: true when the MIB is to be
  // handed back. The tick hands every card's back at its end; with the
  // driver's ring page each is a posted word the driver carries out before
  // the cards' next period, without a call.
  bool card_tick(uint32_t card);
  void hand_back_mib(uint32_t card);

  std::mutex& lock() { return lock_; }
  uint32_t card_count() const { return card_count_; }
  const CardSlot& card_slot(uint32_t card) const { return cards_[card]; }
  ClientList& clients() { return clients_; }
  uint32_t show_rate_errors() const { return show_rate_errors_; }
  // Ticks skipped because a request held the lock, or waited for it.
  uint64_t ticks_skipped() const { return ticks_skipped_.load(std::memory_order_relaxed); }
  uint64_t ticks_yielded() const { return ticks_yielded_.load(std::memory_order_relaxed); }
  // Times a running tick let a waiting request have the lock between its steps.
  uint64_t ticks_gave_way() const { return ticks_gave_way_.load(std::memory_order_relaxed); }
  uint32_t requests_waiting() const { return requests_waiting_.load(std::memory_order_acquire); }

 private:
  // The table of client request codes and their handlers.
  struct Requests;

  bool card_ok(uint32_t card) const { return card < card_count_ && cards_[card].card != nullptr; }
  // The record of `id` when the requester may use it; the request is refused
  // (false) when the id belongs to another process.
  bool may_use(uint32_t id, const Requester& who, ClientRecord** record);

  // Request 7's rules: word 0 of its reply (1 taken, 0 refused).
  uint32_t set_control_rules(uint32_t client, uint32_t card, quen::ControlId id, uint32_t value);
  // Request 5's resolution: 0 with `value`, else the failing result.
  uint32_t get_control_rules(ClientRecord* record, uint32_t card, quen::ControlId id, uint32_t& value);
  void notify(uint32_t originator, uint32_t card, quen::ControlId id);
  void post_to(const ClientRecord& record, uint32_t card, quen::ControlId id);
  void unregister(uint32_t id);

  uint32_t set_rate(uint32_t client, uint32_t card, uint32_t rate, uint32_t lowest, uint32_t highest);

  // The tick's work with one MIB.
  void collect(uint32_t card);
  void hand_out_peaks(uint32_t card);
  void hand_out_status(uint32_t card);
  // Between two steps of the tick: when a request waits for the lock, lets
  // it go until the request has it, then takes it again.
  void give_way(std::unique_lock<std::mutex>& guard);
  uint32_t set_as_service(uint32_t card, quen::ControlId id, uint32_t value);

  void report(const std::string& text);

  DriverAccess& driver_;
  ClientPlatform& platform_;
  Report report_;
  RingPort* ring_ = nullptr;
  std::mutex lock_;
  CardSlot cards_[kCards];
  bool status_due_[kCards] = {};
  uint32_t card_count_ = 0;
  uint32_t show_rate_errors_ = 0;
  ClientList clients_;
  uint32_t busy_ = 0;  // non-zero while a set-control request runs
  bool tick_running_ = false;
  std::atomic<uint32_t> requests_waiting_{0};
  std::atomic<uint64_t> ticks_skipped_{0};
  std::atomic<uint64_t> ticks_yielded_{0};
  std::atomic<uint64_t> ticks_gave_way_{0};
};

}  // namespace quenalto
