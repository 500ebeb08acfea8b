// What the DSP makes of the host's messages: every format decoded, and the
// words that do not form a message refused.
#include "dsp_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "card.h"

namespace {

using namespace sim::dsp;
using Words = std::vector<uint32_t>;

// The count goes into the header as given and is not checked against the data, which lets the
// refusal test build messages whose count is wrong.
Words block(uint32_t code, uint32_t count, std::vector<uint32_t> data) {
  Words w{code << 16 | count};
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

// The smallest main block that the tests need; they change single words of it. Its header keeps
// 0x1B in the low bits although the message has 63 words.
Words main_block() {
  Words w(63, 0);
  w[0] = 0xC0001B;
  w[1] = 0x010012;  // 64 KB ring at bus 0x12345600
  w[2] = 0x345600;
  w[25] = 0x98;  // 48 kHz, professional status
  return w;
}

// Returns an empty T after a failure instead of stopping, since gtest's ASSERT macros only work in
// functions returning void. The test then goes on and reports the parser's refusal text.
template <typename T>
T parsed(const Words& w) {
  ParseResult r = parse_message(w);
  EXPECT_TRUE(r.message.has_value()) << r.refusal;
  if (!r.message || !std::holds_alternative<T>(*r.message)) {
    ADD_FAILURE() << "not the expected kind of message";
    return T{};
  }
  return std::get<T>(*r.message);
}

TEST(DspMessages, EveryFormatDecodes) {
  const MainBlock m = parsed<MainBlock>(main_block());
  EXPECT_EQ(m.ring_size(false, 0), 0x10000u);
  EXPECT_EQ(m.ring_address(false, 0), 0x12345600u);
  EXPECT_EQ(m.clock_source(), 8u);
  EXPECT_TRUE(m.professional());
  // Rates are in tenths of a hertz, so 48 kHz is 480000.
  EXPECT_EQ(m.rate_dhz(), 480000u);

  Words routing = block(0xC5, 14, std::vector<uint32_t>(13, 0x1B1B));
  routing[1] = 0x0C19;
  routing[5] = 0x181D;
  routing[11] = 0x0315;
  const Routing r = parsed<Routing>(routing);
  // Each routing word carries two sources, the first in the high byte: 0x0C19 gives 12 to channel
  // 0x41 and 0x19 to 0x42.
  EXPECT_EQ(r.source_of(0x41), 12u);
  EXPECT_EQ(r.source_of(0x42), 0x19u);
  EXPECT_EQ(r.source_of(0x81), 0x18u);  // word 5 serves 0x49/0x4A and the buses
  EXPECT_EQ(r.source_of(0x4A), 0x1Du);
  EXPECT_EQ(r.source_of(9), 3u);
  EXPECT_EQ(r.source_of(10), 21u);
  // 0x4A is the last playback channel with a source; for one beyond it the result is empty, not 0.
  EXPECT_FALSE(r.source_of(0x4B));

  Words mix = block(0xC4, 26, std::vector<uint32_t>(25, 0));
  mix[3] = 0xEF6D;
  mix[13] = 0x00EF;
  mix[25] = 0xBBBB;
  const MonitorMix mm = parsed<MonitorMix>(mix);
  // Left is the high byte and right the low byte of a source's word: 0xEF6D splits into 0xEF and
  // 0x6D.
  EXPECT_EQ(mm.left(3), 0xEFu);
  EXPECT_EQ(mm.right(3), 0x6Du);
  EXPECT_EQ(mm.right(0x41), 0xEFu);
  EXPECT_EQ(mm.left(0x81), 0xBBu);
  EXPECT_FALSE(mm.left(0x82));

  // Channels are sent counting from 0 and reported from 1, so 2 becomes 3. In 0x302E0 the low byte
  // is the gain, 224, the next two bits are the level, 2, and bits 16 and 17 are the two change
  // flags.
  const InputSection in = parsed<InputSection>(block(0xCC, 4, {2, 0x302E0, 0xC09BC}));
  EXPECT_EQ(in.channel, 3u);
  EXPECT_EQ(in.gain_byte, 224u);
  EXPECT_EQ(in.reference_level, 2u);
  EXPECT_TRUE(in.gain_changed);
  EXPECT_TRUE(in.level_changed);
  EXPECT_NEAR(in.trim(), 0.2512, 1e-4);  // -12 dB

  // Here the channel is in the high byte and the bypass flag in the low one: 0x0101 is channel 2,
  // bypassed.
  const Compressor c = parsed<Compressor>(block(0xC7, 6, {0x101, 0x213823, 0x8CCCCD, 0xD5DA, 0x4B02}));
  EXPECT_EQ(c.channel, 2u);
  EXPECT_EQ(c.bypass, 1u);
  EXPECT_EQ(c.ratio, 0x8CCCCDu);

  Words eq = block(0xC8, 17, std::vector<uint32_t>(16, 0));
  eq[1] = 0x300;
  eq[4] = 0x400000;
  eq[9] = 0x111111;
  eq[16] = 0x222222;
  const Equaliser e = parsed<Equaliser>(eq);
  EXPECT_EQ(e.channel, 4u);
  EXPECT_EQ(e.high_shelf.b0, 0x400000u);
  EXPECT_EQ(e.peaking.b0, 0x111111u);
  EXPECT_EQ(e.low_shelf.b2, 0x222222u);

  // High byte 0x81 plus 1 is channel 0x82, and the low byte selects the metering point. A level
  // word of 0x400000 is a gain of 1.0.
  const ChannelLevel l = parsed<ChannelLevel>(block(0xCD, 3, {0x8101, 0x400000}));
  EXPECT_EQ(l.channel, 0x82u);
  EXPECT_TRUE(l.post_fader);
  EXPECT_DOUBLE_EQ(l.gain(), 1.0);

  // The scale differs from that of the level: the same 0x400000 means 0.5 here, and the channel is
  // a plain number without a byte shift.
  const Pan p = parsed<Pan>(block(0xCF, 4, {1, 0, 0x400000}));
  EXPECT_EQ(p.channel, 2u);
  EXPECT_DOUBLE_EQ(p.right(), 0.5);

  const ReverbSend s = parsed<ReverbSend>(block(0xCE, 3, {0x45, 0xC00000}));
  EXPECT_EQ(s.channel, 0x46u);
  // The word is a signed 24-bit fraction: 0xC00000 is -0x400000, and divided by 0x800000 that is
  // -0.5.
  EXPECT_DOUBLE_EQ(s.send(), -0.5);

  Words reverb = block(0xCB, 11, std::vector<uint32_t>(10, 0));
  reverb[10] = 1;
  EXPECT_TRUE(parsed<Reverb>(reverb).bypass());
  // The stored words include the header, so word 0 is the code 0xCA with the count 53, which is
  // 0x35.
  EXPECT_EQ(parsed<ReverbTaps>(block(0xCA, 53, std::vector<uint32_t>(52, 0))).words[0], 0xCA0035u);

  const OneWord link = parsed<OneWord>({0x870101});
  EXPECT_EQ(link.code, 0x87u);
  EXPECT_EQ(link.data, 0x101u);
  EXPECT_EQ(parsed<Start>(block(0xD0, 3, {0x0301, 0x0100})).pairs, 0x0301u);
}

// With clock word 0x1C the rate comes from word 26. There 96000 and 88200 are hertz and come out
// ten times larger, while 640000 and 160000 are taken as tenths already. A rate of 0 means that
// the card follows an external clock.
TEST(DspMessages, MainBlockRateWord) {
  struct Case {
    uint32_t clock, rate, dhz;
  } cases[] = {
      {0x10, 0, 320000}, {0x14, 0, 441000}, {0x18, 0, 480000}, {0x1C, 96000, 960000}, {0x1C, 88200, 882000},
      {0x1C, 640000, 640000},  // a rate of its own, in 0.1 Hz
      {0x1C, 160000, 160000},  // also below 20 kHz
      {0x11, 0, 0},            // S/PDIF: the card follows its input
      {0x13, 2, 0},            // word clock
  };
  for (const auto& c : cases) {
    Words w = main_block();
    w[25] = c.clock;
    w[26] = c.rate;
    EXPECT_EQ(parsed<MainBlock>(w).rate_dhz(), c.dhz) << std::hex << c.clock << " " << c.rate;
  }
}

TEST(DspMessages, WordsThatFormNoMessageAreRefused) {
  Words long_main = main_block();
  long_main.push_back(0);
  Words short_main = main_block();
  short_main.pop_back();
  Words tail_main = main_block();
  // Word 26 is the last that may carry data; a single stray word after it is enough for a refusal.
  tail_main[40] = 1;
  Words routing = block(0xC5, 14, std::vector<uint32_t>(13, 0x1B1B));
  Words bad_routing = routing;
  bad_routing[4] = 0x1B0A;  // source 10 does not exist
  Words mix = block(0xC4, 26, std::vector<uint32_t>(25, 0));
  Words bad_mix = mix;
  bad_mix[11] = 1;  // no source uses word 11
  struct Case {
    const char* what;
    Words words;
  } cases[] = {
      {"no words", {}},
      {"not a DSP word", {0x1870001}},
      {"unknown code", {0x250001}},
      {"unknown one-word code", {0x900000}},
      {"one-word with two words", {0x870001, 0}},
      {"stereo link of an even input", {0x870002}},
      {"high rate flag 2", {0x880002}},
      {"buffer size 0", {0x8B0000}},
      {"buffer size above 2048", {0x8B0041}},
      {"input source bit 2", {0x860004}},
      {"stop of pair 7", {0x830040}},
      {"main block of 62 words", short_main},
      {"main block of 64 words", long_main},
      {"main block with a word past 26", tail_main},
      {"routing count 13", block(0xC5, 13, std::vector<uint32_t>(13, 0x1B1B))},
      {"routing of 13 words", Words(routing.begin(), routing.end() - 1)},
      {"routing source 10", bad_routing},
      {"monitor mix word 11", bad_mix},
      {"input section of input 11", block(0xCC, 4, {10, 178, 0x240000})},
      {"input section level 3", block(0xCC, 4, {0, 0x3B2, 0x240000})},
      {"input section gain byte 177", block(0xCC, 4, {0, 177, 0x240000})},
      {"input section bit 18 of word 2", block(0xCC, 4, {0, 0x400B2, 0x240000})},
      {"level of channel 0x4B", block(0xCD, 3, {0x4A00, 0})},
      {"level meter point 2", block(0xCD, 3, {0x0002, 0})},
      {"negative level", block(0xCD, 3, {0, 0x800000})},
      {"compressor of a playback channel", block(0xC7, 6, {0x4000, 0, 0, 0, 0})},
      {"pan of a bus", block(0xCF, 4, {0x80, 0, 0})},
      {"send of a bus", block(0xCE, 3, {0x80, 0})},
      {"reverb bypass 2", block(0xCB, 11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 2})},
      {"tap table without its end", block(0xCA, 53, std::vector<uint32_t>(52, 1))},
      {"start of pair 7", block(0xD0, 3, {0x4000, 0})},
  };
  for (const auto& c : cases) {
    const ParseResult r = parse_message(c.words);
    EXPECT_FALSE(r.message.has_value()) << c.what;
    // A refusal must also give its reason, because parsed() prints that text when a test fails.
    EXPECT_FALSE(r.refusal.empty()) << c.what;
  }
}

TEST(DspMessages, StateKeepsTheLastMessageOfEachBlockAndNothingRefused) {
  DspState state;
  const std::vector<Words> messages = {
      block(0xCD, 3, {0x4000, 0x400000}),  // playback 1 at 0 dB
      block(0xCD, 3, {0x0200, 0x7FB260}),  // input 3 at +6 dB
      block(0xCD, 3, {0x4000, 0}),         // playback 1 muted
      {0x870001},
      {0x870005},
      block(0xCD, 3, {0x0200, 0x800000}),  // refused: input 3 keeps +6 dB
      {0x123456},                          // refused
  };
  // Two of the seven are refused: the level with its sign bit set and the word with the unknown
  // code 0x12. The messages after or before them still apply.
  EXPECT_EQ(state.apply_all(messages), 2u);
  ASSERT_NE(state.level(3), nullptr);
  EXPECT_EQ(state.level(3)->level_word, 0x7FB260u);
  // A muted channel has a record whose level is 0, while a channel that was never addressed, such
  // as 0x42 below, has none.
  ASSERT_NE(state.level(0x41), nullptr);
  EXPECT_EQ(state.level(0x41)->level_word, 0u);
  EXPECT_EQ(state.level(0x42), nullptr);
  // Both 0x87 messages were accepted, and the later one replaces the earlier.
  EXPECT_EQ(state.one_word(0x87), 5u);
  EXPECT_FALSE(state.one_word(0x88));
  EXPECT_EQ(state.refusals().size(), 2u);

  // The card's own records apply the same way.
  std::vector<sim::DspMessage> recorded = {{0xCF, block(0xCF, 4, {1, 0, 0x400000}), 0}};
  // The result counts the refusals of this call alone: 0 here, after 2 above.
  EXPECT_EQ(state.apply_all(recorded), 0u);
  ASSERT_NE(state.pan(2), nullptr);
  EXPECT_EQ(block_name(*parse_message(recorded[0].words).message), "pan 2");
}

// Channel numbers of inputs appear in decimal and the others in hex: 0x0900 is "level 10", 0x4100
// is "level 0x42".
TEST(DspMessages, BlockNames) {
  struct Case {
    Words words;
    const char* name;
  } cases[] = {
      {main_block(), "main block"},
      {block(0xCD, 3, {0x4100, 0}), "level 0x42"},
      {block(0xCD, 3, {0x0900, 0}), "level 10"},
      {block(0xCC, 4, {0, 178, 0}), "input section 1"},
      {{0x8B0010}, "one-word 0x8b"},
  };
  for (const auto& c : cases) {
    const ParseResult r = parse_message(c.words);
    // Has to stop the test on failure, because the next line dereferences the message.
    ASSERT_TRUE(r.message) << r.refusal;
    EXPECT_EQ(block_name(*r.message), c.name);
  }
}

}  // namespace
