// The service tick: every millisecond, the driver's ring requests, then each
// card's mailboxes, meters and status.
#include <algorithm>
#include <chrono>

#include "card_family.h"
#include "card_object.h"
#include "driver_access.h"
#include "message_generator.h"
#include "pm_super.h"
#include "quen/card_types.h"
#include "quen/mailbox.h"
#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

namespace {

// How long a request watches the lock before it sleeps on it: longer than
// any but the rarest of a tick's steps.
constexpr std::chrono::microseconds kLockWatch{200};

}  // namespace

std::unique_lock<std::mutex> PMSuper::lock_for_request() {
  requests_waiting_.fetch_add(1, std::memory_order_acq_rel);
  std::unique_lock guard(lock_, std::try_to_lock);
  // A tick that sees a request waiting lets go after the step it is in, one
  // driver call at most: watch for that rather than sleep, as a thread woken
  // from the mutex comes back tens of microseconds after it was let go.
  const auto until = std::chrono::steady_clock::now() + kLockWatch;
  for (unsigned round = 1; !guard.owns_lock(); ++round) {
    if (round % 16 == 0 && std::chrono::steady_clock::now() >= until) {
      guard.lock();
      break;
    }
    __builtin_ia32_pause();
    guard.try_lock();
  }
  requests_waiting_.fetch_sub(1, std::memory_order_acq_rel);
  // A tick that gave way waits for this.
  requests_waiting_.notify_all();
  return guard;
}

void PMSuper::give_way(std::unique_lock<std::mutex>& guard) {
  uint32_t waiting = requests_waiting_.load(std::memory_order_acquire);
  if (waiting == 0) return;
  ticks_gave_way_.fetch_add(1, std::memory_order_relaxed);
  guard.unlock();
  // The mutex has no hand-off of its own: taking it straight back would
  // mostly win over the request it was let go for.
  while (waiting != 0) {
    requests_waiting_.wait(waiting, std::memory_order_acquire);
    const uint32_t now = requests_waiting_.load(std::memory_order_acquire);
    if (now < waiting) break;  // one has the lock
    waiting = now;
  }
  guard.lock();
}

