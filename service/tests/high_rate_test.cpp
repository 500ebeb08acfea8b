// The Vireo cards' high-rate mode: effects bypassed and meters pre fader
// while the clock runs at 88.2 kHz and above, the user's settings given back
// below, and kept across a restart of the service.
#include <gtest/gtest.h>

#include "card_start.h"
#include "control_store.h"
#include "quen/card_types.h"
#include "quen/control_id.h"
#include "quen/result_codes.h"
#include "test_machine.h"
#include "vireo_family.h"

namespace {

using namespace quen;
using namespace quenalto;
using namespace quenalto::test;

// The bytes of an id are channel, block and parameter: 0x010205 is channel 1, block 2, parameter
// 5. The reverb's id has no channel.
constexpr ControlId kCompressor1Bypass = 0x010205;
constexpr ControlId kCompressor2Bypass = 0x020205;
constexpr ControlId kEqualiser3Bypass = 0x030305;
constexpr ControlId kReverbBypass = 0x0705;
constexpr ControlId kMeterPoint2 = 0x022301;

class HighRate : public TestMachine {
 protected:
  // The base class prepares the machine before a card can start on it. Draining here means that a
  // later drain brings only what the test itself caused.
  void SetUp() override {
    TestMachine::SetUp();
    card = start_card(CARD_VIREO_KAPPA, 0, &store);
    card->drain();
  }
  // The unchecked cast holds because the fixture starts a Kappa, which belongs to the Vireo class.
  VireoPersistenceObject& vireo() { return static_cast<VireoPersistenceObject&>(*card->family); }
  uint32_t set(ControlId id, uint32_t value) { return card->family->set_control(id, value); }
  uint32_t stored(ControlId id) {
    // The marker survives a failed read, so 0xDEAD means that the store has no entry for the id.
    uint32_t value = 0xDEAD;
    store.read(0, id, value);
    return value;
  }
  // The user's settings: the first compressor and the third equaliser on,
  // the reverb on, input 2 metered post fader.
  void set_user_values() {
    for (ControlId id : {kCompressor1Bypass, kEqualiser3Bypass, kReverbBypass}) ASSERT_EQ(set(id, 0), PMS_CHANGED);
    ASSERT_EQ(set(kMeterPoint2, 1), PMS_CHANGED);
    card->drain();
  }
  // Takes the card as an argument so that it also serves for the second card after a restart. The
  // first equaliser and second compressor, which the user left alone, catch a mode that simply
  // switches every effect on when it ends.
  void expect_user_values(const StartedCard& c) {
    EXPECT_EQ(c.dsp.one_word(MSG_HIGH_RATE), 0u);
    EXPECT_EQ(c.dsp.compressor(1)->bypass, 0u);
    EXPECT_EQ(c.dsp.compressor(2)->bypass, 1u);  // the default
    EXPECT_EQ(c.dsp.equaliser(3)->bypass, 0u);
    EXPECT_EQ(c.dsp.equaliser(1)->bypass, 1u);
    EXPECT_FALSE(c.dsp.reverb()->bypass());
    EXPECT_TRUE(c.dsp.level(2)->post_fader);
  }
  void expect_forced_values(const StartedCard& c) {
    EXPECT_EQ(c.dsp.one_word(MSG_HIGH_RATE), 1u);
    for (uint32_t ch = 1; ch <= 4; ++ch) {
      EXPECT_EQ(c.dsp.compressor(ch)->bypass, 1u) << ch;
      EXPECT_EQ(c.dsp.equaliser(ch)->bypass, 1u) << ch;
      EXPECT_FALSE(c.dsp.level(ch)->post_fader) << ch;
    }
    EXPECT_TRUE(c.dsp.reverb()->bypass());
  }

