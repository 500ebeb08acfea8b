// The message generator against a scripted card: handshakes, the queue, the
// outbound mailbox and its commits, the inbound mailbox and stream commands.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "message_generator.h"
#include "quen/mailbox.h"
#include "scripted_card.h"

namespace {

using namespace quen;
using namespace quenalto;
using quenalto::test::ScriptedCard;
using quenalto::test::seconds_per_read_clock;
using quenalto::test::tick;
using Words = std::vector<uint32_t>;

// The header carries `count`, and the scripted card cuts a MOB into messages by the length in each
// header, so the two must agree. Word 0 is written unconditionally, so `count` must be at least 1.
// The data words count up from `first_data`: block(0xC7, 6, 40) is a header and then 40 to 44,
// which shows any word lost or swapped.
Words block(uint32_t code, uint32_t count, uint32_t first_data = 1) {
  Words words(count);
  words[0] = dsp_header(code, count);
  std::iota(words.begin() + 1, words.end(), first_data);
  return words;
}

// Words 1 to 26 hold 0x101 to 0x11A and the rest stay 0. Those zeros do not end the message,
// because the card reads by the header's length and looks for a 0 word only where a header is due.
Words main_block() {
  Words words(MAIN_BLOCK_POSTED_WORDS, 0);
  words[0] = MAIN_BLOCK_HEADER;
  for (uint32_t i = 1; i <= 26; ++i) words[i] = 0x100 + i;
  return words;
}

class Generator : public ::testing::Test {
 protected:
  // The generator starts out holding the MIB, so a test's first tick() gets past its released
  // check without a publish_mib(). The ASSERT keeps a test body from running on a generator that
  // did not start.
  void SetUp() override { ASSERT_EQ(generator.initialise(2, card.buffer_map()), 0u); }
  bool post(const Words& words) { return generator.enqueue(words.data(), static_cast<uint32_t>(words.size())); }

  // Declared before the generator, which is built on it: members are constructed in this order and
  // destroyed in reverse.
  ScriptedCard card;
  MessageGenerator generator{card, seconds_per_read_clock()};
};

// The clock moves one second per reading, so the time-outs are reached without real waiting.
// Neither missing answer makes the start fail; they differ in how far it gets, as `announcements`
// shows.
TEST(GeneratorStart, HandshakesAndTheirTimeOuts) {
  struct Case {
    bool answers_61, answers_announcement;
    int announcements;
  } cases[] = {
      {true, true, 1},
      {true, false, 1},   // the announcement times out: still a good start
      {false, true, 0},   // command 61 times out: no announcement
  };
  // A new card and generator per case keep the call counts from adding up.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.answers_61 << c.answers_announcement);
    ScriptedCard card;
    card.answers_command_61 = c.answers_61;
    card.answers_announcement = c.answers_announcement;
    MessageGenerator generator(card, seconds_per_read_clock());
    EXPECT_EQ(generator.initialise(0, card.buffer_map()), 0u);
    EXPECT_FALSE(generator.failed());
    EXPECT_EQ(card.command_61_calls, 1);
    EXPECT_EQ(card.announcements, c.announcements);
    EXPECT_TRUE(generator.mob_free());
    EXPECT_TRUE(generator.mib_released());  // the host starts holding the MIB
  }
}

// Three maps fail in different ways: a non-zero result word, a MOB address for which the card has
// no mapping, and a MIB size other than MAILBOX_BYTES. They all give result 11 and leave the
// generator failed.
TEST(GeneratorStart, MapWithoutUsableMailboxesIsRefused) {
  ScriptedCard card;
  CardBufferMap not_ready{};
  not_ready.words[MAP_RESULT] = 9;
  CardBufferMap unmapped = card.buffer_map();
  unmapped.words[MAP_MOB_ADDRESS] = 0x1234;
  CardBufferMap too_small = card.buffer_map();
  too_small.words[MAP_MIB_SIZE] = 16;
  for (const CardBufferMap& map : {not_ready, unmapped, too_small}) {
    MessageGenerator generator(card, seconds_per_read_clock());
    EXPECT_EQ(generator.initialise(0, map), 11u);
    EXPECT_TRUE(generator.failed());
    const uint32_t word = 0x830000;
    // A failed generator still accepts a message, so callers that queue see no error; the flush is
    // what reports 11.
    EXPECT_TRUE(generator.enqueue(&word, 1));
    EXPECT_EQ(generator.flush_to_mob(), 11u);
    EXPECT_FALSE(generator.mib_released());
  }
  // The card is shared by the three attempts, so a count of 0 shows that each map was turned down
  // before any command was issued.
  EXPECT_EQ(card.command_61_calls, 0);
  EXPECT_TRUE(card.messages.empty());
}

