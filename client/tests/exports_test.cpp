// The exports against a fake service in this process: the words each one
// sends, what it makes of the answer, and what it refuses without asking.
#include <cstring>
#include <functional>

#include "client_fixture.h"
#include "quen/mailbox.h"

namespace {

using namespace quen;
using client_test::WithService;

// Adds an open client to the base fixture. The open sends window 0, so a fresh fake service gives
// its first free slot, id 1. That open is already in the list of taken requests, which is why the
// tests compare counts with a `before` value and not with zero.
class Exports : public WithService {
 protected:
  // The base goes first because it starts the service. Without a service kx_open returns 0, and
  // the assertion here would end the test before its body ran.
  void SetUp() override {
    WithService::SetUp();
    client_ = kx_open(nullptr, 0);
    ASSERT_GT(client_, 0);
  }
  // The id that goes out as word 0 of the requests sent for this client.
  int client_ = 0;
};

// One row of the table below: a call through the library and the request it must produce. The
// call's own result is dropped, since the row is about what goes out and not about what comes
// back.
struct Sent {
  const char* name;
  std::function<void(int client)> call;
  uint32_t code;
  std::vector<uint32_t> words;  // after the client id, which is word 0 of each
};

// Runs the exports one after another on the same client. The first row closes that client, yet
// later rows go on using its id: apart from open and close, the standard handlers of the fake
// service don't look at word 0.
TEST_F(Exports, EachRequestCarriesItsCodeAndWords) {
  int value = 0;
  char text[KX_NAME_BYTES];
  kx_card_type info{};
  int mib[4];
  // The rows also pin how arguments become words. The value -5 goes out as 0xFFFFFFFB, its 32-bit
  // two's complement, and the flags true and false as 1 and 0. Where allocate is given the address
  // of `c`, the word is 0, so the caller's pointer is not sent. The MIB copy sends its count of 4
  // but no word for the buffer.
  const Sent cases[] = {
      {"close", [](int c) { kx_close(c); }, code_kx_close, {}},
      {"cards", [](int c) { kx_get_num_quen_cards(c); }, code_kx_get_num_quen_cards, {}},
      {"card info", [&](int c) { kx_get_quen_card_info(c, 1, &info); }, code_kx_get_quen_card_info, {1}},
      {"get", [&](int c) { kx_get_control(c, 1, 0x2A01, &value); }, code_kx_get_control, {1, 0x2A01}},
      {"set", [](int c) { kx_set_control(c, 3, 0x10401, -5); }, code_kx_set_control, {3, 0x10401, 0xFFFFFFFB}},
      {"smpte enable", [](int c) { smpte_enable(c, 7); }, code_smpte_enable, {7}},
      {"smpte adat", [](int c) { smpte_adat_rate(c, 8); }, code_smpte_adat_rate, {8}},
      {"smpte rate", [](int c) { smpte_rate(c, 8, 9); }, code_smpte_rate, {8, 9}},
      {"inputs", [](int c) { kx_get_number_input_devices(c, 1); }, code_kx_get_number_input_devices, {1}},
      {"input name", [&](int c) { kx_get_input_device_name(c, 1, 2, text); }, code_kx_get_input_device_name, {1, 2}},
      {"outputs", [](int c) { kx_get_number_output_devices(c, 2); }, code_kx_get_number_output_devices, {2}},
      {"output name", [&](int c) { kx_get_output_device_name(c, 0, 4, text); }, code_kx_get_output_device_name, {0, 4}},
      {"allocate", [](int c) { kx_allocate_channels(c, 1, &c, 0x3, 0x5); }, code_kx_allocate_channels, {1, 0, 3, 5}},
      {"release", [](int c) { kx_release_channels(c, 1, 0x3, 0x5); }, code_kx_release_channels, {1, 3, 5}},
      {"start", [](int c) { kx_start_channels(c, 1, 0x1, 0x2, true, false); }, code_kx_start_channels, {1, 1, 2, 1, 0}},
      {"stop", [](int c) { kx_stop_channels(c, 2, 0x4, 0x8); }, code_kx_stop_channels, {2, 4, 8}},
      {"pause", [](int c) { kx_pause_channels(c, 3, 0x10, 0x20); }, code_kx_pause_channels, {3, 16, 32}},
      {"in audio pos", [](int c) { kx_get_input_audio_position(c, 1, 9); }, code_kx_get_input_audio_position, {1, 9}},
      {"in buffer pos", [](int c) { kx_get_input_buffer_position(c, 1, 9); }, code_kx_get_input_buffer_position, {1, 9}},
      {"out audio pos", [](int c) { kx_get_output_audio_position(c, 1, 9); }, code_kx_get_output_audio_position, {1, 9}},
      {"out buffer pos", [](int c) { kx_get_output_buffer_position(c, 1, 9); }, code_kx_get_output_buffer_position, {1, 9}},
      {"rate", [](int c) { kx_set_sample_rate(c, 1, 480000, 479000, 481000); }, code_kx_set_sample_rate,
       {1, 480000, 479000, 481000}},
      {"midi ins", [](int c) { kx_get_number_midi_input_devices(c, 1); }, code_kx_get_number_midi_input_devices, {1}},
      {"midi in name", [&](int c) { kx_get_midi_input_device_name(c, 1, 0, text); },
       code_kx_get_midi_input_device_name, {1, 0}},
      {"midi in allocate", [](int c) { kx_allocate_midi_input(c, 1, &c, 0); }, code_kx_allocate_midi_input, {1, 0, 0}},
      {"midi in release", [](int c) { kx_release_midi_input(c, 1, 0); }, code_kx_release_midi_input, {1, 0}},
      {"midi outs", [](int c) { kx_get_number_midi_output_devices(c, 2); }, code_kx_get_number_midi_output_devices, {2}},
      {"midi out name", [&](int c) { kx_get_midi_output_device_name(c, 2, 1, text); },
       code_kx_get_midi_output_device_name, {2, 1}},
      {"midi out allocate", [](int c) { kx_allocate_midi_output(c, 2, 0); }, code_kx_allocate_midi_output, {2, 0}},
      {"midi out release", [](int c) { kx_release_midi_output(c, 2, 0); }, code_kx_release_midi_output, {2, 0}},
      {"mib value", [](int c) { kx_get_mib_value(c, 1, 13); }, code_kx_get_mib_value, {1, 13}},
      {"mib copy", [&](int c) { kx_get_mib_copy(c, 1, mib, 4); }, code_kx_get_mib_copy, {1, 4}},
  };
  for (const auto& c : cases) {
    // Requests pile up over the whole test, so each row counts from where the one before it ended.
    const size_t before = service().taken().size();
    c.call(client_);
    // taken() returns a copy, and `r` below refers into it, so the copy has to be kept in a
    // variable for the rest of the pass.
    auto taken = service().taken();
    // An assertion and not an expectation: if nothing was sent, the last entry would be an earlier
    // row's request and the checks below would compare the wrong one.
    ASSERT_EQ(taken.size(), before + 1) << c.name;
    const auto& r = taken.back();
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.words[0], static_cast<uint32_t>(client_)) << c.name;
    // Shifted by one because word 0 is the client id. Just the listed words are compared; a
    // request with further words would still pass.
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(r.words[i + 1], c.words[i]) << c.name << " word " << i + 1;
  }
}

