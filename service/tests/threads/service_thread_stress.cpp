// The persistence manager's threads at once, built with ThreadSanitizer:
// client requests from several threads (each taking the service lock, as
// the main thread does), the service tick every millisecond on a thread of
// its own, the driver's ring requests, and four card DSPs that hand over a
// MIB each millisecond and read every MOB they are given. No race, no torn
// DSP message, every thread comes to its end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "card_object.h"
#include "control_store.h"
#include "dsp_messages.h"
#include "families.h"
#include "manager_fixture.h"
#include "message_generator.h"
#include "midi_card_object.h"
#include "pm_super.h"
#include "quen/card_types.h"
#include "quen/client_protocol.h"
#include "quen/result_codes.h"
#include "test_machine.h"

namespace quenalto::test {
namespace {

using namespace quen;

constexpr uint32_t kCards = 4;
// Each card gets a made-up address window of this size. The windows start at kSpan, not 0, so no
// card's mailbox has address 0.
constexpr uint32_t kSpan = 0x100000;

// One card's DSP side, safe between the host's threads and its own: it
// writes a MIB only after the host handed the last one back, and publishes
// it with the toggle of status bit 4. A hand-back posted by the host's tick
// is carried out before the period, as the driver does it.
class ThreadSafeDsp {
 public:
  // Runs on the card's own thread. At most one MIB comes out of a call, however many hand-backs
  // were posted since the last one, because only the newest number in posted_ is looked at.
  void run_period() {
    const uint32_t posted = posted_.load(std::memory_order_acquire);
    if (posted != carried_out_) {
      carried_out_ = posted;
      command_63();
      // Stored after command_63 has set the flag, so a host that sees its number in done_ knows
      // the hand-back has taken effect.
      done_.store(posted, std::memory_order_release);
    }
    // Takes the hand-back and clears it in one step. The acquire pairs with the release in
    // command_63, so the host's reads of the old MIB are over before the words are overwritten.
    // The flag starts false, so no MIB is written until the host hands one back.
    if (!handed_back_.exchange(false, std::memory_order_acquire)) return;
    ++period_;
    for (uint32_t i = 0; i < 64; ++i) mib_[i] = to_mailbox_word(i == MIB_CLOCK_PERIOD_COUNT ? 426667 : period_ + i);
    mib_[MIB_STATUS_WORD] = to_mailbox_word(MIB_STATUS_MOB_CONSUMED);
    // Has to come last: the release makes the MIB words visible to a host thread that reads the
    // toggled bit with acquire in bit4().
    bit4_.fetch_xor(0x10, std::memory_order_release);
  }
  uint32_t bit3() const { return bit3_.load(std::memory_order_acquire); }
  uint32_t bit4() const { return bit4_.load(std::memory_order_acquire); }
  void command_61() { bit3_.fetch_xor(0x08, std::memory_order_acq_rel); }
  void announce() { bit4_.fetch_xor(0x10, std::memory_order_acq_rel); }
  uint32_t command_63() {
    handed_back_.store(true, std::memory_order_release);
    return 0;
  }
  // The host's side of a posted hand-back (the tick's thread only).
  bool post_command_63() {
    // Posts are numbered rather than flagged, so completion is a comparison: after a third post,
    // posted_command_63 gives nothing until done_ is 3.
    posted_.store(++last_posted_, std::memory_order_release);
    return true;
  }
  std::optional<uint32_t> posted_command_63() const {
    // last_posted_ is a plain field, so this and post_command_63 have to stay on one thread.
    // Before the first post both numbers are 0 and the answer is 0 at once.
    if (done_.load(std::memory_order_acquire) != last_posted_) return std::nullopt;
    return 0;
  }
  // Reads the MOB at once, as the simulated DSP does, header by header.
  uint32_t command_77() {
    // Runs on the host thread that issues the command, not on the DSP's thread. mob_ and the two
    // counters are plain memory, so overlapping calls for one card would be a data race for
    // ThreadSanitizer to report.
    uint32_t i = 0;
    while (i < MAX_MESSAGE_WORDS) {
      const uint32_t header = from_mailbox_word(mob_[i]);
      const uint32_t length = message_length(header);
      if (length == 0) break;
      // A length that runs past the buffer leaves no next header to go to, so the walk ends here.
      // A message that merely fails to parse is counted and stepped over by its length.
      if (i + length > MAX_MESSAGE_WORDS) {
        ++torn_;
        break;
      }
      std::vector<uint32_t> words;
      for (uint32_t k = 0; k < length; ++k) words.push_back(from_mailbox_word(mob_[i + k]));
      if (!sim::dsp::parse_message(words).message) ++torn_;
      ++messages_;
      i += length;
    }
    return 0;
  }
  uint32_t* mib() { return mib_; }
  uint32_t* mob() { return mob_; }
  uint64_t torn() const { return torn_; }
  uint64_t messages() const { return messages_; }
  uint64_t periods() const { return period_; }

