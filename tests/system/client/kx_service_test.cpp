// The client access library against the real service on booted machines:
// notifications between client processes, controls one by one and as
// arrays, card facts, channel pairs that run, MIDI ports, the card's buffer
// block, and clients and services that go away.
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "kx_pc.h"
#include "quen/mailbox.h"

namespace {

using namespace quen;
using kx_system_test::eventually;
using kx_system_test::KxPc;
using kx_system_test::WindowClient;

// Each test gets a machine of its own: gtest builds a new fixture per test, pc_ boots in its
// constructor before SetUp runs, and its destructor shuts the machine down after the test body.
class OneCard : public ::testing::Test {
 protected:
  void SetUp() override {
    // KxPc reports a failed boot only through error(), so it is checked before the first library
    // call. A fatal failure here keeps the test body from running.
    ASSERT_EQ(pc_.error(), "");
    client_ = kx_open(nullptr, 0);
    ASSERT_GT(client_, 0);
  }
  KxPc pc_;
  int client_ = 0;
};

TEST_F(OneCard, ASetInOneClientReachesTheOthersWindowAndNotItsOwn) {
  WindowClient a, b;
  ASSERT_GT(a.client(), 0);
  ASSERT_GT(b.client(), 0);
  ASSERT_NE(a.client(), b.client());

  // A card-wide setting and a setting of the card both clients show.
  struct Change {
    ControlId id;
    int value;
  };
  const ControlId input1_fader = control_id(input_channel(1), BLOCK_FADER, 1);
  for (const Change c : {Change{SET_DSP_BUFFER_SIZE, 256}, Change{input1_fader, 40}}) {
    // The child answers "set <result>", and a result of 1 means the set was taken. The answer is
    // read before B is asked, so the set is complete by then.
    ASSERT_EQ(a.ask("set 0 " + std::to_string(c.id) + " " + std::to_string(c.value)).substr(0, 5), "set 1")
        << std::hex << c.id;
    // The message carries the card in wParam and the control id in lParam, but not the new value.
    // A client has to read the control to learn it.
    EXPECT_EQ(b.ask("wait"), "message 0 " + std::to_string(c.id));
    // Every post of a set is made before its answer: what A has now is all it gets.
    EXPECT_EQ(a.ask("drain"), "messages 0");
  }
  // B took one message per set in the loop. An empty queue now shows that neither change was
  // posted to it twice.
  EXPECT_EQ(b.ask("drain"), "messages 0");
  int value = 0;
  EXPECT_EQ(kx_get_control(client_, 0, input1_fader, &value), 1);
  EXPECT_EQ(value, 40);
}

TEST_F(OneCard, PairsAllocateRunStopAndRelease) {
  // A second client id within the same process: ownership of pairs goes by client id, not by
  // process.
  const int other = kx_open(nullptr, 0);
  ASSERT_GT(other, 0);
  EXPECT_EQ(kx_allocate_channels(client_, 0, nullptr, 0x1, 0x1), 0);
  EXPECT_EQ(kx_allocate_channels(other, 0, nullptr, 0x1, 0x0), static_cast<int>(HM_ALREADY_ALLOCATED_ERROR));
  // The masks hold one bit per pair, bit 0 being the first. 0x40 is bit 6, while a card with three
  // pairs has only bits 0 to 2.
  EXPECT_EQ(kx_allocate_channels(client_, 0, nullptr, 0x40, 0x0), static_cast<int>(HM_BAD_DEVICE_ID_ERROR))
      << "pair 7 of a card with three";

  SharedMemoryInfo smi{};
  ASSERT_TRUE(kx_get_shared_memory(0, 0, &smi));
  const auto* positions = reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(smi.words[SMI_POSITIONS]));
  // The counter is changed from outside this code, so it must stay a volatile reference. A plain
  // copy would never change, and the waits below would poll a stale value.
  const volatile uint32_t& input0 = positions[0];
  EXPECT_LT(input0, 256u) << "a stopped pair's counter";
  ASSERT_EQ(kx_start_channels(client_, 0, 0x1, 0x1, true, false), 0);
  EXPECT_TRUE(eventually([&] { return input0 >= 256; })) << "the counter moves once the pair runs";
  // Passing 256 once could be a single jump. A later value that differs from this snapshot shows
  // that the counter keeps moving.
  const uint32_t seen = input0;
  EXPECT_TRUE(eventually([&] { return input0 != seen; }));
  ASSERT_EQ(kx_stop_channels(client_, 0, 0x1, 0x1), 0);
  EXPECT_TRUE(eventually([&] { return input0 < 256; })) << "and falls back when it stops";

