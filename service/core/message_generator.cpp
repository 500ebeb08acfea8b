/*
 * Carries messages between the host and one card's DSP through two shared mailboxes. Messages and
 * stream starts wait in a ring; flush_to_mob() packs as many as fit into the MOB and commits them
 * with command 77. On the way back, released() notices a change of status bit 4, copies the MIB
 * and uses the previous copy to decide whether the MOB is free again, and hand_back() returns the
 * MIB with command 63. A flush needs a successful initialise() first.
 */
#include "message_generator.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

// ---- MobWriter ----------------------------------------------------------------

void MobWriter::attach(DriverAccess* driver, uint32_t card, volatile uint32_t* mob) {
  driver_ = driver;
  card_ = card;
  mob_ = mob;
  count_ = 0;
  free_ = false;
}

uint32_t MobWriter::write(const uint32_t* words, uint32_t n) {
  // Testing n by itself first keeps the sum from wrapping: with count_ at 2, an n of 0xFFFFFFFF
  // would add up to 1. A message is never split: at 60 words, 3 more fit and 4 are refused.
  if (mob_ == nullptr || n > MAX_MESSAGE_WORDS || count_ + n > MAX_MESSAGE_WORDS) return 0;
  for (uint32_t i = 0; i < n; ++i) mob_[count_ + i] = to_mailbox_word(words[i]);
  count_ += n;
  return n;
}

uint32_t MobWriter::commit() {
  if (mob_ == nullptr) return PMS_NO_MEMORY_ERROR;
  if (count_ == 0) return 0;  // nothing written: the MOB stays the host's
  // The terminator is not counted, so after a refused commit the next write() overwrites it and
  // the words join up.
  if (count_ < MAILBOX_MESSAGE_WORDS) mob_[count_] = 0;
  // The DSP reads the MOB once it has taken the command.
  std::atomic_thread_fence(std::memory_order_release);
  const uint32_t status = driver_->command_77(card_);
  if (status == 0) {
    free_ = false;
    count_ = 0;
  }
  return status;
}

// ---- MibReader ----------------------------------------------------------------

void MibReader::attach(DriverAccess* driver, uint32_t card, const volatile uint32_t* mib, MobWriter* mob) {
  driver_ = driver;
  card_ = card;
  mib_ = mib;
  mob_ = mob;
  held_ = false;
  fresh_ = false;
  posted_ = false;
  last_status_ = 0;
  std::fill(std::begin(words_), std::end(words_), 0u);
}

void MibReader::start_held() {
  last_status_ = driver_->status_bit4(card_);
  held_ = true;
  fresh_ = true;
}

bool MibReader::released() {
  if (posted_) {
    const std::optional<uint32_t> status = driver_->posted_command_63(card_);
    if (!status) return false;
    posted_ = false;
    // On success the call goes on to the bit 4 test, so it can finish the old MIB and take the
    // next one at once. After a refusal held_ stays set and the old copy is reported again, but
    // not as fresh.
    if (*status == 0) held_ = false;
  }
  if (held_) return true;
  if (mib_ == nullptr) return false;
  const uint32_t status = driver_->kept_status_bit4(card_);
  if (status == last_status_) return false;
  std::atomic_thread_fence(std::memory_order_acquire);
  // The DSP reports the MOB consumed in the MIB before the one just released.
  if (!mob_->is_free() && (words_[MIB_STATUS_WORD] & MIB_STATUS_MOB_CONSUMED) != 0) mob_->set_free();
  last_status_ = status;
  held_ = true;
  fresh_ = true;
  for (uint32_t i = 0; i < MAILBOX_MESSAGE_WORDS; ++i) words_[i] = from_mailbox_word(mib_[i]);
  return true;
}

uint32_t MibReader::hand_back() {
  if (!held_ || posted_) return 0;
  // Bit 4 cannot move while the host holds the MIB: the one seen when it was
  // taken is the one to compare with next.
  if (driver_->post_command_63(card_)) {
    // held_ stays true until released() sees the answer, so the copy is not replaced meanwhile and
    // a second call here does nothing.
    posted_ = true;
    return 0;
  }
  const uint32_t status = driver_->command_63(card_);
  if (status == 0) held_ = false;
  return status;
}

uint32_t MibReader::hand_back_now() {
  posted_ = false;
  const uint32_t status = driver_->command_63(card_);
  if (status == 0) held_ = false;
  return status;
}

uint32_t MibReader::copy(uint32_t* destination, uint32_t n) const {
  const uint32_t count = std::min(n, MAILBOX_MESSAGE_WORDS);
  std::copy_n(words_, count, destination);
  return count;
}