// The fake service looks a client up by its window alone, so the message may change between opens
// without a new id being given.
TEST_F(Exports, OpenSendsTheWindowAndMessageAndKeepsOneIdPerWindow) {
  // The number is never used as a real window; it only has to be nonzero and easy to recognise in
  // word 0.
  HWND window = reinterpret_cast<HWND>(uintptr_t{0x1234});
  const int first = kx_open(window, 0x4000);
  EXPECT_EQ(service().taken().back().words[0], 0x1234u);
  EXPECT_EQ(service().taken().back().words[1], 0x4000u);
  EXPECT_GT(first, 0);
  // The fixture's client holds slot 1 of the fake service, so this window gets id 2.
  EXPECT_NE(first, client_);
  // Same window with another message: the slot is found again and the id stays 2.
  EXPECT_EQ(kx_open(window, 0x7406), first);
  EXPECT_EQ(kx_close(first), 1);
  // The first close emptied the slot, so the second finds no such client and returns 0.
  EXPECT_EQ(kx_close(first), 0);
}

// Values live in the fake service under card and identifier, so a read returns what an earlier
// write stored. An identifier that was never written counts as unknown and is refused.
TEST_F(Exports, ControlsReadAndWrittenOneByOneAndAsArrays) {
  EXPECT_EQ(kx_set_control(client_, 1, 0x2A01, 256), 1);
  int value = -1;
  EXPECT_EQ(kx_get_control(client_, 1, 0x2A01, &value), 1);
  EXPECT_EQ(value, 256);
  // Set to a value the service would not return here, so that a write by the refused read would
  // show.
  value = -1;
  EXPECT_EQ(kx_get_control(client_, 1, 0x7777, &value), 0);
  EXPECT_EQ(value, -1) << "a refused read leaves the value alone";

  kx_control_node_type set[] = {{0x0401, 10}, {0x0402, 20}, {0x0403, 30}};
  EXPECT_EQ(kx_set_controls(client_, 0, 3, set), 1);
  // Looks into the service directly, which proves that a middle node was stored without relying on
  // the library's own read.
  EXPECT_EQ(service().control(0, 0x0402), 20u);

  // The middle identifier is unknown: the others are still read, and the
  // last node's result is returned.
  kx_control_node_type get[] = {{0x0401, -1}, {0x9999, -1}, {0x0403, -1}};
  // The result is 1 although the middle node failed, because the last node, 0x0403, was read. A
  // caller can't tell from the result alone that all nodes were filled.
  EXPECT_EQ(kx_get_controls(client_, 0, 3, get), 1);
  EXPECT_EQ(get[0].value, 10);
  EXPECT_EQ(get[1].value, -1);
  EXPECT_EQ(get[2].value, 30);
  // The same rule from the other side: the last node is unknown, so the result is 0 even though
  // the first was read and holds 10.
  kx_control_node_type last_refused[] = {{0x0401, -1}, {0x9999, -1}};
  EXPECT_EQ(kx_get_controls(client_, 0, 2, last_refused), 0);
  EXPECT_EQ(last_refused[0].value, 10);

  // Counted after the real transfers, so that the three calls below must add nothing.
  const size_t before = service().taken().size();
  EXPECT_EQ(kx_get_controls(client_, 0, 0, get), 0);
  EXPECT_EQ(kx_set_controls(client_, 0, -3, set), 0);
  EXPECT_EQ(kx_get_controls(client_, 0, 2, nullptr), 0);
  EXPECT_EQ(service().taken().size(), before) << "no request for an empty or missing array";
}