  EXPECT_EQ(kx_release_channels(client_, 0, 0x1, 0x1), 0);
  // The second release must be refused, which proves that the first one really gave the pair up.
  EXPECT_EQ(kx_release_channels(client_, 0, 0x1, 0x1), static_cast<int>(HM_NOT_ALLOCATED_ERROR));
  EXPECT_EQ(kx_allocate_channels(other, 0, nullptr, 0x1, 0x0), 0) << "free again";
}

TEST_F(OneCard, TheBufferBlockIsMappedOnceWithTheRingsInsideIt) {
  SharedMemoryInfo smi;
  // The pattern makes a word that the call leaves alone recognisable. With a zeroed struct, an
  // untouched word would look the same as one written as 0.
  std::memset(&smi, 0xA5, sizeof smi);
  ASSERT_TRUE(kx_get_shared_memory(0, 0, &smi));
  const ULONG_PTR mib = kx_get_mib_address(0, 0);
  ASSERT_NE(mib, 0u);
  EXPECT_EQ(kx_get_mob_address(0, 0), mib + MOB_OFFSET);
  EXPECT_EQ(smi.words[SMI_POSITIONS], mib + 2048);
  EXPECT_EQ(smi.words[15], 0xA5A5A5A5u) << "word 15 is not written";
  EXPECT_EQ(smi.words[SMI_INPUT_RING_SIZE], RING_BYTES);
  EXPECT_EQ(smi.words[SMI_OUTPUT_RING_SIZE], RING_BYTES);
  for (uint32_t pair = 0; pair < RING_PAIRS; ++pair) {
    EXPECT_EQ(smi.words[SMI_INPUT_RING + pair], mib + input_ring_offset(pair)) << pair;
    EXPECT_EQ(smi.words[SMI_OUTPUT_RING + pair], mib + output_ring_offset(pair)) << pair;
  }
  // The block really is there: the DSP's version word, written by the card.
  EXPECT_EQ(reinterpret_cast<const volatile uint32_t*>(mib)[MIB_DSP_VERSION], to_mailbox_word(0x0301));

  SharedMemoryInfo again{};
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(kx_get_shared_memory(0, 0, &again));
  // Only the first 15 words of 4 bytes, 60 bytes in all, are compared. Word 15 is never written,
  // so it still holds 0xA5A5A5A5 in smi and 0 in again.
  EXPECT_EQ(std::memcmp(&again, &smi, 15 * 4), 0) << "the same mapping each time";
  EXPECT_FALSE(kx_get_shared_memory(0, 1, &again)) << "no second card";
  EXPECT_EQ(kx_get_mib_address(0, 4), 0u);
}

TEST_F(OneCard, MidiPortsBelongToOneClientAtATime) {
  const int other = kx_open(nullptr, 0);
  ASSERT_GT(other, 0);
  EXPECT_EQ(kx_get_number_midi_input_devices(client_, 0), 1);
  EXPECT_EQ(kx_get_number_midi_output_devices(client_, 0), 1);
  char name[KX_NAME_BYTES];
  EXPECT_EQ(kx_get_midi_output_device_name(client_, 0, 0, name), 0);
  EXPECT_GT(std::strlen(name), 0u);
  // With one port, index 0 is the only valid one, so 1 is the first to be refused.
  EXPECT_EQ(kx_get_midi_output_device_name(client_, 0, 1, name), static_cast<int>(HM_BAD_DEVICE_ID_ERROR));

  EXPECT_EQ(kx_allocate_midi_output(client_, 0, 0), 0);
  EXPECT_EQ(kx_allocate_midi_output(other, 0, 0), static_cast<int>(HM_ALREADY_ALLOCATED_ERROR));
  EXPECT_EQ(kx_allocate_midi_output(client_, 0, 1), static_cast<int>(HM_BAD_DEVICE_ID_ERROR));
  EXPECT_EQ(kx_allocate_midi_input(client_, 0, nullptr, 0), 0);
  EXPECT_EQ(kx_allocate_midi_input(other, 0, nullptr, 0), static_cast<int>(HM_ALREADY_ALLOCATED_ERROR));
  EXPECT_EQ(kx_release_midi_output(client_, 0, 0), 0);
  EXPECT_EQ(kx_release_midi_input(client_, 0, 0), 0);
  EXPECT_EQ(kx_allocate_midi_output(other, 0, 0), 0);
  EXPECT_EQ(kx_allocate_midi_input(other, 0, nullptr, 0), 0);
}