TEST_F(Generator, ATickWithNothingQueuedCommitsNothing) {
  tick(generator);  // the held MIB is handed back; the MOB stays the host's
  EXPECT_TRUE(card.commit_sizes.empty());
  EXPECT_TRUE(generator.mob_free());
  EXPECT_EQ(card.command_63_calls, 1);
  const Words one = {0x880001};
  ASSERT_TRUE(post(one));
  // Without a new MIB the tick would return at once, as the first tick gave the held one back, and
  // the message would stay queued.
  card.publish_mib();
  tick(generator);
  EXPECT_EQ(card.commit_sizes, (Words{1}));
  EXPECT_EQ(card.messages, (std::vector<Words>{one}));
}

// The card reads a committed MOB at once here, but the host learns of it only through the status
// word of a MIB. It therefore takes two published MIBs after the commit before the MOB counts as
// free.
TEST_F(Generator, MessagesQueuedWhileTheMobIsBusyGoOutInOrderOnceItIsFree) {
  const Words first = {0x880001};
  ASSERT_TRUE(post(first));
  tick(generator);  // the held MIB: the MOB is committed and the MIB handed back
  ASSERT_EQ(card.commit_sizes, (Words{1}));
  EXPECT_FALSE(generator.mob_free());

  const Words a = block(0xCD, 3), b = {0x870015}, c = block(0xC7, 6, 40);
  ASSERT_TRUE(post(a) && post(b) && post(c));
  // No MIB was published, so tick() returns early. That is why command 63 stands at 2 below and
  // not 3: one for the first tick, one for the next published MIB.
  tick(generator);  // the DSP has not released the MIB
  card.publish_mib();
  tick(generator);  // the MIB before this one did not report the MOB read
  EXPECT_EQ(card.commit_sizes.size(), 1u);
  EXPECT_EQ(card.command_63_calls, 2);

  card.publish_mib();
  tick(generator);
  // The three waiting messages share one commit: 3 + 1 + 6 = 10 words.
  EXPECT_EQ(card.commit_sizes, (Words{1, 10}));
  EXPECT_EQ(card.messages, (std::vector<Words>{first, a, b, c}));
  EXPECT_EQ(generator.queued(), 0u);
}

// A MOB carries at most 63 message words, all of which the main block takes, so even a one-word
// message has to wait for the next flush.
TEST_F(Generator, MainBlockFillsAMobAlone) {
  const Words main = main_block(), next = {0x8B0010};
  ASSERT_TRUE(post(main) && post(next));
  EXPECT_EQ(generator.flush_to_mob(), 0u);
  EXPECT_EQ(card.commit_sizes, (Words{63}));
  EXPECT_EQ(card.mob_word(63), 0u);  // the terminator after 63 words
  EXPECT_EQ(generator.queued(), 1u);
  // flush_to_mob() does not itself wait for the MOB to be free; that check is the caller's, as in
  // tick(). Hence two flushes in a row both commit.
  generator.flush_to_mob();
  EXPECT_EQ(card.messages, (std::vector<Words>{main, next}));
}

// 40 + 30 words exceed 63, so the second message waits. The one-word message would still fit (41)
// but must not overtake it, since the order of messages is kept. The next commit takes 30 + 1 =
// 31.
TEST_F(Generator, MessageThatDoesNotFitStaysFirstInTheQueue) {
  const Words forty = block(0xCA, 40), thirty = block(0xCB, 30), one = {0x880001};
  ASSERT_TRUE(post(forty) && post(thirty) && post(one));
  generator.flush_to_mob();
  EXPECT_EQ(card.commit_sizes, (Words{40}));
  generator.flush_to_mob();
  EXPECT_EQ(card.commit_sizes, (Words{40, 31}));
  EXPECT_EQ(card.messages, (std::vector<Words>{forty, thirty, one}));
}

