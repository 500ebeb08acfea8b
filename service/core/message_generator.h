// A card's DSP message traffic: the queue of messages its control items and
// stream commands post, the outbound mailbox (MOB) they are written into and
// committed from, and the inbound mailbox (MIB) taken when the DSP releases it
// and handed back.
//
// Threads: messages are posted from client requests and from the service
// tick; the tick flushes, reads and hands back. The callers serialise access
// to one generator (the service holds one lock over card state); the nesting
// counter tells the tick that a post, flush or stream command is running.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "driver_access.h"
#include "quen/mailbox.h"

namespace quenalto {

// Fills the outbound mailbox and commits it to the DSP.
class MobWriter {
 public:
  void attach(DriverAccess* driver, uint32_t card, volatile uint32_t* mob);

  // Appends n words (each shifted left by 8) when all of them fit in the 63
  // message words; returns n, or 0 when nothing was written.
  uint32_t write(const uint32_t* words, uint32_t n);
  // Terminates the words with a 0 word and issues command 77. On status 0
  // the mailbox is the DSP's until it has read it; on any other status the
  // words stay and go out with the next commit. Returns the status. With no
  // words written nothing is committed (0).
  uint32_t commit();

  bool is_free() const { return free_; }
  void set_free() { free_ = true; }
  uint32_t word_count() const { return count_; }

 private:
  bool free_ = false;
  uint32_t count_ = 0;
  uint32_t card_ = 0;
  volatile uint32_t* mob_ = nullptr;
  DriverAccess* driver_ = nullptr;
};

// Takes the inbound mailbox when the DSP toggles status bit 4 and keeps a
// copy of its 64 message words (already shifted right by 8).
class MibReader {
 public:
  void attach(DriverAccess* driver, uint32_t card, const volatile uint32_t* mib, MobWriter* mob);
  // Held, with the card's current status bit 4 as the last one seen.
  void start_held();

  // True while the host holds the MIB. Otherwise true only when status bit 4
  // changed: the new MIB is copied, and the MOB is free again when the
  // previous copy said the DSP had consumed it (status word bit 0). A posted
  // hand-back is settled first: false while the driver has not issued it.
  bool released();
  // Hands the MIB back while held: posts command 63 when the driver takes
  // it so (its status is seen by released()), else issues it. Status 0 gives
  // the MIB back to the DSP, any other status keeps it held. Returns the
  // status (0 when not held, or posted).
  uint32_t hand_back();
  // Issues command 63 now, held or not, and forgets a posted hand-back the
  // driver never answered; status 0 leaves the MIB to the DSP.
  uint32_t hand_back_now();

  bool held() const { return held_; }
  bool hand_back_posted() const { return posted_; }
  // True once for each MIB taken: a MIB kept because the DSP refused its
  // hand-back is not new at the next tick.
  bool take_fresh() {
    const bool fresh = fresh_;
    fresh_ = false;
    return fresh;
  }
  uint32_t word(uint32_t i) const { return i < quen::MAILBOX_MESSAGE_WORDS ? words_[i] : 0; }
  uint32_t copy(uint32_t* destination, uint32_t n) const;

 private:
  bool held_ = false;
  bool fresh_ = false;
  bool posted_ = false;  // a hand-back posted, its status not yet seen
  uint32_t card_ = 0;
  const volatile uint32_t* mib_ = nullptr;
  uint32_t last_status_ = 0;
  MobWriter* mob_ = nullptr;
  DriverAccess* driver_ = nullptr;
  uint32_t words_[quen::MAILBOX_MESSAGE_WORDS] = {};
};

// How the start-up handshakes tell time and wait between status reads.
struct HandshakeClock {
  std::function<uint32_t()> now_ms;  // milliseconds, wrapping
  std::function<void()> pause;       // between two status reads
  static HandshakeClock system();    // the machine clock
};

enum class StreamCommand { Stop, Pause, Start };

class MessageGenerator {
 public:
  static constexpr uint32_t kRingSlots = 200;
  // Whole seconds a handshake waits before it gives up: more than this many.
  static constexpr uint32_t kHandshakeSeconds = 4;