// ---- MessageGenerator ----------------------------------------------------------

HandshakeClock HandshakeClock::system() {
  return {[] { return static_cast<uint32_t>(GetTickCount()); }, [] { Sleep(10); }};
}

// Marks the generator busy for the card tick while a post, flush or stream
// command runs.
class MessageGenerator::Nested {
 public:
  // A count, not a flag, because these calls nest: flush_to_mob() can reach enqueue() through
  // post_start(), and the inner exit must not end busy().
  explicit Nested(std::atomic<int>& counter) : counter_(counter) { counter_.fetch_add(1, std::memory_order_acq_rel); }
  ~Nested() { counter_.fetch_sub(1, std::memory_order_acq_rel); }
  Nested(const Nested&) = delete;
  Nested& operator=(const Nested&) = delete;

 private:
  std::atomic<int>& counter_;
};

MessageGenerator::MessageGenerator(DriverAccess& driver, HandshakeClock clock)
    : driver_(driver), clock_(std::move(clock)) {}

bool MessageGenerator::wait_for_status_change(uint32_t (DriverAccess::*read)(uint32_t), uint32_t before) {
  const uint32_t start = clock_.now_ms();
  for (;;) {
    if ((driver_.*read)(card_) != before) return true;
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
    // Whole seconds are compared, so 4999 ms still waits and 5000 ms gives up.
    if ((clock_.now_ms() - start) / 1000 > kHandshakeSeconds) return false;
    clock_.pause();
  }
}

uint32_t MessageGenerator::initialise(uint32_t card, const CardBufferMap& map) {
  card_ = card;
  const uint32_t* w = map.words;
  void* mib = nullptr;
  void* mob = nullptr;
  const uint32_t mailbox_bytes = MAILBOX_MESSAGE_WORDS * 4;
  if (w[MAP_RESULT] == 0 && w[MAP_MIB_SIZE] >= mailbox_bytes && w[MAP_MOB_SIZE] >= mailbox_bytes) {
    mib = driver_.mapped_address(w[MAP_MIB_ADDRESS]);
    mob = driver_.mapped_address(w[MAP_MOB_ADDRESS]);
  }
  if (mib == nullptr || mob == nullptr) {
    failed_ = true;
    return PMS_NO_MEMORY_ERROR;
  }
  mob_.attach(&driver_, card, static_cast<volatile uint32_t*>(mob));
  mib_.attach(&driver_, card, static_cast<const volatile uint32_t*>(mib), &mob_);

  // Each status bit is read before the command whose answer toggles it; read afterwards, a quick
  // toggle would be missed and the wait would time out. The buffers are announced only if the
  // first handshake was answered.
  const uint32_t bit3 = driver_.status_bit3(card);
  driver_.command_61(card);
  if (wait_for_status_change(&DriverAccess::status_bit3, bit3)) {
    const uint32_t bit4 = driver_.status_bit4(card);
    driver_.announce_buffers(card);
    wait_for_status_change(&DriverAccess::status_bit4, bit4);
  }
  // Both mailboxes start on the host's side even after a time-out. start_held() comes last so that
  // it records bit 4 as the handshakes left it.
  mob_.set_free();
  mib_.start_held();
  initialised_ = true;
  failed_ = false;
  return 0;
}

bool MessageGenerator::enqueue(const uint32_t* words, uint32_t count) {
  Nested nested(nesting_);
  if (words == nullptr || count == 0) return true;
  if (count > MAX_MESSAGE_WORDS) return false;
  // One slot stays empty so that equal indexes mean an empty ring, which leaves room for 199
  // messages.
  const uint32_t next = (write_index_ + 1) % kRingSlots;
  if (next == read_index_) return false;
  Slot& slot = ring_[write_index_];
  std::copy_n(words, count, slot.words);
  slot.count = count;
  write_index_ = next;
  return true;
}

uint32_t MessageGenerator::queued() const {
  return (write_index_ + kRingSlots - read_index_) % kRingSlots;
}

uint32_t MessageGenerator::flush_to_mob() {
  Nested nested(nesting_);
  if (!initialised_) return PMS_NO_MEMORY_ERROR;
  post_due_starts();
  while (read_index_ != write_index_) {
    const Slot& slot = ring_[read_index_];
    if (mob_.write(slot.words, slot.count) < slot.count) break;  // the next MOB takes it
    // The DSP stops its pairs when it gets a main block; start them again.
    if (slot.words[0] == MAIN_BLOCK_HEADER && (streams_.running_inputs | streams_.running_outputs) != 0)
      reenable_ = true;
    read_index_ = (read_index_ + 1) % kRingSlots;
  }
  if (reenable_) {
    // Written straight into the MOB, not queued, so it follows the main block. If the 3 words do
    // not fit, reenable_ stays set and the next flush tries again.
    const uint32_t start[] = {dsp_header(MSG_START, 3), pairs_word(streams_.running_inputs, streams_.running_outputs),
                              pairs_word(streams_.running_flag1_inputs, streams_.running_flag1_outputs)};
    if (mob_.write(start, 3) == 3) reenable_ = false;
  }
  return mob_.commit();
}

