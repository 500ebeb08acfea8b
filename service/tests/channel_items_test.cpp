// The per-channel DSP blocks: input sections, faders, pans and reverb
// sends, values against the DSP words they give.
#include <gtest/gtest.h>

#include <vector>

#include "channel_level.h"
#include "input_section.h"
#include "item_steps.h"
#include "message_generator.h"
#include "pan.h"
#include "quen/control_id.h"
#include "quen/result_codes.h"
#include "reverb.h"
#include "scripted_card.h"

namespace {

using namespace quen;
using namespace quenalto;
using namespace quenalto::test;

constexpr uint32_t CHANGED = PMS_CHANGED, SAME = PMS_UNCHANGED;
constexpr uint32_t BAD_PARAMETER = PMS_BAD_PARAMETER_ERROR, BAD_VALUE = PMS_BAD_VALUE_ERROR;
constexpr uint32_t UNKNOWN = PMS_UNKNOWN_CONTROL_ERROR;

// Word 1 holds the input counted from 0, so input 3 gives 2. Level and gain share word 2, each
// with a flag of its own that marks it as changed.
TEST(InputSection, GainLevelTrimAndKeptValues) {
  InputSection item(nullptr, 3);
  EXPECT_EQ(item.identifier_class(), 0x030100u);
  EXPECT_EQ(std::vector<uint32_t>(item.words(), item.words() + 4), (std::vector<uint32_t>{0xCC0004, 2, 178, 0x240000}));
  // Trim runs in half decibels around 24, where the gain is 0x200000: value 28 is +2 dB and, with
  // bit 18 added, 0x2C491D. Control 0x06 replaces the whole of word 2 by 128 + 24 = 152, yet level
  // and gain still read 2 and 46, because the item keeps them apart from the word.
  run(item, {
                get(0x030104, 24),
                set(0x030101, 3, BAD_VALUE),
                set(0x030101, 2, CHANGED, {{2, 0x202B2}}),       // level bits 8-9, changed flag 17
                set(0x030102, 47, BAD_VALUE),
                set(0x030102, 46, CHANGED, {{2, 0x302E0}}),      // gain byte 178 + 46, changed flag 16
                set(0x030102, 46, SAME),
                set(0x030104, 49, BAD_VALUE),
                set(0x030104, 0, CHANGED, {{3, 0xC09BC}}),       // -12 dB, with bit 18
                set(0x030104, 28, CHANGED, {{3, 0x2C491D}}),     // +2 dB
                set(0x030104, 48, CHANGED, {{3, 0x7F64F0}}),     // +12 dB
                get(0x030104, 48),
                set(0x030105, 2, BAD_VALUE),
                set(0x030105, 1, CHANGED, {{2, 0x302E0}}),       // kept only
                get(0x030105, 1),
                set(0x030103, 9, CHANGED),                       // the signal indicator: kept only
                get(0x030103, 9),
                set(0x030106, 37, BAD_VALUE),
                set(0x030106, 24, CHANGED, {{2, 152}}),          // the whole word: 128 + 24
                get(0x030101, 2),
                get(0x030102, 46),
                set(0x030107, 1, BAD_PARAMETER),                 // inputs 7 and 8 only
                get(0x030107, 0, BAD_PARAMETER),
                set(0x030100, 1, BAD_PARAMETER),
                set(0x030108, 1, BAD_PARAMETER),
                set(0x040101, 1, UNKNOWN),
            });
  InputSection guitar(nullptr, 8);
  EXPECT_EQ(guitar.words()[1], 7u);
  run(guitar, {set(0x080107, 1, CHANGED), get(0x080107, 1)});
}

// The queued message must carry the flag that the item then drops; otherwise the next change would
// mark the gain as changed again. Hence the item reads 0xBC while the card receives 0x100BC.
// flush() hands over to the generator, and only flush_to_mob() brings the message to the card.
TEST(InputSection, ChangeFlagsAreClearedOncePosted) {
  ScriptedCard card;
  MessageGenerator generator(card, seconds_per_read_clock());
  ASSERT_EQ(generator.initialise(0, card.buffer_map()), 0u);
  InputSection item(&generator, 1);
  item.notify(NOTIFY_ENABLE);
  item.set(0x010102, 10);
  item.flush();
  EXPECT_EQ(item.words()[2], 0xBCu);  // 178 + 10, its flag gone once the generator took it
  generator.flush_to_mob();
  ASSERT_EQ(card.messages.size(), 1u);
  EXPECT_EQ(card.messages[0], (std::vector<uint32_t>{0xCC0004, 0, 0x100BC, 0x240000}));
}

// The words work out as 0 dB at fader 55 (0x400000) and +6 dB at 67. Steps are 0.5 dB down to 19,
// 2 dB down to 7 and 4 dB below that, with 0 as silence. The pairs 6/7, 18/19 and 54/55 therefore
// check the law around its bends and at 0 dB.
TEST(ChannelLevel, FaderLawMuteAndMeterPoint) {
  struct Law {
    uint32_t fader, word;
  } laws[] = {
      {0, 0},         {1, 0x836},     {6, 0x521D},    {7, 0x8224},   {18, 0x66666},
      {19, 0x80E9F},  {54, 0x3C6B7E}, {55, 0x400000}, {66, 0x788DB4}, {67, 0x7FB260},
  };
  for (const auto& l : laws) EXPECT_EQ(ChannelLevel::level_word(l.fader), l.word) << l.fader;

  // Channel 0x41 appears in word 1 as 0x40 in the high byte, and bit 0 there is the meter point.
  // Muting sends level 0 but keeps the fader, so a fader moved to 67 while muted takes effect when
  // the mute ends.
  ChannelLevel item(nullptr, 0x410400);
  EXPECT_EQ(std::vector<uint32_t>(item.words(), item.words() + 3), (std::vector<uint32_t>{0xCD0003, 0x4000, 0}));
  run(item, {
                set(0x410401, 68, BAD_VALUE),
                set(0x410401, 55, CHANGED, {{2, 0x400000}}),
                set(0x410601, 1, CHANGED, {{2, 0}}),
                set(0x410401, 67, CHANGED, {{2, 0}}),  // kept while muted
                get(0x410401, 67),
                set(0x410601, 0, CHANGED, {{2, 0x7FB260}}),
                set(0x410601, 2, CHANGED, {{2, 0}}),  // any value but 0 mutes
                set(0x410401, 55, CHANGED, {{2, 0}}),
                get(0x410601, 2),
                set(0x412301, 2, BAD_PARAMETER),
                set(0x412301, 1, CHANGED, {{1, 0x4001}}),
                get(0x412301, 1),
                set(0x410402, 1, BAD_PARAMETER),
                set(0x420401, 1, UNKNOWN),
                set(0x410501, 1, UNKNOWN),
            });
  // The second bus is created with the class 0x820500 and answers the fader identifiers.
  ChannelLevel bus(nullptr, SECOND_BUS_LEVEL_CLASS);
  // Its own class number 0x0501 is refused as a control, and so are the controls of bus 0x81.
  run(bus, {
               set(0x820401, 55, CHANGED, {{1, 0x8100}, {2, 0x400000}}),
               set(0x822301, 1, CHANGED, {{1, 0x8101}}),
               set(0x820501, 1, UNKNOWN),
               set(0x810401, 1, UNKNOWN),
           });
}

// Both gains are fractions of 0x800000, rounded and held at 0x7FFFFF. Pan 64 gives 64/127 on the
// right, 0x408102, and 63/127 on the left, 0x3F7EFE.
TEST(PanAndSend, LinearGains) {
  Pan pan(nullptr, 2);
  EXPECT_EQ(pan.identifier_class(), 0x020501u);
  EXPECT_EQ(std::vector<uint32_t>(pan.words(), pan.words() + 4), (std::vector<uint32_t>{0xCF0004, 1, 0x7FFFFF, 0}));
  run(pan, {
               set(0x020501, 128, BAD_VALUE),
               set(0x020501, 127, CHANGED, {{2, 0}, {3, 0x7FFFFF}}),
               set(0x020501, 64, CHANGED, {{2, 0x3F7EFE}, {3, 0x408102}}),
               set(0x020501, 1, CHANGED, {{2, 0x7EFDFC}, {3, 0x010204}}),
               set(0x020501, 126, CHANGED, {{2, 0x010204}, {3, 0x7EFDFC}}),
               get(0x020501, 126),
               set(0x020502, 1, BAD_PARAMETER),
               set(0x030501, 1, UNKNOWN),
           });
  // The send is value / 100 of the same scale: 50 gives 0x400000, 33 rounds to 0x2A3D71, and 100
  // is held at 0x7FFFFF.
  ReverbSend send(nullptr, 0x41);
  EXPECT_EQ(std::vector<uint32_t>(send.words(), send.words() + 3), (std::vector<uint32_t>{0xCE0003, 0x40, 0x400000}));
  run(send, {
                get(0x414101, 50),
                set(0x414101, 101, BAD_VALUE),
                set(0x414101, 0, CHANGED, {{2, 0}}),
                set(0x414101, 33, CHANGED, {{2, 0x2A3D71}}),
                set(0x414101, 100, CHANGED, {{2, 0x7FFFFF}}),
                set(0x414102, 1, BAD_PARAMETER),
                set(0x424101, 1, UNKNOWN),
            });
}

}  // namespace