// The replaced handlers answer with more than the caller has room for. The library must cut
// counts, copies and names to its own limits and not rely on the service for them.
TEST_F(Exports, AnswersAreBoundedAndTextsTerminated) {
  // A service that claims more than any array holds, and a name without its end.
  service().on(code_kx_get_num_quen_cards, [](std::span<uint32_t> w) { w[0] = 9; });
  service().on(code_kx_get_number_output_devices, [](std::span<uint32_t> w) { w[0] = 40; });
  // Claims 1000 words but writes the pattern 0 to 99, more than the library may pass on, so a copy
  // that went too far would leave a recognisable number behind.
  service().on(code_kx_get_mib_copy, [](std::span<uint32_t> w) {
    w[0] = 1000;
    for (uint32_t i = 0; i < 100; ++i) w[REPLY_MIB_COPY_WORD + i] = i;
  });
  // Fills 64 bytes with no terminating zero, so the end of the string has to come from the
  // library.
  service().on(code_kx_get_output_device_name, [](std::span<uint32_t> w) {
    std::memset(reinterpret_cast<char*>(w.data()) + REPLY_NAME_OFFSET, 'x', 64);
    w[0] = 0;
  });
  EXPECT_EQ(kx_get_num_quen_cards(client_), KX_MAX_CARDS);
  EXPECT_EQ(kx_get_number_output_devices(client_, 0), static_cast<int>(RING_PAIRS));

  int mib[101];
  // No value of the pattern is negative, so -1 marks the elements that were not written.
  for (int& m : mib) m = -1;
  // Three limits meet here: 1000 claimed, 100 asked for and KX_MIB_COPY_WORDS, the smallest, which
  // wins. Element 63 is filled and element 64 is still -1, so exactly 64 words were copied.
  EXPECT_EQ(kx_get_mib_copy(client_, 0, mib, 100), KX_MIB_COPY_WORDS);
  EXPECT_EQ(mib[63], 63);
  EXPECT_EQ(mib[64], -1);
  // Now the caller's count is the smallest of the three, and the result follows it.
  EXPECT_EQ(kx_get_mib_copy(client_, 0, mib, 3), 3);

  // The eight bytes past the documented size are a guard; the '#' written into them must survive
  // the call.
  char name[KX_NAME_BYTES + 8];
  std::memset(name, '#', sizeof name);
  EXPECT_EQ(kx_get_output_device_name(client_, 0, 0, name), 0);
  // The terminator takes the last byte of the buffer, which leaves one less for the text.
  EXPECT_EQ(std::strlen(name), static_cast<size_t>(KX_NAME_BYTES - 1));
  EXPECT_EQ(name[KX_NAME_BYTES], '#') << "nothing written past the documented size";
}