 private:
  std::atomic<uint32_t> bit3_{0}, bit4_{0};
  std::atomic<bool> handed_back_{false};
  std::atomic<uint32_t> posted_{0}, done_{0};
  uint32_t carried_out_ = 0;  // the DSP thread's
  uint32_t last_posted_ = 0;  // the host's
  // Written by the DSP thread alone and without a lock, so periods() may be read only once that
  // thread has been joined.
  uint32_t period_ = 0;
  uint64_t torn_ = 0, messages_ = 0;
  uint32_t mib_[1024] = {};
  uint32_t mob_[1024] = {};
};

// Passes each driver call to the DSP of card c on the caller's own thread. The index is used as it
// comes, so c must be below kCards.
class Dsps : public DriverAccess {
 public:
  uint32_t status_bit3(uint32_t c) override { return dsp[c].bit3(); }
  uint32_t status_bit4(uint32_t c) override { return dsp[c].bit4(); }
  void command_61(uint32_t c) override { dsp[c].command_61(); }
  void announce_buffers(uint32_t c) override { dsp[c].announce(); }
  uint32_t command_63(uint32_t c) override { return dsp[c].command_63(); }
  uint32_t command_77(uint32_t c) override { return dsp[c].command_77(); }
  bool post_command_63(uint32_t c) override { return dsp[c].post_command_63(); }
  std::optional<uint32_t> posted_command_63(uint32_t c) override { return dsp[c].posted_command_63(); }
  void* mapped_address(uint32_t address) override {
    // The reverse of map(): 0x300000 / 0x100000 - 1 is card 2 at offset 0, its MIB, and a nonzero
    // offset means the MOB. An address below kSpan wraps c to 0xFFFFFFFF, which the next check
    // turns away.
    const uint32_t c = address / kSpan - 1, offset = address % kSpan;
    if (c >= kCards) return nullptr;
    return offset == 0 ? static_cast<void*>(dsp[c].mib()) : static_cast<void*>(dsp[c].mob());
  }
  CardBufferMap map(uint32_t c) const {
    CardBufferMap m{};
    m.words[MAP_MIB_SIZE] = m.words[MAP_MOB_SIZE] = MAILBOX_BYTES;
    m.words[MAP_MIB_ADDRESS] = (c + 1) * kSpan;
    m.words[MAP_MOB_ADDRESS] = (c + 1) * kSpan + MAILBOX_BYTES;
    return m;
  }
  ThreadSafeDsp dsp[kCards];
};

class LockedRing : public RingPort {
 public:
  unsigned drain(const std::function<void(const DriverRequest&)>& each) override {
    // The lock covers only the swap, so post() never waits for the callbacks. A request posted
    // while they run stays queued for the next drain.
    std::deque<DriverRequest> taken;
    {
      std::lock_guard lock(mutex_);
      taken.swap(waiting_);
    }
    for (const DriverRequest& r : taken) each(r);
    return static_cast<unsigned>(taken.size());
  }
  void answer(const DriverRequest&, bool) override { answered_.fetch_add(1); }
  void post(const DriverRequest& r) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(r);
  }
  uint64_t answered() const { return answered_.load(); }

