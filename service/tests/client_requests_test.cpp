// Client requests of the persistence manager: registration, the binding of
// an id to its process, the set and read rules, notifications and the
// results of each request.
#include <gtest/gtest.h>

#include <random>

#include "manager_fixture.h"
#include "quen/card_types.h"
#include "quen/result_codes.h"

namespace quenalto::test {
namespace {

using namespace quen;

// `open` returns the new id, and 0 means refused. A window is recognised when it registers again,
// while a registration without a window has nothing to be recognised by and takes another id each
// time.
TEST_F(Manager, RegistrationGivesTheSmallestFreeIdAndKeepsAWindowsId) {
  add_card(CARD_VIREO_NOVA);
  EXPECT_EQ(open(0x100), 1u);
  EXPECT_EQ(open(0x100, kPid, 0x7406), 1u) << "the same window keeps its id";
  EXPECT_EQ(pm_.clients().find(1)->message, 0x7406u) << "and takes the new message";
  EXPECT_EQ(open(0), 2u) << "a registration without a window is always new";
  EXPECT_EQ(open(0), 3u);
  EXPECT_EQ(word0(code_kx_close, {2}), 1u);
  EXPECT_EQ(word0(code_kx_close, {2}), 0u) << "no longer registered";
  EXPECT_EQ(open(0x200), 2u) << "the smallest free id";
  // Ids 1, 2 and 3 are in use here, so 96 more windows fill the list to its limit of 99.
  for (uint32_t w = 0; w < 96; ++w) EXPECT_NE(open(0x1000 + w), 0u);
  EXPECT_EQ(pm_.clients().size(), 99u);
  EXPECT_EQ(open(0x5000), 0u) << "the hundredth window is refused";
}

// The window named in a registration must belong to the process that asks. Here 0x300 belongs to
// process 2000, 0x301 is unknown to the platform, and the last request comes without a process.
TEST_F(Manager, RegistrationsAreRefusedForWindowsOfOtherProcessesAndUntoldProcesses) {
  add_card(CARD_VIREO_NOVA);
  platform_.windows[0x300] = 2000;
  EXPECT_EQ(word0(code_kx_open, {0x300, 0x4000}, process(kPid)), 0u);
  EXPECT_EQ(word0(code_kx_open, {0x301, 0x4000}, process(kPid)), 0u) << "not a window at all";
  EXPECT_EQ(word0(code_kx_open, {0, 0x4000}, Requester{}), 0u);
  EXPECT_EQ(pm_.clients().size(), 0u);
}

// Ids are small numbers that another process can easily name, so each request is checked against
// the process that registered the id. When that process ends, its registration and everything it
// holds must go.
TEST_F(Manager, AnIdServesOnlyTheProcessThatRegisteredItAndEndsWithIt) {
  add_card(CARD_VIREO_NOVA);
  const uint32_t mine = open(0x100, kPid);
  EXPECT_EQ(word0(code_kx_allocate_channels, {mine, 0, 0, 0x01, 0x01}), 0u);
  ASSERT_EQ(word0(code_kx_allocate_midi_output, {mine, 0, 0}), 0u);

  const int32_t other = 2000;
  const uint32_t theirs = open(0x200, other);
  struct Case {
    uint32_t code;
    std::initializer_list<uint32_t> words;
    // The refusal takes the form each request uses for failure: 0 where success is 1, and the card
    // index error where success is 0, although card 0 exists.
    uint32_t refusal;
  } forged[] = {
      {code_kx_close, {mine}, 0},
      {code_kx_set_control, {mine, 0, SELECT_CLIENT_CARD, 1}, 0},
      {code_kx_set_control, {mine, 0, CLEAR_STATUS, 0}, 0},
      {code_kx_release_channels, {mine, 0, 0x01, 0x01}, PMS_BAD_CARD_INDEX_ERROR},
      {code_kx_release_midi_output, {mine, 0, 0}, PMS_BAD_CARD_INDEX_ERROR},
  };
  for (const Case& c : forged) EXPECT_EQ(word0(c.code, c.words, process(other)), c.refusal) << c.code;
  // None of the forged requests may have had an effect: the id is still registered, its pairs are
  // held, and its current card is 0, not the 1 that was asked for.
  EXPECT_NE(pm_.clients().find(mine), nullptr);
  EXPECT_EQ(cards_[0].object->allocations().size(), 1u);
  EXPECT_EQ(pm_.clients().find(mine)->current_card, 0u);

  // Ending the process changes nothing by itself; the sweep finds it and cleans up.
  platform_.ended.insert(kPid);
  pm_.sweep_clients();
  EXPECT_EQ(pm_.clients().find(mine), nullptr) << "the registration died with its process";
  EXPECT_TRUE(cards_[0].object->allocations().empty()) << "and its pairs were released";
  EXPECT_EQ(cards_[0].midi->output_owner(), 0u);
  // Input 0 was held by the ended client, so this succeeds only because the sweep released it.
  EXPECT_EQ(word0(code_kx_allocate_channels, {theirs, 0, 0, 0x01, 0}, process(other)), 0u);
}

// The pairs and the port are on the second card, so closing must look beyond card 0.
TEST_F(Manager, CloseStopsAndReleasesThePairsAndPortsOnEveryCard) {
  add_card(CARD_VIREO_DUO, 2);
  add_card(CARD_VIREO_KAPPA, 2);
  const uint32_t id = open(0x100);
  EXPECT_EQ(word0(code_kx_allocate_channels, {id, 1, 0, 0x01, 0x02}), 0u);
  EXPECT_EQ(word0(code_kx_allocate_midi_input, {id, 1, 0, 0}), 0u);
  // Earlier messages are taken off first, so that the last one seen after the close comes from the
  // close itself.
  cards_[1].started->drain();
  EXPECT_EQ(word0(code_kx_close, {id}), 1u);
  cards_[1].started->drain();
  // Input mask 0x01 and output mask 0x02 make up the low two bytes of the stop message.
  EXPECT_EQ(cards_[1].started->card.messages.back(), (std::vector<uint32_t>{0x830102}));
  EXPECT_TRUE(cards_[1].object->allocations().empty());
  EXPECT_EQ(cards_[1].midi->input_owner(), 0u);
  const uint32_t next = open(0x200);
  EXPECT_EQ(next, id) << "the id comes back, without the pairs";
  EXPECT_EQ(word0(code_kx_release_channels, {next, 1, 0x01, 0x02}), HM_NOT_ALLOCATED_ERROR);
}

// A changed value goes to three places: the control store, the DSP and the windows of the other
// clients showing that card. The setter already knows the value and gets no post.
TEST_F(Manager, SetReachesTheStoreAndTheOtherClientsOfTheCardButNotTheSetter) {
  add_card(CARD_VIREO_NOVA);
  // Client `c` has no window, so it can never get a post. Only `b` is left to be told.
  const uint32_t a = open(0x100), b = open(0x200, 2000), c = open(0, 3000);
  const ControlId fader = 0x010401;
  EXPECT_EQ(set(a, 0, fader, 67), 1u);
  // A post is the window, the message number the client registered, the card and the control. It
  // carries no value, so the client has to read that itself.
  EXPECT_EQ(platform_.posts, (std::vector<FakePlatform::Post>{{0x200, 0x4000, 0, fader}}));
  (void)c;
  uint32_t stored = 0;
  EXPECT_EQ(store_.read(0, fader, stored), 0u);
  EXPECT_EQ(stored, 67u);
  cards_[0].started->drain();
  const auto& level = cards_[0].started->card.messages.back();
  EXPECT_EQ(level, (std::vector<uint32_t>{0xCD0003, 0x000000, 0x7FB260})) << "input 1 at +6 dB";

  platform_.posts.clear();
  EXPECT_EQ(set(a, 0, fader, 67), 1u) << "an unchanged value is taken";
  EXPECT_TRUE(platform_.posts.empty()) << "and announced to no one";
  // Process 2000 owns `b`, so these three sets fail for the value, the card or the control and not
  // for the id.
  EXPECT_EQ(set(b, 0, fader, 500, 2000), 0u) << "out of range";
  EXPECT_EQ(set(b, 7, fader, 1, 2000), 0u) << "no such card";
  EXPECT_EQ(set(b, 0, 0x77FF01, 1, 2000), 0u) << "no such control";
  EXPECT_TRUE(platform_.posts.empty());
}

// Some controls belong to all cards together. Announcing such a control for every card is separate
// from copying its value to every card, and the test has one control of each kind.
TEST_F(Manager, CardWideSettingsAreCopiedAndAnnouncedForEveryCard) {
  add_card(CARD_VIREO_NOVA, 2);
  add_card(CARD_QUEN_ALTO_PLUS, 2);
  const uint32_t a = open(0x100), b = open(0x200, 2000);
  // From here `a` shows card 1 and `b` still shows card 0, which decides who hears of a control
  // that belongs to one card.
  ASSERT_EQ(set(a, 1, SELECT_CLIENT_CARD, 1), 1u);
  EXPECT_TRUE(platform_.posts.empty()) << "choosing a card is no change to announce";

  EXPECT_EQ(set(a, 1, MTC_SAMPLE_RATE, 4410000), 1u);
  EXPECT_EQ(platform_.posts, (std::vector<FakePlatform::Post>{{0x200, 0x4000, 0, MTC_SAMPLE_RATE},
                                                              {0x200, 0x4000, 1, MTC_SAMPLE_RATE}}))
      << "one post per card index to the client showing card 0";
  EXPECT_EQ(get(b, 0, MTC_SAMPLE_RATE, 2000).second, 0u) << "0x2A0B is announced, not copied";

  platform_.posts.clear();
  EXPECT_EQ(set(b, 0, SET_DSP_BUFFER_SIZE, 256, 2000), 1u);
  EXPECT_EQ(get(a, 1, SET_DSP_BUFFER_SIZE).second, 256u) << "0x2A01 is copied to every card";
  // Two cards give two posts to the one other client, although the value was set once.
  EXPECT_EQ(platform_.posts_to(0x100).size(), 2u);

  platform_.posts.clear();
  // This control is set on card 0. `b` is the setter and `a` shows card 1, so nobody is left to
  // tell.
  EXPECT_EQ(set(b, 0, 0x010401, 40, 2000), 1u);
  EXPECT_TRUE(platform_.posts.empty()) << "a card's own control goes only to its clients";

  EXPECT_EQ(set(b, 1, MTC_ENABLE, 1, 2000), 1u);
  uint32_t option = 0;
  EXPECT_TRUE(is_control_success(cards_[1].started->family->get_control(OPTION_BITS | 4, option)));
  EXPECT_EQ(option, 1u) << "time code on sets the option bit too";
}

// The owner of a window is looked up again at every post, because a handle can pass to another
// process after registration. Otherwise a stranger's window would get the message.
TEST_F(Manager, NotificationsGoOnlyToLiveWindowsOfTheRegisteringProcess) {
  add_card(CARD_VIREO_NOVA);
  const uint32_t a = open(0x100);
  open(0x200, 2000);
  open(0, 3000);
  platform_.windows[0x200] = 4000;  // the handle now names another process's window
  // The two sets use different values, 12 and 13, because an unchanged value is not announced and
  // would prove nothing.
  EXPECT_EQ(set(a, 0, 0x010401, 12), 1u);
  EXPECT_TRUE(platform_.posts.empty());
  platform_.windows.erase(0x200);
  EXPECT_EQ(set(a, 0, 0x010401, 13), 1u);
  EXPECT_TRUE(platform_.posts.empty());
}

// The record is filled by hand, so that each read shows which field its id leads to and what the
// read leaves behind.
TEST_F(Manager, ReadsResolvePerClientThenCardThenChain) {
  add_card(CARD_VIREO_NOVA);
  const uint32_t a = open(0x100);
  auto* record = pm_.clients().find(a);
  record->input_peaks[2] = 0x123456;
  record->bus_peaks[1] = 0x10;
  record->block_a[1] = 97;
  record->block_a[2] = 5;
  record->block_b[3] = 6;
  record->block_c[4] = 7;
  // The rows run in order, and a repeated id shows what the first read did. Peaks are counted from
  // channel 1, so channel 3 reads `input_peaks[2]`, and the value is shifted up by 8 bits:
  // 0x123456 gives 0x12345600. In the 0x58 group, 0x01 leads to `block_a[1]`, 0x23 to `block_b[3]`
  // and 0x64 to `block_c[4]`.
  struct Case {
    ControlId id;
    uint32_t ok, value;
  } reads[] = {
      {0x035101, 1, 0x12345600}, {0x035101, 1, 0},  // a peak, then 0
      {0x825201, 1, 0x1000},     {0x5801, 1, 97},
      {0x5801, 1, 97},           // word 1 is kept
      {0x5802, 1, 5},            {0x5802, 1, 0},    // other words of block A are cleared by a read
      {0x5823, 1, 6},            {0x5864, 1, 7},
      {GET_DRIVER_VERSION, 1, 1805},
      {0x4B5101, 0, 0},          // no such channel
      {REFUSED_CONTROL, 0, 0},
  };
  for (const Case& r : reads) {
    auto [ok, value] = get(a, 0, r.id);
    EXPECT_EQ(ok, r.ok) << std::hex << r.id;
    // A failed read gives no value to compare.
    if (ok) EXPECT_EQ(value, r.value) << std::hex << r.id;
  }
  EXPECT_EQ(get(77, 0, 0x035101).first, 0u) << "an unregistered client has no peaks";
  EXPECT_EQ(get(a, 4, GET_DRIVER_VERSION).first, 0u) << "bad card";
}

TEST_F(Manager, StatusHoldAndClearRules) {
  add_card(CARD_VIREO_NOVA);
  const uint32_t a = open(0x100);
  auto* r = pm_.clients().find(a);
  r->block_b[5] = 9;
  r->block_c[5] = 1;
  // The result is 0, yet the hold word is written all the same, so a client has to look at the
  // result to know whether its hold counts.
  EXPECT_EQ(set(a, 0, STATUS_HOLD, 1), 0u) << "a hold is kept only while the status is armed";
  EXPECT_EQ(r->hold, 1u);
  r->armed = true;
  EXPECT_EQ(set(a, 0, STATUS_HOLD, 1), 1u);
  // Letting go of the hold also disarms the status and clears the blocks. Block B goes to 0 and
  // block C to all ones.
  EXPECT_EQ(set(a, 0, STATUS_HOLD, 0), 1u);
  EXPECT_EQ(r->hold, 0u);
  EXPECT_FALSE(r->armed);
  EXPECT_EQ(r->block_b[5], 0u);
  EXPECT_EQ(r->block_c[5], 0xFFFFFFFFu);
  EXPECT_EQ(set(99, 0, CLEAR_STATUS, 0), 0u) << "for registered clients only";
  // The choice is kept as given: card 3 is accepted although only card 0 exists.
  EXPECT_EQ(set(a, 0, SELECT_CLIENT_CARD, 3), 1u);
  EXPECT_EQ(r->current_card, 3u);
  EXPECT_EQ(r->block_c[1], 0xFFFFFFFFu);
}

// The cases run in order on one client. Pausing input 0 is refused before the allocation and
// succeeds after it.
TEST_F(Manager, RequestResultsAndBadCards) {
  add_card(CARD_VIREO_NOVA);
  const uint32_t a = open(0x100);
  // Counts and MIB values answer a bad card or index with 0, the other requests with an error
  // code. This card has 5 pairs, so the highest valid bit is 0x10, and 0x20 and 0x40 name pairs it
  // lacks. Pairs the card lacks are looked for before ownership: stopping 0x07 and 0x42 gives the
  // device error, although the client holds only input 0.
  struct Case {
    uint32_t code;
    std::initializer_list<uint32_t> words;
    uint32_t result;
  } cases[] = {
      {code_kx_get_num_quen_cards, {a}, 1},
      {code_kx_get_number_input_devices, {a, 0}, 5},
      {code_kx_get_number_output_devices, {a, 3}, 0},
      {code_kx_get_input_device_name, {a, 1, 0}, PMS_BAD_CARD_INDEX_ERROR},
      {code_kx_get_output_device_name, {a, 0, 9}, HM_BAD_DEVICE_ID_ERROR},
      {code_kx_allocate_channels, {a, 0, 0, 0x40, 0}, HM_BAD_DEVICE_ID_ERROR},
      {code_kx_start_channels, {a, 2, 1, 1, 0, 0}, PMS_BAD_CARD_INDEX_ERROR},
      {code_kx_pause_channels, {a, 0, 1, 0}, HM_NOT_ALLOCATED_ERROR},  // a pair it does not hold
      {code_kx_allocate_channels, {a, 0, 0, 1, 0}, 0},
      {code_kx_pause_channels, {a, 0, 1, 0}, 0},
      {code_kx_start_channels, {a, 0, 1, 2, 0, 0}, HM_NOT_ALLOCATED_ERROR},
      {code_kx_stop_channels, {a, 0, 1, 0}, 0},
      {code_kx_stop_channels, {a, 0, 0x07, 0x42}, HM_BAD_DEVICE_ID_ERROR},  // no seventh pair
      {code_kx_start_channels, {a, 0, 0x20, 0, 0, 0}, HM_BAD_DEVICE_ID_ERROR},
      {code_kx_get_input_audio_position, {a, 0, 5}, 0},
      {code_kx_get_number_midi_input_devices, {a, 0}, 1},
      {code_kx_get_midi_output_device_name, {a, 0, 1}, HM_BAD_DEVICE_ID_ERROR},
      {code_kx_allocate_midi_input, {a, 0, 0, 1}, HM_BAD_DEVICE_ID_ERROR},
      {code_kx_release_midi_input, {a, 9, 0}, PMS_BAD_CARD_INDEX_ERROR},
      {code_kx_get_mib_value, {a, 0, 64}, 0},
      {code_kx_get_mib_value, {a, 0, 0xFFFFFFFF}, 0},
      {code_kx_get_quen_card_info, {a, 4}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(word0(c.code, c.words), c.result) << "request " << c.code;

  EXPECT_EQ(word0(code_kx_get_input_device_name, {a, 0, 1}), 0u);
  EXPECT_EQ(name_reply(), "3,4 Vireo Nova");
  EXPECT_EQ(word0(code_kx_get_midi_input_device_name, {a, 0, 0}), 0u);
  EXPECT_EQ(name_reply(), "Vireo Nova");

  const auto& info = request(code_kx_get_quen_card_info, {a, 0});
  EXPECT_EQ(info[0], 1u);
  EXPECT_EQ(info[1], CARD_VIREO_NOVA);
  EXPECT_EQ(info[2], 0u);

  // Each word is 0x100 plus its own index, so a copy shifted by even one word would show.
  cards_[0].started->card.publish_mib([] {
    std::array<uint32_t, 64> w{};
    for (uint32_t i = 0; i < 64; ++i) w[i] = 0x100 + i;
    return w;
  }());
  ASSERT_TRUE(cards_[0].started->generator.mib_released());
  // A copy is cut to the 64 words of a MIB, and word 0 tells how many were copied. The data starts
  // at word 4, so MIB word 14 is at 18 and reads 0x10E.
  const auto& copy = request(code_kx_get_mib_copy, {a, 0, 100});
  EXPECT_EQ(copy[0], 64u);
  EXPECT_EQ(copy[4 + 14], 0x100u + 14);
  EXPECT_EQ(word0(code_kx_get_mib_value, {a, 0, 14}), 0x100u + 14);
  EXPECT_EQ(word0(code_kx_get_mib_copy, {a, 0, 3}), 3u);
}

// The block is filled with a pattern first. Word 0 must still be the 77 that was sent, and word 3,
// which the request did not write, must keep the pattern.
TEST_F(Manager, UnservedCodesComeBackAsWritten) {
  add_card(CARD_VIREO_NOVA);
  for (uint32_t code : {0u, 6u, 8u, 9u, 10u, 11u, 16u, 26u, 32u, 33u, 44u, 47u, 50u, 51u, 0xFFFFFFFFu}) {
    block_.fill(0xA5A5A5A5);
    request(code, {77, 0, 5});
    EXPECT_EQ(block_[0], 77u) << code;
    EXPECT_EQ(block_[3], 0xA5A5A5A5u) << code;
  }
}

TEST_F(Manager, StopRequestOnlyFromTheServicesAccount) {
  add_card(CARD_VIREO_NOVA);
  EXPECT_EQ(word0(code_kx_set_control, {0, 0, STOP_SERVICE, 0}), 0u);
  EXPECT_EQ(last_outcome_, PMSuper::Outcome::Reply);
  // The flag in the requester marks the service's own account. The client id is 0 in both
  // requests, so only the requester makes the difference.
  request(code_kx_set_control, {0, 0, STOP_SERVICE, 0}, Requester{ProcessId{1, 1}, true});
  EXPECT_EQ(last_outcome_, PMSuper::Outcome::Stop);
  EXPECT_FALSE(pm_.run_ring_request({REQUEST_SET_CONTROL, 0, STOP_SERVICE, 0, 1, 2}));
}

TEST_F(Manager, SampleRateRequests) {
  add_card(CARD_VIREO_KAPPA);
  const uint32_t a = open(0x100), b = open(0x200, 2000);
  // The measured rate is set by hand and stays at 48 kHz throughout, so the later requests for
  // 44.1 kHz are not taken as already met.
  cards_[0].object->set_measured_rate(480000);
  EXPECT_EQ(word0(code_kx_set_sample_rate, {a, 0, 480000, 0, 0}), 1u) << "already there";
  EXPECT_TRUE(platform_.posts.empty());

  // Above, the request was met without any change and nobody was told. Here the clock control
  // really changes, so it is announced like any other set.
  EXPECT_EQ(word0(code_kx_set_sample_rate, {a, 0, 960000, 0, 0}), 1u);
  uint32_t clock = 0;
  cards_[0].started->family->get_control(SET_CARD_SYNC_MODE, clock);
  EXPECT_EQ(clock, CLOCK_96K);
  EXPECT_EQ(platform_.posts, (std::vector<FakePlatform::Post>{{0x200, 0x4000, 0, SET_CARD_SYNC_MODE}}))
      << "the other clients hear of the switch";
  EXPECT_EQ(set(b, 0, 0x010201 | 4, 0, 2000), 0u) << "high-rate mode: the compressor bypass is forced";

  // One pair held by another client is enough to block the switch for everybody.
  EXPECT_EQ(word0(code_kx_allocate_channels, {b, 0, 0, 1, 0}, process(2000)), 0u);
  EXPECT_EQ(word0(code_kx_set_sample_rate, {a, 0, 441000, 0, 0}), 0u) << "pairs allocated";
  // Other reports may have arrived before this point, so only the text of the last one is checked.
  EXPECT_TRUE(reports_.empty() || reports_.back() != "Unable to switch sample rate");
  EXPECT_EQ(set(a, 0, SHOW_RATE_ERRORS, 1), 1u);
  EXPECT_EQ(word0(code_kx_set_sample_rate, {a, 0, 441000, 0, 0}), 0u);
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_.back(), "Unable to switch sample rate");
}

TEST_F(Manager, ShowRateErrorsComesBackWithTheStoredSettings) {
  ASSERT_EQ(store_.write(0, 0, CARD_VIREO_NOVA), 0u);
  ASSERT_EQ(store_.write(0, SHOW_RATE_ERRORS, 1), 0u);
  add_card(CARD_VIREO_NOVA);
  EXPECT_EQ(pm_.show_rate_errors(), 0u);
  // Adding the card does not bring the setting back by itself; this call reads it from the store.
  pm_.restore_show_rate_errors();
  EXPECT_EQ(pm_.show_rate_errors(), 1u);
}

// The requests come from process 5000, which has registered nothing, so whatever the words say,
// the client's registration and setting must survive.
TEST_F(Manager, GarbageInTheDataBlockGetsResultsNotCrashes) {
  add_card(CARD_VIREO_NOVA, 2);
  add_card(CARD_QUEN_MIRA, 2);
  const uint32_t a = open(0x100);
  ASSERT_EQ(set(a, 0, 0x010401, 30), 1u);
  // The fixed seed makes a failing run repeat exactly.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    const uint32_t code = random() % 56;
    if (code == code_kx_open || code == code_kx_close) continue;
    // About a third of the words are small numbers, so that many requests name a real card or pair
    // and get past the first checks. Purely random words would nearly all fail there.
    for (uint32_t i = 0; i < 8; ++i) block_[i] = random() % 3 == 0 ? random() % 8 : random();
    if (block_[0] == a) block_[0] = 0;
    pm_.run_request(code, block_.data(), process(5000));
  }
  EXPECT_NE(pm_.clients().find(a), nullptr);
  // The value is checked twice, in the card's chain and in the store, since a set could reach
  // either one.
  EXPECT_EQ(get(a, 0, 0x010401).second, 30u) << "the other client's setting is where it was";
  uint32_t stored = 0;
  EXPECT_EQ(store_.read(0, 0x010401, stored), 0u);
  EXPECT_EQ(stored, 30u);
}

}  // namespace
}  // namespace quenalto::test