TEST_F(Generator, QueueHolds199MessagesAndRefusesBadOnes) {
  const uint32_t word = 0x890000;
  for (int i = 0; i < 199; ++i) ASSERT_TRUE(generator.enqueue(&word, 1)) << i;
  EXPECT_FALSE(generator.enqueue(&word, 1));
  EXPECT_EQ(generator.queued(), 199u);

  // 199 - 63 leaves 136, and the one message accepted next makes the 137 checked below; the empty,
  // null and overlong ones add nothing.
  generator.flush_to_mob();  // 63 of them leave
  EXPECT_TRUE(generator.enqueue(&word, 1));
  EXPECT_TRUE(generator.enqueue(&word, 0));       // an empty message: accepted, nothing queued
  EXPECT_TRUE(generator.enqueue(nullptr, 5));
  // One word more than a MOB can carry, so it could not be sent even alone.
  const Words too_long(64, 0xC00040);
  EXPECT_FALSE(generator.enqueue(too_long.data(), 64));
  EXPECT_EQ(generator.queued(), 137u);
  EXPECT_FALSE(generator.busy());
}

TEST_F(Generator, RefusedCommitKeepsItsWordsForTheNextOne) {
  const Words a = block(0xCE, 3), b = {0x850005};
  ASSERT_TRUE(post(a));
  // The scripted card returns this status before it reads the MOB, so neither a message nor a
  // commit size is recorded.
  card.command_77_status = 17;
  EXPECT_EQ(generator.flush_to_mob(), 17u);
  EXPECT_TRUE(generator.mob_free());
  EXPECT_TRUE(card.messages.empty());

  ASSERT_TRUE(post(b));
  card.command_77_status = 0;
  // The refused words go out first and the new message joins them in the same commit: 3 + 1 = 4
  // words, with nothing sent twice.
  EXPECT_EQ(generator.flush_to_mob(), 0u);
  EXPECT_EQ(card.commit_sizes, (Words{4}));
  EXPECT_EQ(card.messages, (std::vector<Words>{a, b}));
}

TEST_F(Generator, MibIsCopiedShiftedAndHandedBack) {
  ASSERT_EQ(generator.hand_back_mib(), 0u);  // give up the MIB held since the start
  EXPECT_FALSE(generator.mib_released());

  std::array<uint32_t, 64> words;
  // The pattern gives each word its own value. publish_mib() sets or clears a bit of its own in
  // the status word, so the checks below use other words.
  for (uint32_t i = 0; i < 64; ++i) words[i] = 0xABC000 + i;
  card.publish_mib(words);
  ASSERT_TRUE(generator.mib_released());
  EXPECT_EQ(generator.mib_word(5), 0xABC005u);
  EXPECT_EQ(generator.mib_word(63), 0xABC03Fu);
  // Reading past the 64 words gives 0, and mib_copy() likewise stops at 64 or at the room given,
  // whichever is smaller.
  EXPECT_EQ(generator.mib_word(64), 0u);
  uint32_t copy[100] = {};
  EXPECT_EQ(generator.mib_copy(copy, 100), 64u);
  EXPECT_EQ(copy[13], 0xABC00Du);
  EXPECT_EQ(generator.mib_copy(copy, 3), 3u);

  card.command_63_status = 17;  // busy: the host keeps the MIB
  EXPECT_EQ(generator.hand_back_mib(), 17u);
  EXPECT_TRUE(generator.mib_released());
  card.command_63_status = 0;
  EXPECT_EQ(generator.hand_back_mib(), 0u);
  EXPECT_FALSE(generator.mib_released());
}

