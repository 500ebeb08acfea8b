// The effect blocks of the Vireo cards: compressor, equaliser and reverb,
// their coefficients against the values and the measured rate, and the
// reverb's two messages.
#include <gtest/gtest.h>

#include <vector>

#include "compressor.h"
#include "equaliser.h"
#include "item_steps.h"
#include "message_generator.h"
#include "quen/control_id.h"
#include "quen/result_codes.h"
#include "reverb.h"
#include "scripted_card.h"

namespace {

using namespace quen;
using namespace quenalto;
using namespace quenalto::test;
using Words = std::vector<uint32_t>;

constexpr uint32_t CHANGED = PMS_CHANGED;
// BAD_PARAMETER answers an id inside the item's own block whose parameter number it does not
// accept, such as 0x020206. UNKNOWN answers an id outside the block, such as 0x030201 sent to the
// compressor of channel 2.
constexpr uint32_t BAD_PARAMETER = PMS_BAD_PARAMETER_ERROR, BAD_VALUE = PMS_BAD_VALUE_ERROR;
constexpr uint32_t UNKNOWN = PMS_UNKNOWN_CONTROL_ERROR;

// Copies the words, so a failed comparison prints both whole lists and a later set cannot alter
// the result.
Words words_of(const ControlItem& item) { return Words(item.words(), item.words() + item.word_count()); }

// Picks the indexes on both sides of each change of step width, where an off-by-one in a piecewise
// table would show.
TEST(EffectTables, TimesFrequenciesAndDecays) {
  struct Entry {
    uint32_t index;
    double value;
  };
  // The points fit steps of 1 ms up to index 19, 2 ms up to 34 and 5 ms up to 44: index 34 is 22 +
  // 14 × 2 = 50 ms.
  for (auto [i, ms] : {Entry{0, 1}, {19, 20}, {20, 22}, {34, 50}, {35, 55}, {44, 100}})
    EXPECT_EQ(Compressor::attack_ms(i), ms) << i;
  for (auto [i, ms] : {Entry{0, 20}, {15, 50}, {16, 55}, {19, 70}, {20, 80}, {22, 100}, {23, 120}, {27, 200},
                       {28, 250}, {33, 500}, {34, 600}, {38, 1000}, {39, 1200}, {43, 2000}})
    EXPECT_EQ(Compressor::release_ms(i), ms) << i;
  // The 200 Hz steps begin with 1200 Hz at index 16, so index 20 is 1200 + 4 × 200 = 2000 Hz. The
  // last step is only 1000 Hz, from 14000 to 15000, and needs its own entry.
  for (auto [i, hz] : {Entry{0, 50}, {1, 75}, {2, 100}, {3, 150}, {4, 200}, {10, 500}, {11, 600}, {15, 1000},
                       {16, 1200}, {33, 4600}, {34, 5000}, {39, 10000}, {40, 12000}, {41, 14000}, {42, 15000}})
    EXPECT_EQ(Equaliser::middle_frequency(i), hz) << i;
  // Fractions such as 0.22 have no exact binary form, so this comparison allows a few units of
  // rounding where the whole-number tables above compare exactly.
  for (auto [i, s] : {Entry{0, 0.10}, {10, 0.20}, {11, 0.22}, {25, 0.50}, {26, 0.55}, {35, 1.0}, {36, 1.2},
                      {40, 2.0}, {41, 3}, {48, 10}, {49, 12}, {53, 20}})
    EXPECT_DOUBLE_EQ(Reverb::decay_seconds(i), s) << i;
}

TEST(Compressor, CoefficientsFollowValuesAndMeasuredRate) {
  // Without a generator the item can still compute its words. The header 0xC70006 holds the
  // message code 0xC7 and the count of 6 words, the header included.
  Compressor item(nullptr, 2);
  // Threshold 22 (-25 dB), ratio 36 (10:1), attack 7 ms, release 20 ms, at 1000 Hz.
  EXPECT_EQ(words_of(item), (Words{0xC70006, 0x100, 0x213823, 0x8CCCCD, 0x228531, 0xD554F}));
  // Rates are in tenths of a hertz, so this is 48000 Hz.
  EXPECT_EQ(item.set(GET_MEASURED_RATE, 480000), UNKNOWN);  // taken, and passed on
  // Only the attack and release words depend on the rate. The attack fits 1 - exp(-2.2 / (time ×
  // rate)) scaled by 2^23: 7 ms at 48000 Hz is 336 samples, which gives 0.006526 and the word
  // 0xD5DA.
  EXPECT_EQ(words_of(item), (Words{0xC70006, 0x100, 0x213823, 0x8CCCCD, 0xD5DA, 0x4B02}));
  EXPECT_TRUE(item.dirty());
  EXPECT_EQ(item.set(GET_MEASURED_RATE, 0), UNKNOWN);  // no rate: the coefficients stay
  EXPECT_EQ(words_of(item), (Words{0xC70006, 0x100, 0x213823, 0x8CCCCD, 0xD5DA, 0x4B02}));
  // Each parameter is tried at its last index and one past it. The pairs in braces give a word's
  // position and its expected value, for example word 3 for the ratio, which fits 1/ratio - 1:
  // 10:1 was 0x8CCCCD, or -0.9, and 1:1 is 0.
  run(item, {
                get(0x020202, 36),
                set(0x020201, 72, CHANGED, {{2, 0}}),  // 0 dB
                set(0x020204, 16, CHANGED, {{5, 0x1B4C}}),
                set(0x020201, 0, CHANGED, {{2, 0x2FD5F5}}),  // -36 dB
                set(0x020202, 0, CHANGED, {{3, 0}}),         // 1:1
                set(0x020203, 44, CHANGED, {{4, 0xF04}}),    // 100 ms
                set(0x020204, 43, CHANGED, {{5, 0xC0}}),     // 2000 ms
                set(0x020201, 73, BAD_VALUE),
                set(0x020202, 37, BAD_VALUE),
                set(0x020203, 45, BAD_VALUE),
                set(0x020204, 44, BAD_VALUE),
                set(0x020205, 256, BAD_VALUE),
                set(0x020205, 255, CHANGED, {{1, 0x1FF}}),
                get(0x020205, 255),
                set(0x020206, 1, BAD_PARAMETER),
                set(0x020200, 1, BAD_PARAMETER),
                set(0x030201, 1, UNKNOWN),
                get(GET_MEASURED_RATE, 0, UNKNOWN),
            });
}

TEST(Equaliser, BandsDesignedAtTheMeasuredRate) {
  // Seventeen words: the header, one control word, then five coefficients for each of treble,
  // middle and bass in the order a1, a2, b0, b1, b2. The coefficients are stored halved, so values
  // up to nearly 2 fit the signed 24-bit range.
  Equaliser item(nullptr, 1);
  // Every gain at -12 dB, middle at 50 Hz, designed at 44100 Hz until a rate is measured.
  EXPECT_EQ(words_of(item), (Words{0xC80011, 0x0, 0xC8F974, 0x138BEC, 0x1AF8D1, 0xFCDB4C, 0x4B144, 0x816271,
                                   0x3E9E61, 0x3F7B9A, 0x816271, 0x3F22C7, 0x84017B, 0x3C1DA7, 0x3F022D, 0x83F5D3,
                                   0x3D0FD2}));
  // Gains run from -12 dB at 0 to +12 dB at 48 in half-decibel steps, so 24 is 0 dB.
  for (uint32_t p : {EQ_TREBLE, EQ_BASS, EQ_MIDDLE}) EXPECT_EQ(item.set(control_id(1, BLOCK_EQUALISER, p), 24), CHANGED);
  EXPECT_EQ(item.set(0x010304, 20), CHANGED);  // 1200 Hz
  // Flat: b0 / 2a0 = 0.5 and b1 = a1 in every band.
  EXPECT_EQ(words_of(item), (Words{0xC80011, 0x0, 0xDF712C, 0xDEEC2, 0x400000, 0xDF712C, 0xDEEC2, 0x9AF628,
                                   0x2948B4, 0x400000, 0x9AF628, 0x2948B4, 0x82D628, 0x3D3997, 0x400000, 0x82D628,
                                   0x3D3997}));
  // The new rate redesigns all three bands. The steps that follow change the gains and the middle
  // frequency on top of it, and one comparison at the end checks the combined result.
  EXPECT_EQ(item.set(GET_MEASURED_RATE, 480000), UNKNOWN);
  run(item, {
                set(0x010301, 48, CHANGED),
                set(0x010302, 0, CHANGED),
                set(0x010303, 30, CHANGED),
                set(0x010304, 42, CHANGED),  // 15000 Hz
                get(0x010304, 42),
                set(0x010301, 49, BAD_VALUE),
                set(0x010304, 43, BAD_VALUE),
                set(0x010305, 256, BAD_VALUE),
                set(0x010306, 0, BAD_PARAMETER),
                set(0x020301, 0, UNKNOWN),
            });
  // +12 dB treble at 48 kHz: b0 and b1 of the shelf reach the limits of the fixed-point range.
  EXPECT_EQ(words_of(item), (Words{0xC80011, 0x0, 0xF0CA2E, 0xB9EEE, 0x7FFFFF, 0x800000, 0x353FB0, 0x1EADE3,
                                   0x102B32, 0x49DDB8, 0x1EADE3, 0x64D7A, 0x83AE38, 0x3C6C21, 0x3F16A5, 0x83A45B,
                                   0x3D4B9F}));
  EXPECT_EQ(item.set(GET_MEASURED_RATE, 0), UNKNOWN);
  // Rate 0 must not reach the filter design, where it would be a divisor. The first treble
  // coefficient stands for the rest.
  EXPECT_EQ(item.words()[2], 0xF0CA2Eu);
}

// Expected words for the smallest room at the starting rate of 1000 Hz. The low part of the
// header, 0x35, is the 53 words that the test compares.
constexpr uint32_t kSmallRoomTaps[] = {
    0xCA0035, 0x6C,     0x4CCCCD, 0x17,     0x4CCCCD, 0x24,     0xCA3D71, 0x78,     0xCA3D71, 0x81,     0x31EB85,
    0x32,     0x31EB85, 0x39,     0x31EB85, 0x8C,     0x31EB85, 0x99,     0xCE147B, 0x41,     0xCE147B, 0x4E,
    0xCE147B, 0xA0,     0xCE147B, 0xAE,     0x31EB85, 0x5A,     0x31EB85, 0xB7,     0x10,     0x63,     0x32,
    0x85,     0x45,     0x45,     0x9A,     0x9B,     0x9,      0xA,      0xA,      0xE,      0xE,      0xE,
    0x10,     0x16,     0x32,     0x46,     0x63,     0x69,     0x85,     0x9B,     0x0};
// Expected words for the largest room at 48 kHz. The large constants that alternate with the other
// entries are the same as in the small table, so neither room nor rate changes them.
constexpr uint32_t kLargeRoomTaps[] = {
    0xCA0035, 0x48FF,   0x4CCCCD, 0x1004,   0x4CCCCD, 0x1890,   0xCA3D71, 0x5138,   0xCA3D71, 0x56C5,   0x31EB85,
    0x2203,   0x31EB85, 0x26B7,   0x31EB85, 0x5E81,   0x31EB85, 0x6737,   0xCE147B, 0x2C22,   0xCE147B, 0x34B3,
    0xCE147B, 0x6BBC,   0xCE147B, 0x757A,   0x31EB85, 0x3D03,   0x31EB85, 0x7B8C,   0xB16,    0x428A,   0x220C,
    0x5987,   0x2E7E,   0x2ED4,   0x67F4,   0x6862,   0x5E2,    0x750,    0x757,    0x96C,    0x974,    0x9FE,
    0xB1C,    0xF19,    0x2221,   0x2F26,   0x4290,   0x46C6,   0x599C,   0x687A,   0x0};

TEST(Reverb, ParametersAndTapTable) {
  Reverb item(nullptr);
  // T60 2 s, level 100, damping 50, smallest room, at 1000 Hz.
  EXPECT_EQ(words_of(item), (Words{0xCB000B, 0x6E0C78, 0x733333, 0x666666, 0x22CCEB, 0x5785D9, 0x246DF0, 0x5B9210,
                                   0x0, 0xCDE3, 0x0}));
  // The tap table is a second message with its own header, read apart from the parameter words.
  // The length 53 is written out here and has to match the header's count.
  EXPECT_EQ(Words(item.tap_words(), item.tap_words() + 53), Words(std::begin(kSmallRoomTaps), std::end(kSmallRoomTaps)));
  EXPECT_EQ(item.set(GET_MEASURED_RATE, 480000), UNKNOWN);
  // Reverb ids have no channel byte, so 0x0701 is block 7, parameter 1.
  run(item, {
                get(0x0701, 40),
                set(0x0706, 2, CHANGED),  // the largest room
                get(0x0706, 2),
            });
  // Word 8 is trunc(rate × 0.0002): 0.2 gave 0 at 1000 Hz, and 9.6 gives 9 at 48000 Hz.
  EXPECT_EQ(words_of(item), (Words{0xCB000B, 0x4A7B7F, 0x733333, 0x666666, 0x178DAC, 0x5785D9, 0x246DF0, 0x5B9210,
                                   0x9, 0x44A, 0x0}));
  EXPECT_EQ(Words(item.tap_words(), item.tap_words() + 53), Words(std::begin(kLargeRoomTaps), std::end(kLargeRoomTaps)));
  run(item, {
                set(0x0701, 0, CHANGED),
                set(0x0702, 0, CHANGED),
                set(0x0703, 0, CHANGED),
                set(0x0705, 1, CHANGED),
            });
  // Words 6 and 7 add up to 0x800000 at every damping tested. At damping 0 that is 0xB851F +
  // 0x747AE1.
  EXPECT_EQ(words_of(item), (Words{0xCB000B, 0xA6, 0x0, 0x0, 0x11, 0x733333, 0xB851F, 0x747AE1, 0x9, 0x44A, 0x1}));
  run(item, {
                set(0x0701, 53, CHANGED),
                set(0x0702, 100, CHANGED),
                set(0x0703, 100, CHANGED),
                set(0x0705, 0, CHANGED),
            });
  // At damping 100 words 1 and 4 are equal, while at 0 and 50 word 4 is the smaller.
  EXPECT_EQ(words_of(item), (Words{0xCB000B, 0x7940E6, 0x733333, 0x666666, 0x7940E6, 0x0, 0x733333, 0xCCCCD, 0x9,
                                   0x44A, 0x0}));
  // Rates past 50 kHz leave Fs as it is.
  EXPECT_EQ(item.set(GET_MEASURED_RATE, 960000), UNKNOWN);
  // At 96 kHz the formula would give trunc(19.2) = 19, so 9 proves that the earlier 48 kHz is
  // still in use.
  EXPECT_EQ(item.words()[8], 9u);
  // Parameter 4 is refused for reading as well as for writing. An id with a channel byte,
  // 0x010701, is not the reverb's at all.
  run(item, {
                set(0x0701, 54, BAD_VALUE),
                set(0x0702, 101, BAD_VALUE),
                set(0x0703, 101, BAD_VALUE),
                set(0x0705, 2, BAD_VALUE),
                set(0x0706, 3, BAD_VALUE),
                set(0x0704, 0, BAD_PARAMETER),
                get(0x0704, 0, BAD_PARAMETER),
                set(0x0707, 0, BAD_PARAMETER),
                set(0x010701, 0, UNKNOWN),
            });
}

TEST(Reverb, TapTableIsPostedWhenItChanges) {
  ScriptedCard card;
  MessageGenerator generator(card, seconds_per_read_clock());
  ASSERT_EQ(generator.initialise(0, card.buffer_map()), 0u);
  Reverb item(&generator);
  // Empties the generator's queue, then returns the message codes in order of arrival. Clearing
  // the card's list makes each call report only what was posted since the one before.
  auto posted = [&] {
    while (generator.queued() != 0) generator.flush_to_mob();  // 11 + 53 words take two mailboxes
    std::vector<uint32_t> codes;
    for (const auto& m : card.messages) codes.push_back(message_code(m[0]));
    card.messages.clear();
    return codes;
  };
  item.notify(NOTIFY_ENABLE);
  item.notify(NOTIFY_MARK_DIRTY);
  item.notify(NOTIFY_FLUSH);
  EXPECT_EQ(posted(), (std::vector<uint32_t>{0xCB, 0xCA}));
  // The level appears only in the parameter message, so the tap table must stay unsent.
  item.set(0x0702, 80);
  item.flush();
  EXPECT_EQ(posted(), (std::vector<uint32_t>{0xCB}));
  item.set(0x0706, 1);
  item.flush();
  EXPECT_EQ(posted(), (std::vector<uint32_t>{0xCB, 0xCA}));
  // Tap delays are counted in samples, so a new rate changes the table even though the room stays
  // the same.
  item.set(GET_MEASURED_RATE, 441000);
  item.flush();
  EXPECT_EQ(posted(), (std::vector<uint32_t>{0xCB, 0xCA}));
  // An unchanged rate must not mark the item dirty, or every repeated measurement would send 64
  // words again.
  item.set(GET_MEASURED_RATE, 441000);
  item.flush();
  EXPECT_TRUE(posted().empty());
  // A refresh sends both again.
  item.notify(NOTIFY_MARK_DIRTY);
  item.notify(NOTIFY_FLUSH);
  EXPECT_EQ(posted(), (std::vector<uint32_t>{0xCB, 0xCA}));
}

}  // namespace