bool MessageGenerator::reset_routing() {
  uint32_t words[14];
  words[0] = dsp_header(MSG_ROUTING, 14);
  std::fill(words + 1, words + 14, 0x1B1Bu);
  return enqueue(words, 14);
}

// ---- Stream commands ------------------------------------------------------------

uint32_t MessageGenerator::stream_command(StreamCommand command, uint32_t inputs, uint32_t outputs, uint32_t flag1,
                                          uint32_t flag2) {
  Nested nested(nesting_);
  inputs &= 0xFF;
  outputs &= 0xFF;
  Streams& s = streams_;
  switch (command) {
    case StreamCommand::Stop: {
      const uint32_t stop = MSG_STOP << 16 | pairs_word(inputs, outputs);
      // The masks change only once the message is queued, so a full ring leaves the pairs recorded
      // as running.
      if (!enqueue(&stop, 1)) return PMS_NO_MEMORY_ERROR;
      s.running_inputs &= ~inputs;
      s.running_outputs &= ~outputs;
      s.running_flag1_inputs &= ~inputs;
      s.running_flag1_outputs &= ~outputs;
      return 0;
    }
    case StreamCommand::Pause:
      // Sends nothing to the DSP, only adds to the pairs a start waits for. The flush count
      // restarts only when no earlier pause is pending.
      for (auto [dir, mask] : {std::pair{&s.in, inputs}, std::pair{&s.out, outputs}}) {
        if (dir->waiting == 0) dir->flushes = 0;
        dir->waiting |= mask;
      }
      return 0;
    case StreamCommand::Start: {
      s.in.start |= inputs;
      s.out.start |= outputs;
      s.running_inputs |= inputs;
      s.running_outputs |= outputs;
      if (flag1 == 1) {
        s.in.flag1 |= inputs;
        s.out.flag1 |= outputs;
        s.running_flag1_inputs |= inputs;
        s.running_flag1_outputs |= outputs;
      }
      if (flag2 == 1) {
        s.in.flag2 |= inputs;
        s.out.flag2 |= outputs;
      }
      // A direction with pairs to start is ready once every pair it waits
      // for is being started.
      bool ready[2];
      Direction* dirs[2] = {&s.in, &s.out};
      for (int i = 0; i < 2; ++i) {
        const Direction& d = *dirs[i];
        // After a pause of 0x03, a start of 0x01 waits; a later start of 0x02 brings start to
        // 0x03, equal to waiting, and both pairs go out in one message.
        ready[i] = d.start != 0 && (d.waiting == 0 || d.waiting == d.start);
        if (ready[i]) dirs[i]->waiting = 0;
      }
      if (ready[0] || ready[1]) post_start(ready[0], ready[1]);
      return 0;
    }
  }
  return 0;
}

// A start held back by a pause falls due on the sixth flush counted at the latest.
void MessageGenerator::post_due_starts() {
  bool due[2] = {false, false};
  Direction* dirs[2] = {&streams_.in, &streams_.out};
  for (int i = 0; i < 2; ++i) {
    Direction& d = *dirs[i];
    if (d.start == 0) continue;
    if (d.waiting == 0) {
      due[i] = true;
    } else if (++d.flushes > 5) {  // the paused pairs did not come: start without them
      due[i] = true;
      d.waiting = 0;
      d.flushes = 0;
    }
  }
  if (due[0] || due[1]) post_start(due[0], due[1]);
}

// A direction that is not ready contributes 0 bits and keeps its state. With inputs 0x03 and
// outputs 0x01 ready, the second word is 0x0301.
void MessageGenerator::post_start(bool inputs_ready, bool outputs_ready) {
  Direction& in = streams_.in;
  Direction& out = streams_.out;
  const uint32_t words[] = {dsp_header(MSG_START, 3),
                            pairs_word(inputs_ready ? in.start : 0, outputs_ready ? out.start : 0),
                            pairs_word(inputs_ready ? in.flag1 : 0, outputs_ready ? out.flag1 : 0)};
  if (!enqueue(words, 3)) return;  // still due at the next flush
  if (inputs_ready) in = Direction{};
  if (outputs_ready) out = Direction{};
}

}  // namespace quenalto