// Two result conventions meet here: the card record call returns 1 for success and 0 for refusal,
// while the name call returns 0 for success and an error code otherwise.
TEST_F(Exports, AnswersFillTheCallersRecords) {
  kx_card_type info{};
  EXPECT_EQ(kx_get_quen_card_info(client_, 0, &info), 1);
  EXPECT_EQ(info.type, CARD_VIREO_NOVA);
  kx_card_type untouched{77, 78};
  // Index 3 passes the library's own range check, but the fake service has just cards 0 and 1 and
  // answers 0. The record must then keep what the caller had in it.
  EXPECT_EQ(kx_get_quen_card_info(client_, 3, &untouched), 0);
  EXPECT_EQ(untouched.type, 77u);

  char name[KX_NAME_BYTES];
  EXPECT_EQ(kx_get_input_device_name(client_, 1, 2, name), 0);
  // Pair 2 is named after its two channels, 2 * 2 + 1 and 2 * 2 + 2.
  EXPECT_STREQ(name, "Analog In 5/6");
  // Answers with an error and leaves the text bytes alone. `name` still holds the text of the call
  // before, so finding it empty shows that the library cleared it.
  service().on(code_kx_get_input_device_name, [](std::span<uint32_t> w) { w[0] = PMS_BAD_CARD_INDEX_ERROR; });
  EXPECT_EQ(kx_get_input_device_name(client_, 1, 2, name), static_cast<int>(PMS_BAD_CARD_INDEX_ERROR));
  EXPECT_STREQ(name, "") << "no name with an error";
}

// Checks that these refusals are made in the library itself, by seeing that the service's list of
// requests doesn't grow.
TEST_F(Exports, BadCardIndicesAndMissingBuffersAreRefusedWithoutARequest) {
  int value = 0;
  kx_card_type info{};
  int mib[4];
  char name[KX_NAME_BYTES];
  SharedMemoryInfo smi{};
  // The card is a parameter of the call, so that one row can be tried with several bad indices.
  struct Refused {
    const char* name;
    std::function<int(int card)> call;
    int result;
  };
  // What a refusal looks like depends on the function: those returning a count, a flag or an
  // address give 0, those returning an error code give PMS_BAD_CARD_INDEX_ERROR. The casts bring
  // the different return types to one int.
  const Refused cases[] = {
      {"card info", [&](int card) { return kx_get_quen_card_info(client_, card, &info); }, 0},
      {"get", [&](int card) { return kx_get_control(client_, card, 0x2A01, &value); }, 0},
      {"set", [&](int card) { return kx_set_control(client_, card, 0x2A01, 1); }, 0},
      {"inputs", [&](int card) { return kx_get_number_input_devices(client_, card); }, 0},
      {"name", [&](int card) { return kx_get_input_device_name(client_, card, 0, name); },
       static_cast<int>(PMS_BAD_CARD_INDEX_ERROR)},
      {"allocate", [&](int card) { return kx_allocate_channels(client_, card, nullptr, 1, 1); },
       static_cast<int>(PMS_BAD_CARD_INDEX_ERROR)},
      {"start", [&](int card) { return kx_start_channels(client_, card, 1, 1, true, true); },
       static_cast<int>(PMS_BAD_CARD_INDEX_ERROR)},
      {"rate", [&](int card) { return static_cast<int>(kx_set_sample_rate(client_, card, 480000, 0, 0)); }, 0},
      {"midi allocate", [&](int card) { return kx_allocate_midi_output(client_, card, 0); },
       static_cast<int>(PMS_BAD_CARD_INDEX_ERROR)},
      {"mib copy", [&](int card) { return kx_get_mib_copy(client_, card, mib, 4); }, 0},
      {"shared memory", [&](int card) { return static_cast<int>(kx_get_shared_memory(0, card, &smi)); }, 0},
      {"mib address", [&](int card) { return static_cast<int>(kx_get_mib_address(0, card)); }, 0},
  };
  const size_t before = service().taken().size();
  // -1 lies just below the range and 4 just above it; 1 << 20 is far outside.
  for (const auto& c : cases)
    for (int card : {-1, 4, 1 << 20}) EXPECT_EQ(c.call(card), c.result) << c.name << " card " << card;
  EXPECT_EQ(service().taken().size(), before);

  // Card 0 is valid in these calls, so the null pointer is the one reason left to refuse them.
  EXPECT_EQ(kx_get_control(client_, 0, 0x2A01, nullptr), 0);
  EXPECT_EQ(kx_get_quen_card_info(client_, 0, nullptr), 0);
  EXPECT_EQ(kx_get_output_device_name(client_, 0, 0, nullptr), KX_BAD_ARGUMENT_ERROR);
  EXPECT_FALSE(kx_get_shared_memory(0, 0, nullptr));
  EXPECT_EQ(service().taken().size(), before);
}