  // Declared before the card, so it is destroyed after it and the card's pointer to it stays valid
  // to the end.
  ControlStore store;
  std::unique_ptr<StartedCard> card;
};

TEST_F(HighRate, NinetySixKilohertzForcesTheEffectsOffAndFortyEightGivesThemBack) {
  set_user_values();
  expect_user_values(*card);

  EXPECT_EQ(set(SET_CARD_SYNC_MODE, CLOCK_96K), PMS_CHANGED_REFRESH);
  card->drain();
  EXPECT_TRUE(vireo().high_rate());
  expect_forced_values(*card);
  EXPECT_EQ(card->dsp.main_block()->rate_dhz(), 960000u);
  // Walks the family's own list of forced controls, so a control added to that list is covered as
  // well.
  for (uint32_t i = 0; i < VireoPersistenceObject::kForcedCount; ++i)
    EXPECT_EQ(set(VireoPersistenceObject::forced_control(i), 0), PMS_BAD_PARAMETER_ERROR) << i;
  EXPECT_EQ(set(0x020201, 30), PMS_CHANGED);  // the rest of the compressor is the user's
  // The store keeps the user's settings; the forced ones are the card's state.
  EXPECT_EQ(stored(kCompressor1Bypass), 0u);
  EXPECT_EQ(stored(kMeterPoint2), 1u);
  // The user never set this one, so an entry here would mean that a forced value had leaked into
  // the store.
  EXPECT_EQ(stored(kCompressor2Bypass), 0xDEADu);
  EXPECT_EQ(stored(HIGH_RATE_FLAG), 0xDEADu);

  EXPECT_EQ(set(SET_CARD_SYNC_MODE, CLOCK_48K), PMS_CHANGED_REFRESH);
  card->drain();
  EXPECT_FALSE(vireo().high_rate());
  expect_user_values(*card);
  // Accepted again, which shows that the refusal ended together with the mode.
  EXPECT_EQ(set(kCompressor2Bypass, 0), PMS_CHANGED);
}

TEST_F(HighRate, RestartAtHighRateLosesNothing) {
  set_user_values();
  ASSERT_EQ(set(SET_CARD_SYNC_MODE, CLOCK_88K2), PMS_CHANGED_REFRESH);
  // Destroys the first card before another starts under the same number. Only the store carries
  // the settings across.
  card.reset();

  // The service starts again: the stored clock needs the mode.
  auto again = start_card(CARD_VIREO_KAPPA, 0, &store);
  again->drain();
  auto& restarted = static_cast<VireoPersistenceObject&>(*again->family);
  EXPECT_TRUE(restarted.high_rate());
  // The store says the effects are on, yet they must come up bypassed, because the stored clock of
  // 88.2 kHz takes effect in the same start.
  expect_forced_values(*again);
  EXPECT_EQ(again->dsp.main_block()->rate_dhz(), 882000u);
  EXPECT_EQ(again->family->set_control(kReverbBypass, 0), PMS_BAD_PARAMETER_ERROR);

  ASSERT_EQ(again->family->set_control(SET_CARD_SYNC_MODE, CLOCK_48K), PMS_CHANGED_REFRESH);
  again->drain();
  EXPECT_FALSE(restarted.high_rate());
  // The values return from the store, not from the memory of the card that was destroyed.
  expect_user_values(*again);
}

// The steps build on each other and cannot be reordered. 50.5 kHz neither enters nor leaves the
// mode: it stays off after a low rate and on after 64 kHz. Selecting S/PDIF turns the mode off,
// even after 96 kHz was measured on another clock, until a new measurement arrives.
TEST_F(HighRate, RatesOfTheirOwnAndTheMeasuredSpdifRate) {
  struct Step {
    ControlId id;
    uint32_t value;
    uint32_t result;
    bool high_rate;
  } steps[] = {
      {SET_CARD_SAMPLE_RATE, 505000, PMS_CHANGED_REFRESH, false},  // exactly the limit: no change
      {SET_CARD_SAMPLE_RATE, 640000, PMS_CHANGED_REFRESH, true},
      {SET_CARD_SAMPLE_RATE, 505000, PMS_CHANGED_REFRESH, true},
      {SET_CARD_SAMPLE_RATE, 0, PMS_BAD_VALUE_ERROR, true},  // refused: the clock stays high
      {SET_CARD_SYNC_MODE, 10, PMS_BAD_VALUE_ERROR, true},
      {SET_CARD_SAMPLE_RATE, 441000, PMS_CHANGED_REFRESH, false},
      {GET_MEASURED_RATE, 960000, PMS_UNKNOWN_CONTROL_ERROR, false},  // not on the S/PDIF clock
      {SET_CARD_SYNC_MODE, CLOCK_SPDIF, PMS_CHANGED_REFRESH, false},
      {GET_MEASURED_RATE, 960000, PMS_UNKNOWN_CONTROL_ERROR, true},
      {GET_MEASURED_RATE, 505000, PMS_UNKNOWN_CONTROL_ERROR, true},
      {GET_MEASURED_RATE, 480000, PMS_UNKNOWN_CONTROL_ERROR, false},
      {SET_CARD_SYNC_MODE, CLOCK_96K, PMS_CHANGED_REFRESH, true},
      {SET_CARD_SYNC_MODE, CLOCK_SPDIF, PMS_CHANGED_REFRESH, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << s.id << " = " << std::dec << s.value);
    EXPECT_EQ(set(s.id, s.value), s.result);
    // The family's flag is read straight after the set, but the DSP's word only after the drain
    // that delivers the message.
    EXPECT_EQ(vireo().high_rate(), s.high_rate);
    card->drain();
    EXPECT_EQ(card->dsp.one_word(MSG_HIGH_RATE), s.high_rate ? 1u : 0u);
  }
}

TEST_F(HighRate, RestartOnTheSpdifClockWaitsForTheMeasuredRate) {
  ASSERT_EQ(set(SET_CARD_SYNC_MODE, CLOCK_SPDIF), PMS_CHANGED_REFRESH);
  card.reset();
  auto again = start_card(CARD_VIREO_KAPPA, 0, &store);
  auto& restarted = static_cast<VireoPersistenceObject&>(*again->family);
  // The clock source is stored but its measured rate is not, so the card starts in normal mode.
  EXPECT_FALSE(restarted.high_rate());
  again->family->set_control(GET_MEASURED_RATE, 882000);
  EXPECT_TRUE(restarted.high_rate());
}

}  // namespace