void PMSuper::tick() {
  if (requests_waiting_.load(std::memory_order_acquire) != 0) {
    ticks_yielded_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) {
    ticks_skipped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (tick_running_) return;
  tick_running_ = true;
  // Answered once the lock is let go: an answer is a driver call.
  struct Answer {
    DriverRequest request;
    bool succeeded;
  };
  Answer answers[REQUEST_RING_CAPACITY];
  unsigned answered = 0;
  if (ring_ != nullptr)
    ring_->drain([&](const DriverRequest& request) {
      const bool succeeded = run_ring_request(request);
      if (answered < REQUEST_RING_CAPACITY)
        answers[answered++] = {request, succeeded};
      else
        ring_->answer(request, succeeded);
    });
  give_way(guard);
  bool hand_back[kCards] = {};
  for (uint32_t c = 0; c < card_count_; ++c) {
    hand_back[c] = card_tick(c);
    give_way(guard);
  }
  for (uint32_t c = 0; c < card_count_; ++c)
    if (hand_back[c]) {
      hand_back_mib(c);
      give_way(guard);
    }
  tick_running_ = false;
  guard.unlock();
  for (unsigned i = 0; i < answered; ++i) ring_->answer(answers[i].request, answers[i].succeeded);
}

// The card number comes from the request, so it is checked before it indexes cards_. The card's
// own calls report success as 0 and set_control_rules reports it as 1; both become true here, and
// an unknown code fails.
bool PMSuper::run_ring_request(const DriverRequest& r) {
  if (!card_ok(r.card)) return false;
  CardObject& card = *cards_[r.card].card;
  switch (r.code) {
    case REQUEST_ALLOCATE: return card.allocate(0, 0, r.value1, r.value2) == 0;
    case REQUEST_RELEASE: return card.release(0, r.value1, r.value2) == 0;
    case REQUEST_START: return card.start(r.value1, r.value2, 0, 0) == 0;
    case REQUEST_STOP: return card.stop(r.value1, r.value2) == 0;
    // The rate arrives in tenths of a hertz: 441000 selects CLOCK_44K1 through the sync mode
    // control. A rate outside the five listed ones, such as 640000, goes on unchanged as a sample
    // rate.
    case REQUEST_SET_RATE: {
      ControlId id = SET_CARD_SYNC_MODE;
      uint32_t value = 0;
      switch (r.value1) {
        case 320000: value = CLOCK_32K; break;
        case 441000: value = CLOCK_44K1; break;
        case 480000: value = CLOCK_48K; break;
        case 882000: value = CLOCK_88K2; break;
        case 960000: value = CLOCK_96K; break;
        default: id = SET_CARD_SAMPLE_RATE, value = r.value1; break;
      }
      return set_control_rules(kServiceAnnouncer, r.card, id, value) == 1;
    }
    case REQUEST_SET_CONTROL: return set_control_rules(kServiceAnnouncer, r.card, r.value1, r.value2) == 1;
    default: return false;
  }
}

bool PMSuper::card_tick(uint32_t c) {
  if (!card_ok(c)) return false;
  CardObject& card = *cards_[c].card;
  MessageGenerator& generator = *cards_[c].generator;
  if (generator.busy()) return false;
  if (generator.mib_released()) {
    // A MIB the DSP refused to take back is handed back again, not collected twice.
    if (generator.take_fresh_mib()) {
      collect(c);
      if (card.count_mib()) status_due_[c] = true;
    }
    if (status_due_[c] && busy_ == 0) {
      hand_out_status(c);
      status_due_[c] = false;
    }
    if (generator.mob_free()) generator.flush_to_mob();
    return true;
  }
  if (card.count_miss()) {
    report("card " + std::to_string(c) + " failed MIB release");
    generator.hand_back_mib_now();
  }
  return false;
}

void PMSuper::hand_back_mib(uint32_t c) {
  if (!card_ok(c)) return;
  cards_[c].generator->hand_back_mib();
  cards_[c].card->clear_misses();
}

// Goes straight to the card family, past set_control_rules and notify(); a caller that wants
// clients told must call notify() itself.
uint32_t PMSuper::set_as_service(uint32_t card, ControlId id, uint32_t value) {
  return cards_[card].family->set_control(id, value);
}

void PMSuper::collect(uint32_t c) {
  CardObject& card = *cards_[c].card;
  uint32_t mib[MAILBOX_MESSAGE_WORDS];
  cards_[c].generator->mib_copy(mib, MAILBOX_MESSAGE_WORDS);
  if (card.collect(mib)) {
    set_as_service(c, GET_MEASURED_RATE, card.measured_rate());
    // Clients read the measured rate from the card object: tell them it moved.
    notify(kServiceAnnouncer, c, GET_MEASURED_RATE);
  }
  // When this is skipped the holds are not cleared either, so their peaks are still there for a
  // later MIB.
  if (busy_ == 0) hand_out_peaks(c);
}

void PMSuper::hand_out_peaks(uint32_t c) {
  CardObject& card = *cards_[c].card;
  CardObject::PeakHolds& holds = card.peak_holds();
  const bool nova = card.type() == CARD_VIREO_NOVA;
  for (ClientRecord& r : clients_.records()) {
    if (r.current_card != c) continue;
    for (int i = 0; i < 2; ++i) r.bus_peaks[i] = std::max(r.bus_peaks[i], holds.buses[i]);
    for (uint32_t i = 0; i < ClientRecord::kPeaks; ++i) r.input_peaks[i] = std::max(r.input_peaks[i], holds.inputs[i]);
    // For the other cards, output peak index 0 comes from inputs[4] and index 5 from inputs[9];
    // higher output peaks are left alone.
    if (nova) {
      for (uint32_t i = 0; i < ClientRecord::kPeaks; ++i)
        r.output_peaks[i] = std::max(r.output_peaks[i], holds.outputs[i]);
    } else {
      // Every firmware but the Nova's reports output peaks 1-6 where inputs 5-10 would be.
      for (uint32_t i = 0; i < 6; ++i) r.output_peaks[i] = std::max(r.output_peaks[i], holds.inputs[4 + i]);
    }
  }
  // Cleared after the loop, so that each client on this card gets the same peaks.
  holds = CardObject::PeakHolds{};
}

void PMSuper::hand_out_status(uint32_t c) {
  CardObject& card = *cards_[c].card;
  const uint32_t status = card.status_word();
  // The status bit means that the signal is absent, so it is inverted: bit set gives 0.
  const uint32_t signal = (status & MIB_STATUS_NO_SPDIF) == 0 ? 1 : 0;
  if (card.type() == CARD_VIREO_NOVA) {
    set_as_service(c, control_id(9, BLOCK_INPUT_SECTION, INPUT_SIGNAL), signal);
    set_as_service(c, control_id(10, BLOCK_INPUT_SECTION, INPUT_SIGNAL), signal);
    // An instrument plugged into input 7 or 8 switches that input to it once.
    for (uint32_t input : {7u, 8u}) {
      const uint32_t bit = input == 7 ? 1u << 13 : 1u << 14;
      const ControlId plug = control_id(input, BLOCK_INPUT_SECTION, INPUT_GUITAR);
      if ((status & bit) == 0) {
        set_as_service(c, plug, 0);
      } else {
        uint32_t plugged = 0;
        // Only the change from 0 to 1 sets the reference level. While the plug stays in, a level
        // chosen later is not overwritten; pulling it out clears the control and arms the next
        // change.
        if (is_control_success(cards_[c].family->get_control(plug, plugged)) && plugged == 0) {
          set_as_service(c, plug, 1);
          set_as_service(c, control_id(input, BLOCK_INPUT_SECTION, INPUT_REFERENCE_LEVEL), 1);
        }
      }
    }
    set_as_service(c, NOVA_STATUS_FLAG, (status & MIB_STATUS_NOVA) != 0 ? 1 : 0);
  } else {
    set_as_service(c, control_id(3, BLOCK_INPUT_SECTION, INPUT_SIGNAL), signal);
    set_as_service(c, control_id(4, BLOCK_INPUT_SECTION, INPUT_SIGNAL), signal);
  }

  const CardObject::Bank& bank = card.current_bank();
  set_as_service(c, CARD_STATUS, status);
  for (uint32_t n = 1; n <= CardObject::kGroupValues; ++n) {
    // Keeps bits 16 to 23 in their place, without a shift: 0x12345678 becomes 0x340000.
    set_as_service(c, control_id(n, BLOCK_SIGNAL_STATE, 1), bank.group_a[n - 1] & 0xFF0000);
    set_as_service(c, control_id(0x40 + n, BLOCK_SIGNAL_STATE, 1), bank.group_b[n - 1] & 0xFF0000);
  }
  if (card.rate_changed()) set_as_service(c, GET_MEASURED_RATE, card.measured_rate());

  const uint32_t* s = bank.status;
  for (ClientRecord& r : clients_.records()) {
    if (r.current_card != c || r.hold != 0) continue;
    for (uint32_t n = 0; n < CardObject::kStatusValues; ++n) {
      r.block_a[n + 2] = s[n];
      r.block_b[n + 2] = std::max(r.block_b[n + 2], s[n]);
      r.block_c[n + 2] = std::min(r.block_c[n + 2], s[n]);
    }
    // A percentage, with 0 for a zero divisor. The product needs 64 bits: s[2] = 50000000 gives
    // 5000000000, which divided by s[1] = 100000000 is 50.
    r.block_a[1] = s[1] == 0 ? 0 : static_cast<uint32_t>(uint64_t{100} * s[2] / s[1]);
    r.armed = true;
  }
  // Last, because bank and s still refer to the current bank up to here.
  card.switch_bank();
}

}  // namespace quenalto