TEST_F(OneCard, WhileTheServiceIsStoppedRequestsFailAndAfterwardsANewOpenWorks) {
  ASSERT_TRUE(pc_.stop_service());
  // A value no call here would write: finding it again after the failed read shows that the output
  // argument was left untouched.
  int value = -7;
  EXPECT_EQ(kx_get_control(client_, 0, SET_DSP_BUFFER_SIZE, &value), 0);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(kx_allocate_channels(client_, 0, nullptr, 1, 0), KX_NO_ANSWER_ERROR);
  EXPECT_EQ(kx_open(nullptr, 0), 0);

  ASSERT_TRUE(pc_.start_service());
  // The test goes on with a new id from the restarted service and does not use client_ again.
  const int again = kx_open(nullptr, 0);
  ASSERT_GT(again, 0);
  EXPECT_EQ(kx_get_control(again, 0, SET_DSP_BUFFER_SIZE, &value), 1);
  EXPECT_GE(value, static_cast<int>(DSP_BUFFER_SIZE_MIN));
}

TEST_F(OneCard, AClientKilledWhileItHoldsTheRequestLockStopsNoOne) {
  WindowClient holder;
  ASSERT_GT(holder.client(), 0);
  // The child answers only once it owns the mutex, so waiting for "holding" ensures that the kill
  // hits a process that has the lock.
  ASSERT_EQ(holder.ask("hold-lock"), "holding");
  holder.kill_hard();
  int value = 0;
  EXPECT_EQ(kx_get_control(client_, 0, SET_DSP_BUFFER_SIZE, &value), 1);

  // Clients hammering the service while one of them is killed in the middle.
  std::vector<std::unique_ptr<WindowClient>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(std::make_unique<WindowClient>());
  for (auto& c : clients) ASSERT_GT(c->client(), 0);
  WindowClient victim;
  ASSERT_GT(victim.client(), 0);
  // Starts the control at -1, so that a positive value seen below can only have come from the
  // victim.
  ASSERT_EQ(kx_set_control(client_, 0, ASIO_OPTION_FIRST, -1), 1);
  // The count is far too high to finish, so ask() blocks until the victim is killed. The kill must
  // therefore come before the join of this thread.
  std::thread victim_run([&] { victim.ask("hammer " + std::to_string(ASIO_OPTION_FIRST) + " 100000000"); });
  std::vector<std::thread> runs;
  std::vector<std::string> results(clients.size());
  // Each client hammers a control of its own, because hammer fails when it reads back a value
  // other than the one it just set. results has its full size already, so each thread writes a
  // separate element.
  for (size_t i = 0; i < clients.size(); ++i)
    runs.emplace_back(
        [&, i] { results[i] = clients[i]->ask("hammer " + std::to_string(ASIO_OPTION_FIRST + 1 + i) + " 300"); });
  // Killed once it is well into its requests.
  EXPECT_TRUE(eventually([&] {
    int v = -1;
    // hammer writes (pid % 1000) * 10000 + i, so the remainder by 10000 gives the round. Pid 4321
    // in round 51 writes 3210051, and 51 > 50 ends the wait.
    return kx_get_control(client_, 0, ASIO_OPTION_FIRST, &v) == 1 && v > 0 && v % 10000 > 50;
  }));
  victim.kill_hard();
  victim_run.join();
  for (auto& r : runs) r.join();
  for (const auto& r : results) EXPECT_EQ(r, "hammer ok");
  EXPECT_EQ(kx_get_control(client_, 0, SET_DSP_BUFFER_SIZE, &value), 1);
}