// These exports answer from the library alone. The test fixes which outputs they still write
// although nothing was asked of the service.
TEST_F(Exports, FunctionsTheServiceCannotServeSayWhatTheyDid) {
  const size_t before = service().taken().size();
  // Nonzero at first, so the check for 0 proves that the failed read still stores a byte.
  unsigned char byte = 0x55;
  EXPECT_FALSE(kx_read_midi_char(client_, 0, 0, &byte));
  EXPECT_EQ(byte, 0);
  EXPECT_FALSE(kx_write_midi_char(client_, 0, 0, 0x90));
  EXPECT_EQ(kx_start_midi_input(client_, 0, 0), 0);
  EXPECT_EQ(kx_stop_midi_input(client_, 0, 0), 0);
  EXPECT_EQ(service().taken().size(), before);

  // 99 is neither the argument nor the expected answer, so finding 0 means the call wrote it.
  ULONG index = 99;
  EXPECT_TRUE(kx_get_card_index(1, &index));
  EXPECT_EQ(index, 0u);
  unsigned char caps[16];
  std::memset(caps, 0xAA, sizeof caps);
  // The buffer holds 16 bytes but the call is told 8: byte 7 must be cleared and byte 8 must keep
  // its 0xAA.
  EXPECT_EQ(kx_get_midi_output_device_capabilities(client_, 0, 0, caps, 8), 1);
  EXPECT_EQ(caps[7], 0);
  EXPECT_EQ(caps[8], 0xAA);
  char semaphore[32];
  kx_get_semaphore_name(semaphore);
  EXPECT_STREQ(semaphore, "QuenSemaphorePersistenceMgr");
  // Nothing to compare: the call passes by returning from a null buffer.
  kx_get_semaphore_name(nullptr);
}

// Built on WithService and not on Exports, whose open would have connected the library and kept
// the service's objects alive. The clock is stopped and never advanced here, so a call that waited
// for a time-out would not come back.
TEST_F(WithService, WithoutAServiceEveryRequestFailsAtOnce) {
  stop_service();
  int value = 5;
  // Old text, so that the empty string checked below must come from the failed call.
  char name[KX_NAME_BYTES] = "old";
  EXPECT_EQ(kx_open(nullptr, 0), 0);
  EXPECT_EQ(kx_get_num_quen_cards(1), 0);
  EXPECT_EQ(kx_get_control(1, 0, 0x2A01, &value), 0);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(kx_set_control(1, 0, 0x2A01, 1), 0);
  // Functions that return an error code report KX_NO_ANSWER_ERROR, which tells a silent service
  // from a refused argument; the counts and flags above just give 0.
  EXPECT_EQ(kx_allocate_channels(1, 0, nullptr, 1, 1), KX_NO_ANSWER_ERROR);
  EXPECT_EQ(kx_release_midi_input(1, 0, 0), KX_NO_ANSWER_ERROR);
  EXPECT_EQ(kx_get_input_device_name(1, 0, 0, name), KX_NO_ANSWER_ERROR);
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(kx_set_sample_rate(1, 0, 480000, 0, 0));
  SharedMemoryInfo smi{};
  EXPECT_FALSE(kx_get_shared_memory(0, 0, &smi)) << "no card device on this machine";
  EXPECT_EQ(kx_get_mob_address(0, 0), 0u);

  // No detach in between: the failed attempts must not keep the library from connecting once a
  // service is there.
  start_service();
  EXPECT_GT(kx_open(nullptr, 0), 0) << "a later open connects";
}

}  // namespace
