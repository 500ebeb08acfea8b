// The card-wide DSP blocks: values against the DSP words they give, with
// their limits, roundings and refusals.
#include <gtest/gtest.h>

#include "item_steps.h"
#include "main_block.h"
#include "monitor_mix.h"
#include "one_word_items.h"
#include "quen/control_id.h"
#include "quen/result_codes.h"
#include "routing.h"

namespace {

using namespace quen;
using namespace quenalto;
using namespace quenalto::test;

// Blocks answer a change with one of two codes: the main block gives REFRESH, the other blocks
// tested here give CHANGED. SAME means that the words already held the value.
constexpr uint32_t CHANGED = PMS_CHANGED, REFRESH = PMS_CHANGED_REFRESH, SAME = PMS_UNCHANGED;
constexpr uint32_t BAD_PARAMETER = PMS_BAD_PARAMETER_ERROR, BAD_VALUE = PMS_BAD_VALUE_ERROR;
constexpr uint32_t UNKNOWN = PMS_UNKNOWN_CONTROL_ERROR;

// The steps of one run() work on the same item in order, so each begins with the words the step
// before left. A set step names the control, the value, the result and then pairs of word index
// and expected word; a get step names the value it must read back.
TEST(MainBlock, ClockCodesRatesAndRawWords) {
  MainBlock item(nullptr);
  EXPECT_EQ(item.words()[0], 0xC0001Bu);
  // The header counts 0x1B = 27 words, while the item keeps 63. Raw access reaches up to word 62,
  // and 63 is refused.
  EXPECT_EQ(item.word_count(), 63u);
  // Word 25 selects the clock and word 26 qualifies it. The codes for 96 and 88.2 kHz both use
  // 0x1C and differ only by the rate in word 26, while 0x13 takes its variant from the low four
  // bits there, so 0x21 reads as variant 1. A rate set directly is stored as given: 441000 stays
  // 441000, but 96000 written by the clock code reads back as 960000. Bit 7 is the professional
  // flag and must survive a clock change: 0x9C becomes 0x98. Raw words are limited to 24 bits.
  run(item, {
                get(SET_CARD_SYNC_MODE, CLOCK_44K1),  // word 25 starts as 20
                set(SET_CARD_SYNC_MODE, 10, BAD_VALUE),
                set(SET_CARD_SYNC_MODE, CLOCK_48K, REFRESH, {{25, 0x18}, {26, 0}}),
                set(SET_CARD_SYNC_MODE, CLOCK_48K, SAME),
                set(SET_CARD_SYNC_MODE, CLOCK_96K, REFRESH, {{25, 0x1C}, {26, 96000}}),
                get(SET_CARD_SYNC_MODE, CLOCK_96K),
                get(SET_CARD_SAMPLE_RATE, 960000),  // in 0.1 Hz, as written through 0x2602
                set(SET_CARD_SYNC_MODE, CLOCK_88K2, REFRESH, {{25, 0x1C}, {26, 88200}}),
                get(SET_CARD_SYNC_MODE, CLOCK_88K2),
                get(SET_CARD_SAMPLE_RATE, 882000),
                set(SET_CARD_SYNC_MODE, CLOCK_SPDIF, REFRESH, {{25, 0x11}, {26, 88200}}),
                get(SET_CARD_SYNC_MODE, CLOCK_SPDIF),
                set(SET_CARD_SYNC_MODE, CLOCK_ADAT, REFRESH, {{25, 0x12}}),
                get(SET_CARD_SYNC_MODE, CLOCK_ADAT),
                set(SET_CARD_SYNC_MODE, CLOCK_WORD_96K, REFRESH, {{25, 0x13}, {26, 1}}),
                get(SET_CARD_SYNC_MODE, CLOCK_WORD_96K),
                set(SET_CARD_SYNC_MODE, CLOCK_WORD_2X, REFRESH, {{25, 0x13}, {26, 2}}),
                get(SET_CARD_SYNC_MODE, CLOCK_WORD_2X),
                set(SET_CARD_SYNC_MODE, CLOCK_WORD, REFRESH, {{25, 0x13}, {26, 0}}),
                get(SET_CARD_SYNC_MODE, CLOCK_WORD),
                set(SET_CARD_SYNC_MODE, CLOCK_32K, REFRESH, {{25, 0x10}}),
                get(SET_CARD_SYNC_MODE, CLOCK_32K),
                set(SET_CARD_SAMPLE_RATE, 0, BAD_VALUE),
                set(SET_CARD_SAMPLE_RATE, 0x1000000, BAD_VALUE),
                set(SET_CARD_SAMPLE_RATE, 441000, REFRESH, {{25, 0x1C}, {26, 441000}}),
                get(SET_CARD_SYNC_MODE, CLOCK_96K),  // a rate of its own reads as code 4
                get(SET_CARD_SAMPLE_RATE, 441000),
                set(SET_SPDIF_PROFESSIONAL, 2, BAD_VALUE),
                set(SET_SPDIF_PROFESSIONAL, 1, REFRESH, {{25, 0x9C}}),
                get(SET_SPDIF_PROFESSIONAL, 1),
                set(SET_CARD_SYNC_MODE, CLOCK_48K, REFRESH, {{25, 0x98}}),  // keeps bit 7
                get(SET_SPDIF_PROFESSIONAL, 1),
                // Raw words: the clock and rate words, and the unused ones.
                set(MAIN_BLOCK_WORDS | 25, 0x03, REFRESH),
                set(MAIN_BLOCK_WORDS | 26, 0x21, REFRESH),
                get(SET_CARD_SYNC_MODE, CLOCK_WORD_96K),  // bits 0-3 of word 26 say 1
                set(MAIN_BLOCK_WORDS | 25, 0x0F, REFRESH),
                get(SET_CARD_SYNC_MODE, CLOCK_32K),  // a source with no code
                set(MAIN_BLOCK_WORDS | 27, 5, REFRESH, {{27, 5}}),
                get(MAIN_BLOCK_WORDS | 27, 5),
                set(MAIN_BLOCK_WORDS | 25, 0x1000000, BAD_VALUE),
                set(MAIN_BLOCK_WORDS | 63, 0, BAD_PARAMETER),
                get(MAIN_BLOCK_WORDS | 63, 0, BAD_PARAMETER),
                // The ring words and the header's count are the service's.
                set(MAIN_BLOCK_WORDS | 1, 0, BAD_PARAMETER),
                set(MAIN_BLOCK_WORDS | 24, 0, BAD_PARAMETER),
                set(MAIN_BLOCK_WORDS, 0x3F, BAD_PARAMETER, {{0, 0xC0001B}}),
                set(MAIN_BLOCK_WORDS, 0xC0001B, SAME),
                set(0xFFC100, 0, UNKNOWN),
            });
}

// Each ring takes two words, because a 32-bit address does not fit into one of 24 bits. The first
// joins the size, without its low 8 bits, to the top address byte: 0x10000 and 0x12340000 give
// 0x010012. The second is the rest, 0x340000. Input ring n sits at words 1 + 2n and 2 + 2n, output
// ring n at 13 + 2n and 14 + 2n.
TEST(MainBlock, RingsFromTheBufferMap) {
  CardBufferMap map{};
  map.words[MAP_INPUT_RING_SIZE] = 0x10000;
  map.words[MAP_OUTPUT_RING_SIZE] = 0x100FF;  // the low 8 bits do not count
  for (uint32_t n = 0; n < 6; ++n) {
    map.words[MAP_INPUT_RING_PHYSICAL + n] = 0x12340000 + n * 0x10000;
    map.words[MAP_OUTPUT_RING_PHYSICAL + n] = 0xAB000000 + n;
  }
  MainBlock item(nullptr);
  item.place_rings(map);
  const uint32_t* w = item.words();
  EXPECT_EQ(w[1], 0x010012u);
  EXPECT_EQ(w[2], 0x340000u);
  // Input ring 5 lies at 0x12340000 + 5 * 0x10000 = 0x12390000, which splits into 0x12 here and
  // 0x390000 in word 12.
  EXPECT_EQ(w[11], 0x010012u);
  EXPECT_EQ(w[12], 0x390000u);
  EXPECT_EQ(w[13], 0x0100ABu);
  EXPECT_EQ(w[14], 0x000000u);
  EXPECT_EQ(w[24], 0x000005u);
  EXPECT_FALSE(item.dirty());  // placed, not yet sent
  uint32_t value = 0;
  // Ring words can be read through the raw identifiers although setting them is refused.
  EXPECT_EQ(item.get(MAIN_BLOCK_WORDS | 13, value), SAME);
  EXPECT_EQ(value, 0x0100ABu);
}

// A routing word carries the sources of two destinations, the odd one in the high byte and the
// even one in the low byte. Setting a single destination must leave its neighbour alone, and a
// pair code fills both bytes at once.
TEST(Routing, PairsDestinationsAndRawWords) {
  Routing item(nullptr);
  EXPECT_EQ(item.words()[0], 0xC5000Eu);
  // Pair code 5 writes 0x18 and 0x19 into word 1; source 12 for destination 0x41 then changes only
  // the high byte, giving 0x0C19, and 0x42 still reads 0x19. Destinations 0x41 to 0x4A fill words
  // 1 to 5, and 0x01 to 0x0A end at word 11. 0x81 and 0x82 are second names for 0x49 and 0x4A, so
  // a change through one is seen through the other. Sources 10, 22 and 30 are refused. The raw
  // header accepts only its own count, 0x0E.
  run(item, {
                set(0x0801, 8, BAD_VALUE),
                set(0x0801, 5, CHANGED, {{1, 0x1819}}),
                get(0x0801, 5),
                set(0x0802, 7, CHANGED, {{2, 0x1A1B}}),
                get(0x0802, 7),
                set(0x0803, 6, CHANGED, {{3, 0x1C1D}}),
                get(0x0803, 6),
                set(0x0803, 2, CHANGED, {{3, 0x0C0D}}),
                get(0x0803, 2),
                set(0x0803, 0, CHANGED, {{3, 0x0001}}),
                get(0x0803, 0),
                set(0x0804, 1, BAD_PARAMETER),
                set(0x0800, 1, BAD_PARAMETER),
                set(0x6041, 12, CHANGED, {{1, 0x0C19}}),
                get(0x6041, 12),
                get(0x6042, 0x19),
                set(0x6041, 12, SAME),
                set(0x6049, 0x18, CHANGED, {{5, 0x1800}}),
                set(0x604A, 29, CHANGED, {{5, 0x181D}}),
                set(0x6082, 28, CHANGED, {{5, 0x181C}}),  // the same byte as 0x4A
                get(0x604A, 28),
                get(0x6081, 0x18),
                set(0x6009, 3, CHANGED, {{11, 0x0300}}),
                set(0x600A, 21, CHANGED, {{11, 0x0315}}),
                set(0x6041, 10, BAD_VALUE),
                set(0x6041, 22, BAD_VALUE),
                set(0x6041, 30, BAD_VALUE),
                set(0x600B, 1, BAD_VALUE),
                set(0x604B, 1, BAD_VALUE),
                set(0x6083, 1, BAD_VALUE),
                get(0x604B, 0, BAD_VALUE),
                set(ROUTING_WORDS | 6, 0x1B1B, CHANGED, {{6, 0x1B1B}}),
                set(ROUTING_WORDS | 6, 0x1000000, BAD_VALUE),
                set(ROUTING_WORDS | 14, 0, BAD_PARAMETER),
                set(ROUTING_WORDS, 0x0E, SAME),
                set(ROUTING_WORDS, 0x0F, BAD_PARAMETER),
                set(0x6101, 0, UNKNOWN),
            });
}

// A word holds the left gain in its high byte and the right in its low byte. Sources 0x01 to 0x0A
// use words 1 to 10, 0x41 to 0x4A words 13 to 22, and the bus 0x81 word 25. Gain, pan and switch
// are kept apart from the word, so it can be worked out again after any change.
TEST(MonitorMix, GainPanAndOnSwitchOfEachSource) {
  MonitorMix item(nullptr);
  const uint32_t* w = item.words();
  EXPECT_EQ(w[0], 0xC4001Au);
  EXPECT_EQ(w[1], 0xEF00u);   // odd sources left, at 239
  EXPECT_EQ(w[10], 0x00EFu);  // even ones right
  EXPECT_EQ(w[13], 0xEF00u);
  EXPECT_EQ(w[22], 0x00EFu);
  // At the centre both sides lie 52 below the gain: 239 - 52 = 187, or 0xBB.
  EXPECT_EQ(w[25], 0xBBBBu);  // the bus centred: mix(239, 50)
  EXPECT_EQ(w[11], 0u);
  // Each pan step away from 50 moves the sides by 3.12 in opposite directions, limited to 0 and
  // the gain. Pan 25 at gain 239 gives 187 - 78 = 109 (0x6D) on the right, while 265 on the left
  // is held at 239. Gain 100 with pan 51 gives 44.88 and 51.12, cut to 0x2C and 0x33. At 0 and 100
  // the far side is off altogether. For the bus at pan 75 the left 0x6D is ORed into the right
  // 0xEF, which leaves 0xEF; at pan 0 the right would be 0 and becomes 0xEF.
  run(item, {
                get(0x01C401, 239),
                get(0x02C402, 100),
                get(0x81C402, 50),
                get(0x05C403, 1),
                set(0x01C401, 256, BAD_VALUE),
                set(0x01C402, 101, BAD_VALUE),
                set(0x01C403, 2, BAD_PARAMETER),
                set(0x01C404, 1, BAD_PARAMETER),
                set(0x0BC401, 1, BAD_PARAMETER),
                set(0x82C401, 1, BAD_PARAMETER),
                get(0x82C401, 0, BAD_PARAMETER),
                set(0x01C402, 50, CHANGED, {{1, 0xBBBB}}),
                set(0x01C402, 25, CHANGED, {{1, 0xEF6D}}),  // left held at the gain
                set(0x01C402, 51, CHANGED, {{1, 0xB7BE}}),  // 3.12 steps, truncated
                set(0x01C403, 0, CHANGED, {{1, 0}}),
                set(0x01C401, 100, CHANGED, {{1, 0}}),  // kept while off
                set(0x01C403, 1, CHANGED, {{1, 0x2C33}}),
                get(0x01C401, 100),
                set(0x03C401, 200, CHANGED, {{3, 0xC800}}),
                set(0x03C402, 30, CHANGED, {{3, 0xC855}}),
                set(0x03C401, 20, CHANGED),
                set(0x03C402, 50, CHANGED, {{3, 0}}),  // both bytes limited at 0
                set(0x41C402, 50, CHANGED, {{13, 0xBBBB}}),
                set(0x4AC401, 255, CHANGED, {{22, 0x00FF}}),
                set(0x4AC402, 1, CHANGED, {{22, 0xFF32}}),
                set(0x81C402, 75, CHANGED, {{25, 0x6DEF}}),  // the bus ORs its left byte into the right
                set(0x81C402, 0, CHANGED, {{25, 0xEFEF}}),
                set(0x81C402, 100, CHANGED, {{25, 0x00EF}}),
                set(MONITOR_MIX_WORDS | 11, 0x1234, CHANGED, {{11, 0x1234}}),
                get(MONITOR_MIX_WORDS | 11, 0x1234),
                set(MONITOR_MIX_WORDS | 26, 0, BAD_PARAMETER),
                set(MONITOR_MIX_WORDS, 0x1A, SAME),
                set(MONITOR_MIX_WORDS, 0x1B, BAD_PARAMETER),
            });
}

// These messages are a single word, with the header in the upper 8 bits and the data in the lower
// 16, so every change must keep the header and the bits of other controls.
TEST(OneWordItems, DataBitsOfEachMessage) {
  // The link of inputs n and n + 1 is bit n - 1, so input 9 gives bit 8, 0x0100. Only the odd
  // input of a pair names the link, and 9 is the last one.
  StereoLink link(nullptr);
  run(link, {
                set(0x012201, 1, CHANGED, {{0, 0x870001}}),
                set(0x092201, 1, CHANGED, {{0, 0x870101}}),
                get(0x092201, 1),
                get(0x032201, 0),
                set(0x012201, 0, CHANGED, {{0, 0x870100}}),
                set(0x032201, 2, BAD_VALUE),
                set(0x022201, 1, BAD_PARAMETER),
                set(0x0B2201, 1, BAD_PARAMETER),
                set(0x012202, 1, BAD_PARAMETER),
                set(0x012101, 1, UNKNOWN),
            });
  // Input 3 writes bits 0 and 1 together, input 4 bit 0 alone. Clearing input 4 after setting
  // input 3 leaves 2, and input 3 still reads 1 from bit 1. The order of the two sets therefore
  // matters.
  InputSource source(nullptr);
  run(source, {
                  set(0x032101, 1, CHANGED, {{0, 0x860003}}),  // input 3 moves the pair
                  set(0x042101, 0, CHANGED, {{0, 0x860002}}),
                  get(0x032101, 1),
                  get(0x042101, 0),
                  set(0x042101, 2, BAD_VALUE),
                  set(0x052101, 1, BAD_PARAMETER),
                  set(0x032102, 1, BAD_PARAMETER),
              });
  // The data counts units of 32, rounded down: 512 gives 16 (0x10), and 100 gives 3 and reads back
  // as 96. The limits 32 and 2048 are both allowed.
  BufferSize buffer(nullptr);
  EXPECT_EQ(buffer.words()[0], 0x8B0010u);
  run(buffer, {
                  get(SET_DSP_BUFFER_SIZE, 512),
                  set(SET_DSP_BUFFER_SIZE, 31, BAD_VALUE),
                  set(SET_DSP_BUFFER_SIZE, 2049, BAD_VALUE),
                  set(SET_DSP_BUFFER_SIZE, 32, CHANGED, {{0, 0x8B0001}}),
                  set(SET_DSP_BUFFER_SIZE, 100, CHANGED, {{0, 0x8B0003}}),
                  get(SET_DSP_BUFFER_SIZE, 96),
                  set(SET_DSP_BUFFER_SIZE, 2048, CHANGED, {{0, 0x8B0040}}),
                  set(DIRECTSOUND_BUFFER, 640, UNKNOWN),  // the settings store's
              });
  // Channel 0x41 is bit 0 and 0x50 bit 15; 0x51 would fall outside the 16 data bits and is
  // refused.
  OutputLevelBits levels(nullptr);
  // The control without a channel writes bits 0 to 3 together, so 1 gives 0x0F and 0 clears them,
  // and it reads 1 while any of them is set. The raw word is accepted with its own header or with
  // none, but 0x85 in place of 0x84 is refused.
  run(levels, {
                  set(SET_OUTPUT_LEVELS, 1, CHANGED, {{0, 0x84000F}}),
                  get(SET_OUTPUT_LEVELS, 1),
                  set(0x412E01, 0, CHANGED, {{0, 0x84000E}}),
                  get(0x412E01, 0),
                  get(SET_OUTPUT_LEVELS, 1),  // any of bits 0-3
                  set(0x502E01, 1, CHANGED, {{0, 0x84800E}}),
                  set(0x512E01, 1, BAD_VALUE),  // no bit of the data
                  set(0x802E01, 1, BAD_VALUE),
                  set(0x402E01, 1, BAD_VALUE),
                  set(0x012E01, 1, BAD_VALUE),
                  set(SET_OUTPUT_LEVELS, 2, BAD_VALUE),
                  set(0x2E02, 1, BAD_PARAMETER),
                  set(OUTPUT_LEVEL_BITS, 0x840103, CHANGED, {{0, 0x840103}}),  // the whole word
                  set(OUTPUT_LEVEL_BITS, 0x0003, CHANGED, {{0, 0x840003}}),
                  set(OUTPUT_LEVEL_BITS, 0x850003, BAD_VALUE),
                  get(OUTPUT_LEVEL_BITS, 0x840003),
                  set(OUTPUT_LEVEL_BITS | 1, 0, BAD_PARAMETER),
                  set(SET_OUTPUT_LEVELS, 0, CHANGED, {{0, 0x840000}}),
              });
  // Option n is bit n - 1, so the starting 5 means that options 1 and 3 are on. Only 1 to 4 exist,
  // and index 0 does not stand for the whole word here.
  OptionBits options(nullptr);
  EXPECT_EQ(options.words()[0], 0x850005u);
  run(options, {
                   get(OPTION_BITS | 1, 1),
                   get(OPTION_BITS | 2, 0),
                   set(OPTION_BITS | 2, 7, CHANGED, {{0, 0x850007}}),  // any value but 0 sets
                   get(OPTION_BITS | 2, 1),
                   set(OPTION_BITS | 1, 0, CHANGED, {{0, 0x850006}}),
                   set(OPTION_BITS | 4, 1, CHANGED, {{0, 0x85000E}}),
                   set(OPTION_BITS | 5, 1, BAD_PARAMETER),
                   set(OPTION_BITS, 1, BAD_PARAMETER),
               });
  // The value may be given as 0 or 1 or with the header in front; both forms lead to the same
  // word, so the second set finds nothing to change. Reading returns the word with its header.
  HighRateFlag flag(nullptr);
  run(flag, {
                set(HIGH_RATE_FLAG, 2, BAD_VALUE),
                set(HIGH_RATE_FLAG, 1, CHANGED, {{0, 0x880001}}),
                set(HIGH_RATE_FLAG, 0x880001, SAME),
                get(HIGH_RATE_FLAG, 0x880001),
                set(HIGH_RATE_FLAG | 1, 1, BAD_PARAMETER),
            });
  // The 16 data bits are taken as they come; a larger value would run into the header and is
  // refused.
  MiraOptionWord mira(nullptr);
  EXPECT_EQ(mira.words()[0], 0x960001u);
  run(mira, {
                set(MIRA_OPTION_WORD, 0x10000, BAD_VALUE),
                set(MIRA_OPTION_WORD, 9, CHANGED, {{0, 0x960009}}),
            });
  // The channel byte of the identifier is ignored, so a value set without a channel counts as
  // unchanged when set again for channel 1. The low identifier byte must still be 1.
  DiagnosticsWord diagnostics(nullptr);
  run(diagnostics, {
                       set(DIAGNOSTICS, 1, CHANGED, {{0, 0x890001}}),
                       set(0x016201, 1, SAME),  // any channel
                       set(0x416201, 0xFFFF, CHANGED, {{0, 0x89FFFF}}),
                       get(0x016201, 0xFFFF),
                       set(DIAGNOSTICS, 0x10000, BAD_VALUE),
                       set(0x6202, 1, BAD_PARAMETER),
                   });
  // The value occupies bits 3 to 7: 31 shifted by 3 is 0xF8 and 5 is 0x28. 32 would need a sixth
  // bit. Unlike the diagnostics word, an identifier with a channel is not taken as this item's.
  NovaOptionWord nova(nullptr);
  EXPECT_EQ(nova.words()[0], 0x8A00F8u);
  run(nova, {
                get(NOVA_OPTION, 31),
                set(NOVA_OPTION, 32, BAD_VALUE),
                set(NOVA_OPTION, 5, CHANGED, {{0, 0x8A0028}}),
                get(NOVA_OPTION, 5),
                set(0x6302, 1, BAD_PARAMETER),
                set(0x016301, 1, UNKNOWN),
            });
}

}  // namespace