 private:
  std::mutex mutex_;
  std::deque<DriverRequest> waiting_;
  std::atomic<uint64_t> answered_{0};
};

class ThreadStress : public TestMachine {};

TEST_F(ThreadStress, RequestsTickRingAndDspsAtOnce) {
  Dsps dsps;
  FakePlatform platform;
  ControlStore store;
  LockedRing ring;
  PMSuper pm(dsps, platform, [](const std::string&) {});
  pm.set_ring(&ring);
  const uint32_t types[kCards] = {CARD_VIREO_NOVA, CARD_QUEN_ALTO_PLUS, CARD_QUEN_MIRA, CARD_VIREO_KAPPA};
  std::vector<std::unique_ptr<MessageGenerator>> generators;
  std::vector<std::unique_ptr<CardFamily>> families;
  std::vector<std::unique_ptr<CardObject>> objects;
  std::vector<std::unique_ptr<MidiCardObject>> midis;
  for (uint32_t c = 0; c < kCards; ++c) {
    generators.push_back(std::make_unique<MessageGenerator>(dsps, seconds_per_read_clock()));
    // The ASSERTs all stand before the first thread starts. A failed one returns from the test,
    // and destroying a std::thread that is still joinable would end the process.
    ASSERT_EQ(generators[c]->initialise(c, dsps.map(c)), 0u);
    families.push_back(make_card_family(types[c], generators[c].get(), c, &store));
    ASSERT_EQ(families[c]->initialise(types[c], dsps.map(c)), 0u);
    ASSERT_EQ(families[c]->start(types[c]), 0u);
    objects.push_back(std::make_unique<CardObject>(c, types[c], kCards, *generators[c], *families[c]));
    midis.push_back(MidiCardObject::has_port(types[c]) ? std::make_unique<MidiCardObject>(c, types[c], kCards, nullptr)
                                                       : nullptr);
    pm.register_card(c, {families[c].get(), objects[c].get(), midis[c].get(), generators[c].get()});
  }
  pm.set_card_count(kCards);

  std::atomic<bool> stop{false};
  std::vector<std::thread> background;
  // c is captured by value because the loop goes on changing it while the threads run; everything
  // else is shared by reference.
  for (uint32_t c = 0; c < kCards; ++c)
    background.emplace_back([&, c] {
      while (!stop) {
        dsps.dsp[c].run_period();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  background.emplace_back([&] {
    while (!stop) {
      // Called without pm.lock(), unlike the clients' run_request calls below.
      pm.tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  background.emplace_back([&] {
    std::mt19937 random(99);
    for (uint32_t n = 0; !stop; ++n) {
      // Codes 1 to 7 are drawn, with 6 standing for REQUEST_SET_CONTROL. The second field runs
      // from 0 to 4, so it also takes the value kCards itself. The last two fields differ from
      // request to request: n = 3 gives 6 and 7.
      const uint32_t code = 1 + random() % 7;
      ring.post({code == 6 ? REQUEST_SET_CONTROL : code, random() % 5, code == 7 ? 0x410401u : 1u << (random() % 3),
                 random() % 68, 2 * n, 2 * n + 1});
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });

  constexpr int kClients = 4, kRequests = 3000;
  std::vector<std::thread> clients;
  std::atomic<int> wrong{0};
  for (int t = 0; t < kClients; ++t)
    clients.emplace_back([&, t] {
      // Fixed seeds repeat each thread's random draws from run to run; only the interleaving of
      // the threads varies.
      std::mt19937 random(t + 1);
      const Requester who{ProcessId{1000 + t, 1}, false};
      uint32_t block[SERVICE_DATA_WORDS] = {};
      // Writes the words to the front of this thread's block, runs the request under the service
      // lock and returns word 0, where the result is left. Words beyond those given keep what the
      // previous request left in them.
      auto request = [&](uint32_t code, std::initializer_list<uint32_t> words) {
        std::copy(words.begin(), words.end(), block);
        std::lock_guard lock(pm.lock());
        pm.run_request(code, block, who);
        return block[0];
      };
      uint32_t id = request(code_kx_open, {0, 0x4000});
      for (int i = 0; i < kRequests; ++i) {
        const uint32_t card = random() % kCards;
        switch (random() % 8) {
          // Only this request and the close must answer 1. The results of the others are ignored,
          // as they are there for the load they put on the manager.
          case 0: wrong += request(code_kx_set_control, {id, card, 0x01C401, random() % 256}) != 1; break;
          case 1: request(code_kx_get_control, {id, card, 0x015101}); break;
          case 2: request(code_kx_allocate_channels, {id, card, 0, 1u << (random() % 3), 0}); break;
          case 3: request(code_kx_start_channels, {id, card, 1u << (random() % 3), 0, 1, 0}); break;
          case 4: request(code_kx_stop_channels, {id, card, 0x07, 0x07}); break;
          case 5: request(code_kx_set_control, {id, card, SELECT_CLIENT_CARD, card}); break;
          case 6: request(code_kx_get_control, {id, card, 0x5803}); break;
          case 7:
            // The lock is released between the close and the open, so other clients can get in
            // between. The new id replaces the old one for the requests that follow.
            wrong += request(code_kx_close, {id}) != 1;
            id = request(code_kx_open, {0, 0x4000});
            break;
        }
      }
    });
  for (auto& c : clients) c.join();
  // The tick goes on a little with every request done, so the queues empty.
  const uint64_t answered = ring.answered();
  while (ring.answered() == answered) std::this_thread::yield();
  stop = true;
  // The joins also order memory: the DSPs' plain counters may be read below only because no other
  // thread is left.
  for (auto& b : background) b.join();

  EXPECT_EQ(wrong.load(), 0);
  for (uint32_t c = 0; c < kCards; ++c) {
    EXPECT_EQ(dsps.dsp[c].torn(), 0u) << "card " << c;
    EXPECT_GT(dsps.dsp[c].messages(), 0u);
    EXPECT_GT(dsps.dsp[c].periods(), 0u) << "the tick handed MIBs back";
  }
  EXPECT_GT(ring.answered(), 0u);
}

}  // namespace
}  // namespace quenalto::test