TEST_F(OneCard, TheRegistrationOfAClientThatIsGoneIsDropped) {
  int gone = 0;
  {
    WindowClient dying;
    gone = dying.client();
    ASSERT_GT(gone, 0);
    // Killed, the child never reaches its own kx_close, so the service has to notice the death by
    // itself.
    dying.kill_hard();
  }
  // The smallest free id comes back once the service has dropped the dead one.
  EXPECT_TRUE(eventually([&] {
    const int id = kx_open(nullptr, 0);
    // A wrong id is closed at once, or the probes would pile up registrations. If the dead client
    // had 2 and the probe gets 3, 3 is given back and the next round tries again.
    if (id != gone) kx_close(id);
    return id == gone;
  }));
}

TEST(FourCards, EveryCardsTypePairsAndControls) {
  // An empty card list keeps the [cardN] sections of the default machine, which the OneCard
  // fixture replaces with a single card.
  KxPc pc("");
  ASSERT_EQ(pc.error(), "");
  const int client = kx_open(nullptr, 0);
  ASSERT_GT(client, 0);
  EXPECT_EQ(kx_get_num_quen_cards(client), 4);
  struct Card {
    uint32_t type, sub_type;
    int pairs, midi;
  };
  // The rows follow the machine's card numbers, as the loop uses the card number as index. One
  // pair count serves for both inputs and outputs.
  const Card cards[] = {{CARD_VIREO_NOVA, 0, 5, 1}, {CARD_QUEN_ALTO_PLUS, 1, 5, 1}, {CARD_QUEN_MIRA, 0, 4, 0},
                        {CARD_VIREO_KAPPA, 0, 3, 1}};
  for (int card = 0; card < 4; ++card) {
    SCOPED_TRACE(card);
    kx_card_type info{};
    ASSERT_EQ(kx_get_quen_card_info(client, card, &info), 1);
    EXPECT_EQ(info.type, cards[card].type);
    EXPECT_EQ(info.sub_type, cards[card].sub_type);
    EXPECT_EQ(kx_get_number_input_devices(client, card), cards[card].pairs);
    EXPECT_EQ(kx_get_number_output_devices(client, card), cards[card].pairs);
    EXPECT_EQ(kx_get_number_midi_output_devices(client, card), cards[card].midi);
    char name[KX_NAME_BYTES];
    EXPECT_EQ(kx_get_input_device_name(client, card, 0, name), 0);
    EXPECT_GT(std::strlen(name), 0u);
    // The pair count is itself the first invalid index: with 5 pairs, 0 to 4 exist and 5 must be
    // refused.
    EXPECT_NE(kx_get_output_device_name(client, card, cards[card].pairs, name), 0) << "no such pair";
    int version = 0;
    EXPECT_EQ(kx_get_control(client, card, GET_DRIVER_VERSION, &version), 1);
    EXPECT_EQ(version, static_cast<int>(DRIVER_VERSION));
  }
  kx_card_type none{};
  EXPECT_EQ(kx_get_quen_card_info(client, 4, &none), 0);

  // Arrays of nodes: written in order, read back, a refused one in the middle.
  kx_control_node_type set[] = {{static_cast<int>(ASIO_OPTION_FIRST), 3},
                                {static_cast<int>(ASIO_OPTION_FIRST + 1), 4},
                                {static_cast<int>(ASIO_OPTION_FIRST + 2), 5}};
  EXPECT_EQ(kx_set_controls(client, 2, 3, set), 1);
  kx_control_node_type get[] = {{static_cast<int>(ASIO_OPTION_FIRST), -1},
                                {static_cast<int>(REFUSED_CONTROL), -1},
                                {static_cast<int>(ASIO_OPTION_FIRST + 2), -1}};
  // The call still returns 1 although one node is refused, so the result alone does not tell that
  // every value was filled in.
  EXPECT_EQ(kx_get_controls(client, 2, 3, get), 1);
  EXPECT_EQ(get[0].value, 3);
  // The refused node keeps the -1 it came with, and the node after it is still read.
  EXPECT_EQ(get[1].value, -1);
  EXPECT_EQ(get[2].value, 5);
  // These are card-wide: every card took them.
  int value = 0;
  // The array was written through card 2 and is read here through card 0.
  EXPECT_EQ(kx_get_control(client, 0, ASIO_OPTION_FIRST + 1, &value), 1);
  EXPECT_EQ(value, 4);
}

}  // namespace