  explicit MessageGenerator(DriverAccess& driver, HandshakeClock clock = HandshakeClock::system());
  MessageGenerator(const MessageGenerator&) = delete;
  MessageGenerator& operator=(const MessageGenerator&) = delete;

  // Attaches the card's mailboxes from its buffer map and runs the start-up
  // handshakes (command 61, then the buffer announcement); their time-outs
  // are not failures. 0, or 11 when the map gives no usable mailboxes.
  uint32_t initialise(uint32_t card, const quen::CardBufferMap& map);

  // Queues one message of count words (at most 63). False when the ring is
  // full or the message too long; an empty message is accepted and dropped.
  bool enqueue(const uint32_t* words, uint32_t count);
  // Writes queued messages into the MOB in order, as far as they fit, and
  // commits it. Returns the commit status (11 when not initialised).
  uint32_t flush_to_mob();

  bool mib_released() { return mib_.released(); }
  bool take_fresh_mib() { return mib_.take_fresh(); }
  uint32_t mib_word(uint32_t i) const { return mib_.word(i); }
  uint32_t mib_copy(uint32_t* destination, uint32_t n) const { return mib_.copy(destination, n); }
  bool mob_free() const { return mob_.is_free(); }
  uint32_t hand_back_mib() { return mib_.hand_back(); }
  uint32_t hand_back_mib_now() { return mib_.hand_back_now(); }

  // Stop, pause or start channel pairs (input and output pair masks). Result
  // 0, or 11 when a stop could not be queued.
  uint32_t stream_command(StreamCommand command, uint32_t inputs, uint32_t outputs, uint32_t flag1 = 0,
                          uint32_t flag2 = 0);
  // Queues the routing reset: every routing word to 0x1B1B (used before the
  // card goes away, followed by one more flush).
  bool reset_routing();

  // Non-zero while a post, flush or stream command runs.
  bool busy() const { return nesting_.load(std::memory_order_acquire) != 0; }
  bool failed() const { return failed_; }
  uint32_t card() const { return card_; }
  uint32_t queued() const;
  uint32_t running_inputs() const { return streams_.running_inputs; }
  uint32_t running_outputs() const { return streams_.running_outputs; }

 private:
  struct Slot {
    uint32_t count;
    uint32_t words[quen::MAX_MESSAGE_WORDS];
  };
  // The stream-command state of one direction (inputs or outputs).
  struct Direction {
    uint32_t start = 0;     // pairs waiting to be started
    uint32_t flag1 = 0;     // of those, the ones started with flag 1
    uint32_t flag2 = 0;     // kept only
    uint32_t waiting = 0;   // paused pairs a start waits for
    uint32_t flushes = 0;   // flushes counted while waiting
  };
  struct Streams {
    Direction in, out;
    uint32_t running_inputs = 0, running_outputs = 0;
    uint32_t running_flag1_inputs = 0, running_flag1_outputs = 0;
  };
  class Nested;

  void post_due_starts();
  void post_start(bool inputs_ready, bool outputs_ready);
  static uint32_t pairs_word(uint32_t inputs, uint32_t outputs) { return (inputs & 0xFF) << 8 | (outputs & 0xFF); }
  bool wait_for_status_change(uint32_t (DriverAccess::*read)(uint32_t), uint32_t before);

  DriverAccess& driver_;
  HandshakeClock clock_;
  std::atomic<int> nesting_{0};
  uint32_t write_index_ = 0;
  uint32_t read_index_ = 0;
  Slot ring_[kRingSlots] = {};
  MobWriter mob_;
  MibReader mib_;
  uint32_t card_ = 0;
  bool failed_ = false;
  bool initialised_ = false;
  Streams streams_;
  bool reenable_ = false;
};

}  // namespace quenalto
