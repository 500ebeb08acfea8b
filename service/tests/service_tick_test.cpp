// The service tick: the driver's ring requests, and per card the MIB's
// clock, peaks and status handed to the clients, the flush of the queued
// messages and the forced hand-back of a MIB the DSP keeps.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>

#include "manager_fixture.h"
#include "quen/card_types.h"
#include "quen/result_codes.h"

namespace quenalto::test {
namespace {

using namespace quen;

// Stands in for the driver's request ring. Answers are kept as bare tokens in the order given, so
// a test can compare them with the tokens of its requests.
class RecordedRing : public RingPort {
 public:
  unsigned drain(const std::function<void(const DriverRequest&)>& each) override {
    unsigned n = 0;
    while (!waiting.empty()) {
      // Copied and popped before the callback runs, so the reference the callback gets stays valid
      // whatever happens to the queue.
      DriverRequest r = waiting.front();
      waiting.pop_front();
      each(r);
      ++n;
    }
    return n;
  }
  void answer(const DriverRequest& request, bool succeeded) override {
    answers.push_back(succeeded ? request.success_token : request.failure_token);
    // An answer is a driver call: the tick makes it with the lock let go.
    if (lock == nullptr) return;
    // The probe needs a thread of its own: try_lock() on a std::mutex the calling thread already
    // owns is undefined. Joining at once makes the count safe to read without further locking.
    std::thread([&] {
      if (!lock->try_lock()) return ++answers_under_lock, void();
      lock->unlock();
    }).join();
  }
  std::deque<DriverRequest> waiting;
  std::vector<uint32_t> answers;
  // Null turns the probe off; SetUp() points it at the manager's lock.
  std::mutex* lock = nullptr;
  int answers_under_lock = 0;
};

class Tick : public Manager {
 protected:
  void SetUp() override {
    Manager::SetUp();
    pm_.set_ring(&ring_);
    ring_.lock = &pm_.lock();
  }
  // A MIB with the 48 kHz clock and the given words.
  static std::array<uint32_t, 64> mib(std::initializer_list<std::pair<uint32_t, uint32_t>> words = {}) {
    // The clock is written first, so a pair in `words` may replace it, as the 44.1 kHz test does.
    std::array<uint32_t, 64> w{};
    w[MIB_CLOCK_PERIOD_COUNT] = 426667;
    for (auto [i, v] : words) w[i] = v;
    return w;
  }
  // One tick with a fresh MIB on card `c`.
  void tick_with(uint32_t c, const std::array<uint32_t, 64>& words) {
    // Publishing toggles the status bit that marks a new MIB. The tick runs over the other cards
    // too, but those without a new MIB have nothing to collect.
    cards_[c].started->card.publish_mib(words);
    pm_.tick();
  }
  RecordedRing ring_;
};

TEST_F(Tick, RingRequestsAreAnsweredInOrderWithTheirTokens) {
  add_card(CARD_VIREO_KAPPA);
  const uint32_t a = open(0x100);
  // Gives client 1 input pair bit 0x04 beforehand, so that the ring's request for the same bit
  // collides with it.
  ASSERT_EQ(word0(code_kx_allocate_channels, {a, 0, 0, 0x04, 0}), 0u);
  struct Case {
    DriverRequest request;
    bool succeeds;
  } cases[] = {
      {{REQUEST_ALLOCATE, 0, 0x01, 0x03, 10, 11}, true},
      {{REQUEST_ALLOCATE, 0, 0x04, 0, 12, 13}, false},  // client 1 holds input pair 2
      {{REQUEST_START, 0, 0x01, 0x03, 14, 15}, true},
      {{REQUEST_SET_RATE, 0, 480000, 0, 16, 17}, true},  // even with pairs allocated
      {{REQUEST_SET_CONTROL, 0, 0x010401, 41, 18, 19}, true},
      {{REQUEST_SET_CONTROL, 0, 0x010401, 999, 20, 21}, false},
      {{REQUEST_SET_CONTROL, 0, SELECT_CLIENT_CARD, 2, 22, 23}, false},  // not a client of its own
      {{REQUEST_STOP, 3, 0x01, 0, 24, 25}, false},                        // card 3 on a one-card system
      {{6, 0, 0, 0, 26, 27}, false},
      {{REQUEST_RELEASE, 0, 0x01, 0x03, 28, 29}, true},
  };
  for (const Case& c : cases) ring_.waiting.push_back(c.request);
  pm_.tick();
  // Every request is answered, failed ones too, so the answers line up with the cases by index.
  ASSERT_EQ(ring_.answers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ring_.answers[i], cases[i].succeeds ? cases[i].request.success_token : cases[i].request.failure_token)
        << "request " << i;
  EXPECT_EQ(ring_.answers_under_lock, 0);
  uint32_t clock = 0;
  cards_[0].started->family->get_control(SET_CARD_SYNC_MODE, clock);
  // The rate is given in tenths of a hertz: 480000 is 48 kHz.
  EXPECT_EQ(clock, CLOCK_48K);
  EXPECT_EQ(platform_.posts_to(0x100).size(), 2u) << "the rate and the fader, announced";
}

TEST_F(Tick, ATickThatCannotHaveTheLockIsSkippedAndNoMissIsCounted) {
  add_card(CARD_VIREO_NOVA);
  ring_.waiting.push_back({REQUEST_ALLOCATE, 0, 1, 0, 1, 2});
  {
    std::lock_guard held(pm_.lock());
    // Run on another thread, because this one owns the lock. The tick must give up instead of
    // blocking, and since it drains nothing the request stays in the ring.
    std::thread([&] { pm_.tick(); }).join();
  }
  EXPECT_EQ(pm_.ticks_skipped(), 1u);
  EXPECT_EQ(ring_.answers.size(), 0u) << "the request waits for the next tick";
  pm_.tick();
  EXPECT_EQ(ring_.answers, std::vector<uint32_t>{1});
}

TEST_F(Tick, ATickYieldsToARequestThatWaitsForTheLock) {
  add_card(CARD_VIREO_NOVA);
  ring_.waiting.push_back({REQUEST_ALLOCATE, 0, 1, 0, 1, 2});
  std::unique_lock held(pm_.lock());
  // lock_for_request() counts the thread as waiting until it has the lock. The loop below spins on
  // that count, so the tick cannot run before the request is registered.
  std::thread request([&] { const auto lock = pm_.lock_for_request(); });
  while (pm_.requests_waiting() == 0) std::this_thread::yield();
  // Between the holder's release and the request's turn, the tick stays out.
  std::thread([&] { pm_.tick(); }).join();
  // The lock is held as well, yet this counts as yielded and not as skipped: a waiting request
  // takes precedence over the lock being busy.
  EXPECT_EQ(pm_.ticks_yielded(), 1u);
  EXPECT_EQ(pm_.ticks_skipped(), 0u);
  held.unlock();
  request.join();
  EXPECT_EQ(pm_.requests_waiting(), 0u);
  pm_.tick();
  EXPECT_EQ(ring_.answers, std::vector<uint32_t>{1});
}

// The hook on the status read runs inside the tick, while it holds the lock. On card 0 it starts a
// request and waits until that is registered, so the tick is sure to find a waiter before it goes
// on to card 1.
TEST_F(Tick, ARunningTickLetsAWaitingRequestInAfterTheCardItIsAt) {
  add_card(CARD_VIREO_NOVA, 2);
  add_card(CARD_QUEN_ALTO_PLUS, 2);
  // Starting the cards has already issued command 63, so the checks compare with these counts.
  const int handed_back[2] = {cards_[0].started->card.command_63_calls, cards_[1].started->card.command_63_calls};
  cards_[0].started->card.publish_mib(mib());
  cards_[1].started->card.publish_mib(mib());
  std::vector<std::string> order;  // written under the manager's lock only
  std::thread request;
  for (uint32_t c = 0; c < 2; ++c)
    cards_[c].started->card.on_status_read = [&, c] {
      order.push_back("card " + std::to_string(c));
      // Only card 0 starts the request, and only once: assigning to a std::thread that is still
      // joinable would end the program.
      if (c != 0 || request.joinable()) return;
      request = std::thread([&] {
        const auto lock = pm_.lock_for_request();
        order.push_back("request");
      });
      while (pm_.requests_waiting() == 0) std::this_thread::yield();
    };
  pm_.tick();
  request.join();
  // Each card appears once, so this also pins that the tick reads status bit 4 a single time per
  // card.
  EXPECT_EQ(order, (std::vector<std::string>{"card 0", "request", "card 1"}));
  EXPECT_EQ(pm_.ticks_gave_way(), 1u);
  EXPECT_EQ(cards_[0].started->card.command_63_calls, handed_back[0] + 1) << "both MIBs handed back all the same";
  EXPECT_EQ(cards_[1].started->card.command_63_calls, handed_back[1] + 1);
}

TEST_F(Tick, NewMeasuredRateIsAnnouncedToTheCardsClients) {
  add_card(CARD_VIREO_NOVA);
  open(0x100);
  tick_with(0, mib());
  EXPECT_EQ(platform_.posts, (std::vector<FakePlatform::Post>{{0x100, 0x4000, 0, GET_MEASURED_RATE}}));
  // The rate is inversely proportional to the period count: 426667 x 480000 and 464399 x 441000
  // are both about 204.8 thousand million. The rate differs from the last one, so a second
  // notification is posted.
  tick_with(0, mib({{MIB_CLOCK_PERIOD_COUNT, 464399}}));
  EXPECT_EQ(platform_.posts.size(), 2u);
  EXPECT_EQ(get(1, 0, GET_MEASURED_RATE).second, 441000u);
}

TEST_F(Tick, MibIsCollectedFlushedAndHandedBack) {
  add_card(CARD_VIREO_NOVA);
  const uint32_t a = open(0x100);
  auto& card = cards_[0].started->card;
  tick_with(0, mib());  // says the MOB of the start was consumed: the next MIB frees it
  ASSERT_EQ(set(a, 0, 0x010401, 60), 1u);
  const int handed_back = card.command_63_calls;
  // The index of the first message sent after the set, whatever the start sent before it.
  const size_t seen = card.messages.size();
  // The first MIB announced its rate; cleared so that the check below sees only what the second
  // one posts.
  platform_.posts.clear();
  tick_with(0, mib());
  EXPECT_EQ(card.command_63_calls, handed_back + 1);
  ASSERT_GT(card.messages.size(), seen) << "the queued level went out";
  EXPECT_EQ(card.messages[seen][0], 0xCD0003u);
  EXPECT_EQ(get(a, 0, GET_MEASURED_RATE).second, 480000u);
  EXPECT_EQ(get(a, 0, GET_CLOCK_PERIOD_COUNT).second, 426667u);
  EXPECT_TRUE(platform_.posts.empty()) << "the rate is as it was";
  pm_.tick();
  EXPECT_EQ(card.command_63_calls, handed_back + 1) << "no new MIB, nothing handed back";
}

TEST_F(Tick, PeaksGoToTheClientsOfTheCardOnly) {
  add_card(CARD_VIREO_NOVA, 2);
  add_card(CARD_QUEN_ALTO_PLUS, 2);
  const uint32_t a = open(0x100), b = open(0x200, 2000), c = open(0x300, 3000);
  // Clients begin on card 0; c moves to card 1 before any MIB arrives, so it must gather none of
  // card 0's peaks.
  ASSERT_EQ(set(c, 1, SELECT_CLIENT_CARD, 1, 3000), 1u);
  tick_with(0, mib({{29, 0x300000}, {41, 0x200000}, {27, 0x50}}));
  tick_with(0, mib({{29, 0x100000}}));
  tick_with(1, mib({{33, 0x77}}));
  // Peaks are kept per client. The larger of 0x300000 and 0x100000 is read, shifted up by 8 bits.
  // Reading clears a's copy but not b's, so b still gets the value and a's second read below gives
  // 0.
  EXPECT_EQ(get(a, 0, 0x015101).second, 0x300000u << 8) << "the largest since the last read";
  EXPECT_EQ(get(b, 0, 0x015101, 2000).second, 0x300000u << 8) << "the same for a second client";
  EXPECT_EQ(get(a, 0, 0x415101).second, 0x200000u << 8) << "Nova output peaks come from their own words";
  EXPECT_EQ(get(a, 0, 0x825201).second, 0x50u << 8);
  EXPECT_EQ(get(a, 0, 0x015101).second, 0u);
  EXPECT_EQ(get(c, 1, 0x015101, 3000).second, 0u) << "nothing of card 0 for a client of card 1";
  EXPECT_EQ(get(c, 1, 0x415101, 3000).second, 0x77u << 8) << "other firmware: output 1 is MIB word 33";
}

TEST_F(Tick, StatusIsHandedOutEvery101MibsUnlessHeld) {
  add_card(CARD_QUEN_ALTO_PLUS);
  const uint32_t a = open(0x100), b = open(0x200, 2000);
  // The reply is 0 although the hold takes effect, as b's unchanged status shows further down.
  ASSERT_EQ(set(b, 0, STATUS_HOLD, 1, 2000), 0u);
  // Word 17 is the total and word 18 the good count, so 100 x 150 / 200 = 75. Word 15 adds 1 per
  // MIB and gives 101 over the period; word 17 adds up to 200 x 101 = 20200. Only one period has
  // ended, so its maximum and minimum are the same.
  const auto words = mib({{15, 1}, {17, 200}, {18, 150}, {1, 0x030000}, {MIB_STATUS_WORD, 0x4}});
  for (int i = 0; i < 100; ++i) tick_with(0, words);
  EXPECT_EQ(get(a, 0, 0x5803).second, 0u) << "not yet";
  tick_with(0, words);
  EXPECT_EQ(get(a, 0, 0x5801).second, 75u) << "100 x good / total";
  EXPECT_EQ(get(a, 0, 0x5802).second, 101u) << "s1 summed over the period";
  EXPECT_EQ(get(a, 0, 0x5823).second, 20200u) << "block B keeps the maximum";
  EXPECT_EQ(get(a, 0, 0x5863).second, 20200u) << "block C the minimum";
  EXPECT_EQ(get(b, 0, 0x5802, 2000).second, 0u) << "held";
  // Word 1 is 0x030000; the state is its upper part, 3.
  EXPECT_EQ(get(a, 0, 0x015901).second, 3u) << "signal state of input pair 1";
  EXPECT_EQ(get(a, 0, CARD_STATUS).second, 0x4u | MIB_STATUS_MOB_CONSUMED);
  EXPECT_EQ(get(a, 0, 0x030103).second, 0u) << "no S/PDIF signal";
  EXPECT_TRUE(platform_.posts_to(0x200).size() <= 1u) << "status values are not announced";
}

TEST_F(Tick, AMibWhoseHandBackIsRefusedIsHandedBackAgainAndCountedOnce) {
  add_card(CARD_QUEN_ALTO_PLUS);
  const uint32_t a = open(0x100);
  auto& card = cards_[0].started->card;
  const auto words = mib({{15, 1}, {17, 200}, {18, 150}});
  // Every MIB is refused once (DSP busy), then taken back at the next tick.
  for (int i = 0; i < 100; ++i) {
    card.command_63_status = 17;
    tick_with(0, words);
    card.command_63_status = 0;
    const int calls = card.command_63_calls;
    // No MIB is published here, so the one call counted comes from trying the refused hand-back
    // again.
    pm_.tick();
    ASSERT_EQ(card.command_63_calls, calls + 1) << "the refused hand-back is tried again";
  }
  // Had the retry counted its MIB a second time, the period of 101 would have ended about halfway
  // through the loop.
  EXPECT_EQ(get(a, 0, 0x5802).second, 0u) << "100 MIBs, not 200: no status yet";
  tick_with(0, words);
  EXPECT_EQ(get(a, 0, 0x5802).second, 101u) << "s1 summed over the 101 MIBs, each once";
}

// The card publishes nothing during the 6000 ticks, so the hand-back is forced at tick 3000 and
// again at 6000, with one report for each.
TEST_F(Tick, MibTheDspKeepsIsForcedBackEvery3000TicksWhileRequestsGoOn) {
  add_card(CARD_VIREO_NOVA);
  const uint32_t a = open(0x100);
  auto& card = cards_[0].started->card;
  tick_with(0, mib());
  const int handed_back = card.command_63_calls;
  for (int i = 1; i <= 6000; ++i) {
    pm_.tick();
    // Values 11 to 16 are set along the way; each must be accepted although no MIB arrives to
    // trigger a flush.
    if (i % 1000 == 0) EXPECT_EQ(set(a, 0, 0x010401, 10 + i / 1000), 1u);
  }
  EXPECT_EQ(card.command_63_calls, handed_back + 2);
  EXPECT_EQ(std::count(reports_.begin(), reports_.end(), "card 0 failed MIB release"), 2);
  tick_with(0, mib());
  cards_[0].started->drain();
  EXPECT_EQ(card.messages.back()[0], 0xCD0003u) << "the last level went out with the next MIB";
}

}  // namespace
}  // namespace quenalto::test