// A posted command 63 has no result yet, so the generator must treat the MIB as neither held nor
// new until the driver has issued it. Only then does the status decide: 0 gives the MIB away, 17
// leaves it with the host.
TEST_F(Generator, APostedHandBackIsSettledBeforeTheMibIsLookedAtAgain) {
  card.takes_posted_command_63 = true;
  card.carries_out_posted_at_once = false;
  // Taken here so that the later take_fresh_mib() calls answer for what happens after this point.
  generator.take_fresh_mib();  // the MIB held since the start
  ASSERT_EQ(generator.hand_back_mib(), 0u);
  EXPECT_EQ(card.command_63_posts, 1);
  EXPECT_FALSE(generator.mib_released()) << "not yet issued: neither held nor new";
  EXPECT_EQ(generator.hand_back_mib(), 0u);
  EXPECT_EQ(card.command_63_posts, 1) << "posted once";

  card.command_63_status = 17;  // busy when the driver issues it: the host keeps the MIB
  card.carry_out_posted();
  ASSERT_TRUE(generator.mib_released());
  EXPECT_FALSE(generator.take_fresh_mib()) << "the MIB kept is not a new one";
  card.command_63_status = 0;
  generator.hand_back_mib();
  card.carry_out_posted();
  EXPECT_FALSE(generator.mib_released());
  card.publish_mib();
  ASSERT_TRUE(generator.mib_released());
  EXPECT_TRUE(generator.take_fresh_mib());

  // One the driver never issues is given up when command 63 is issued at once.
  generator.hand_back_mib();
  EXPECT_FALSE(generator.mib_released());
  EXPECT_EQ(generator.hand_back_mib_now(), 0u);
  EXPECT_FALSE(generator.mib_released());
  // The card still has the posted command waiting. That this MIB is seen at all shows the
  // generator no longer waits for its result.
  card.publish_mib();
  EXPECT_TRUE(generator.mib_released());
  EXPECT_EQ(card.command_63_posts, 3);
  // Two of the three posts were carried out, and hand_back_mib_now() issued the third call
  // directly.
  EXPECT_EQ(card.command_63_calls, 3);
}

TEST_F(Generator, RoutingResetSetsEveryRoutingWordOff) {
  ASSERT_TRUE(generator.reset_routing());
  generator.flush_to_mob();
  // 14 words in all, the 0x0E at the end of the header: the header and 13 routing words.
  Words expected(14, 0x1B1B);
  expected[0] = 0xC5000E;
  EXPECT_EQ(card.messages, (std::vector<Words>{expected}));
}

TEST_F(Generator, StreamStartStopAndPause) {
  // A start posts 0xD00003, the pairs (inputs << 8 | outputs) and their flag-1 pairs.
  EXPECT_EQ(generator.stream_command(StreamCommand::Start, 0x01, 0x03, 1), 0u);
  generator.flush_to_mob();
  // A start that waits for paused pairs goes out when they all start ...
  generator.stream_command(StreamCommand::Pause, 0x06, 0);
  // Pair 0x04 is still paused, so this flush sends nothing. Starting 0x04 completes the set, and
  // both go out together as 0x0600.
  generator.stream_command(StreamCommand::Start, 0x02, 0);
  generator.flush_to_mob();
  generator.stream_command(StreamCommand::Start, 0x04, 0);
  generator.flush_to_mob();
  // ... or after more than five flushes without them.
  generator.stream_command(StreamCommand::Pause, 0x08, 0);
  generator.stream_command(StreamCommand::Start, 0x10, 0);
  // Pair 0x08 is never started. Five flushes still hold the start of 0x10 back; the sixth sends it
  // alone as 0x1000.
  for (int i = 0; i < 5; ++i) generator.flush_to_mob();
  EXPECT_EQ(card.messages.size(), 2u);
  generator.flush_to_mob();
  EXPECT_EQ(generator.stream_command(StreamCommand::Stop, 0x1E, 0x01), 0u);
  generator.flush_to_mob();

  EXPECT_EQ(card.messages, (std::vector<Words>{{0xD00003, 0x0103, 0x0103},
                                               {0xD00003, 0x0600, 0x0000},
                                               {0xD00003, 0x1000, 0x0000},
                                               {0x831E01}}));
  // Inputs 0x01, 0x06 and 0x10 were started, 0x17 together; stopping 0x1E leaves 0x01. Outputs
  // 0x03 less 0x01 leave 0x02.
  EXPECT_EQ(generator.running_inputs(), 0x01u);
  EXPECT_EQ(generator.running_outputs(), 0x02u);
}

TEST_F(Generator, MainBlockRestartsRunningPairs) {
  generator.stream_command(StreamCommand::Start, 0x01, 0x02, 1);
  generator.flush_to_mob();
  // Drops the original start, so that the list below holds only what the main block brings about.
  card.messages.clear();
  const Words main = main_block();
  ASSERT_TRUE(post(main));
  generator.flush_to_mob();  // the main block fills the MOB
  generator.flush_to_mob();  // the restart follows in the next
  EXPECT_EQ(card.messages, (std::vector<Words>{main, {0xD00003, 0x0102, 0x0102}}));
  // A further flush adds nothing: one main block causes one restart.
  generator.flush_to_mob();
  EXPECT_EQ(card.messages.size(), 2u);
}

}  // namespace
