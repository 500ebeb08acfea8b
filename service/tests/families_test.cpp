// Each card family's start against a simulated DSP: its chain in order, its
// defaults, its stored settings, and the check of the store's card type.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
using Names = std::vector<std::string>;
using sim::dsp::DspState;

// The # flag adds the 0x prefix and %x writes lower-case digits, so 0x4A becomes "0x4a". The block
// names are compared as text and must match in case too.
std::string hex(uint32_t v) {
  char text[16];
  snprintf(text, sizeof text, "%#x", v);
  return text;
}

// `name` and each channel from `first` to `last`: the inputs by number, the
// outputs (0x41 on) in hexadecimal.
void add_each(Names& n, const std::string& name, uint32_t first, uint32_t last) {
  for (uint32_t ch = first; ch <= last; ++ch) n.push_back(name + (ch < 0x41 ? std::to_string(ch) : hex(ch)));
}

// The head of a Vireo-family chain with `inputs` input strips and outputs
// 0x41 to `last_output`: main block, routing, the input sections, the input
// source word, pans and levels, and the two buses' levels.
Names channel_strips(uint32_t inputs, uint32_t last_output) {
  Names n = {"main block", "routing"};
  add_each(n, "input section ", 1, inputs);
  n.push_back("one-word 0x86");
  add_each(n, "pan ", 1, inputs);
  add_each(n, "level ", 1, inputs);
  add_each(n, "level ", 0x41, last_output);
  n.push_back("level 0x81");
  n.push_back("level 0x82");
  return n;
}

// The chain order of each family, as the DSP names the blocks.
Names chain_of(uint32_t type) {
  switch (type) {
    case CARD_QUEN_ALTO:
      return {"main block", "routing", "one-word 0x85", "monitor mix", "one-word 0x89", "one-word 0x8b"};
    case CARD_QUEN_MIRA:
    case CARD_MIRA_V2:
      return {"main block", "monitor mix", "one-word 0x96", "one-word 0x89", "one-word 0x8b"};
    case CARD_QUEN_ALTO_PLUS:
    case CARD_QUEN_SOLA:
      return {"main block", "routing", "one-word 0x85", "one-word 0x84", "monitor mix", "one-word 0x89",
              "one-word 0x8b"};
    case CARD_VIREO_NOVA: {
      Names n = channel_strips(10, 0x4A);
      for (const char* s : {"one-word 0x87", "one-word 0x84", "monitor mix", "one-word 0x8b", "one-word 0x88",
                            "one-word 0x89", "one-word 0x8a"})
        n.push_back(s);
      return n;
    }
    default: {  // the Vireo family
      Names n = channel_strips(4, 0x46);
      add_each(n, "reverb send ", 1, 4);
      add_each(n, "reverb send ", 0x41, 0x46);
      n.push_back("one-word 0x87");
      add_each(n, "compressor ", 1, 4);
      add_each(n, "equaliser ", 1, 4);
      for (const char* s : {"one-word 0x84", "monitor mix", "reverb", "reverb taps", "one-word 0x88", "one-word 0x89"})
        n.push_back(s);
      return n;
    }
  }
}

// The first entry belongs to routing word 1, because word 0 of the block is left out of the
// comparison.
constexpr uint32_t kAltoRouting[] = {0x0C0D, 0x0E0F, 0x1011, 0x1213, 0x1415, 3, 1, 0x0203, 0x0405, 0x0607, 0x0809, 0x1819, 0};

void expect_alto_routing(const DspState& dsp) {
  // A failed ASSERT leaves only this helper, not the test that called it. It is here to stop the
  // loop from reading through a null pointer.
  ASSERT_NE(dsp.routing(), nullptr);
  for (uint32_t n = 1; n <= 13; ++n) EXPECT_EQ(dsp.routing()->words[n], kAltoRouting[n - 1]) << "routing word " << n;
}

// What the DSP holds after a start on the family defaults of each type,
// worked out from the default lists.
void expect_defaults(uint32_t type, const DspState& dsp) {
  ASSERT_NE(dsp.main_block(), nullptr);
  EXPECT_EQ(dsp.one_word(0x89), 0u);
  // The Duo and Kappa chains have no 0x8B item, so there is no default to look for. On the other
  // cards 512 / 32 gives 16.
  if (type != CARD_VIREO_DUO && type != CARD_VIREO_KAPPA) EXPECT_EQ(dsp.one_word(0x8B), 512u / 32);
  ASSERT_NE(dsp.monitor_mix(), nullptr);
  EXPECT_EQ(dsp.monitor_mix()->words[25], 0xBBBBu);
  switch (type) {
    case CARD_QUEN_ALTO:
      EXPECT_EQ(dsp.main_block()->words[25], 0x14u);  // 44.1 kHz
      EXPECT_EQ(dsp.one_word(0x85), 0x5u);
      expect_alto_routing(dsp);
      break;
    case CARD_QUEN_MIRA:
    case CARD_MIRA_V2:
      EXPECT_EQ(dsp.main_block()->words[25], 0x13u);  // word clock
      EXPECT_EQ(dsp.main_block()->words[26], 0u);
      EXPECT_EQ(dsp.one_word(0x96), 1u);
      // A Mira has no routing item in its chain, so the DSP must never have received that block.
      EXPECT_EQ(dsp.routing(), nullptr);
      break;
    case CARD_QUEN_ALTO_PLUS:
    case CARD_QUEN_SOLA:
      EXPECT_EQ(dsp.main_block()->rate_dhz(), 441000u);
      EXPECT_EQ(dsp.one_word(0x84), 0u);
      EXPECT_EQ(dsp.one_word(0x85), 0x5u);  // S/PDIF input and input plugs set, optical output clear
      expect_alto_routing(dsp);
      break;
    case CARD_VIREO_DUO:
    case CARD_VIREO_KAPPA: {
      const bool kappa = type == CARD_VIREO_KAPPA;
      EXPECT_EQ(dsp.main_block()->rate_dhz(), 441000u);
      EXPECT_EQ(dsp.one_word(0x84), 0xFu);
      EXPECT_EQ(dsp.one_word(0x87), kappa ? 0x5u : 0u);
      EXPECT_EQ(dsp.one_word(0x88), 0u);
      for (uint32_t ch = 1; ch <= 4; ++ch) {
        SCOPED_TRACE(ch);
        const auto* in = dsp.input_section(ch);
        ASSERT_NE(in, nullptr);
        // A Duo and a Kappa share the chain but not the default list: gain, reference level, the
        // 0x87 word and the reverb bypass differ, and the kappa flag selects between them.
        EXPECT_EQ(in->gain_byte, kappa ? 152u : 206u);  // the other gain law's 24 wins on a Kappa
        EXPECT_EQ(in->reference_level, kappa ? 0u : 2u);
        EXPECT_FALSE(in->gain_changed);  // the flags went with the first post
        EXPECT_EQ(in->trim_word, ch >= 3 ? 0x2C491Du : 0x240000u);
        // The pan words fit value / 127 × 2^23. Odd channels hold 1 and even ones 126, so the two
        // of a pair mirror each other: 0x010204 + 0x7EFDFC = 0x800000.
        EXPECT_EQ(dsp.pan(ch)->right_word, ch % 2 == 1 ? 0x010204u : 0x7EFDFCu);
        EXPECT_EQ(dsp.compressor(ch)->bypass, 1u);
        EXPECT_EQ(dsp.equaliser(ch)->bypass, 1u);
        EXPECT_EQ(dsp.reverb_send(ch)->send_word, 0u);
      }
      // Takes the first and last channel of the two level ranges and both of the 0x81 and 0x82
      // levels. 0x400000 is half of full scale.
      for (uint32_t ch : {1u, 4u, 0x41u, 0x46u, 0x81u, 0x82u}) EXPECT_EQ(dsp.level(ch)->level_word, 0x400000u) << ch;
      EXPECT_EQ(dsp.reverb_send(0x46)->send_word, 0u);
      ASSERT_NE(dsp.routing(), nullptr);
      for (uint32_t n : {1u, 2u, 3u, 9u, 12u}) EXPECT_EQ(dsp.routing()->words[n], 0x1819u) << n;
      EXPECT_EQ(dsp.routing()->words[7], 1u);
      EXPECT_EQ(dsp.routing()->words[8], 0x0203u);
      ASSERT_NE(dsp.reverb(), nullptr);
      // The Duo starts with its reverb running, the Kappa with it bypassed.
      EXPECT_EQ(dsp.reverb()->bypass(), kappa);
      break;
    }
    case CARD_VIREO_NOVA:
      EXPECT_EQ(dsp.main_block()->rate_dhz(), 441000u);
      EXPECT_EQ(dsp.one_word(0x84), 0xFu);
      EXPECT_EQ(dsp.one_word(0x87), 0u);
      EXPECT_EQ(dsp.one_word(0x8A), 0xF8u);
      for (uint32_t ch = 1; ch <= 10; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(dsp.input_section(ch)->gain_byte, 206u);
        EXPECT_EQ(dsp.input_section(ch)->reference_level, 2u);
        EXPECT_EQ(dsp.input_section(ch)->trim_word, ch >= 9 ? 0x2C491Du : 0x240000u);
        EXPECT_EQ(dsp.pan(ch)->right_word, ch % 2 == 1 ? 0x010204u : 0x7EFDFCu);
        EXPECT_EQ(dsp.level(ch)->level_word, 0x400000u);
        // Adding 0x40 reaches the second range of levels, 0x41 to 0x4A.
        EXPECT_EQ(dsp.level(0x40 + ch)->level_word, 0x400000u);
      }
      EXPECT_EQ(dsp.level(0x82)->level_word, 0x400000u);
      ASSERT_NE(dsp.routing(), nullptr);
      for (uint32_t n = 1; n <= 5; ++n) EXPECT_EQ(dsp.routing()->words[n], 0x1819u) << n;
      // Consecutive pairs of numbers, one in each byte: n = 7 gives 0x0001, n = 8 gives 0x0203 and
      // n = 11 gives 0x0809.
      for (uint32_t n = 7; n <= 11; ++n) EXPECT_EQ(dsp.routing()->words[n], (2 * n - 14) << 8 | (2 * n - 13)) << n;
      EXPECT_EQ(dsp.routing()->words[13], 0x1819u);
      break;
  }
}

// One family's case: a stored setting and what the DSP holds with it, and a
// card type of another family.
struct Family {
  uint32_t type;
  ControlSetting stored;
  // Must check something that the defaults do not produce, or the restore test would pass without
  // a restore.
  std::function<void(const DspState&)> expect_stored;
  // A type whose store this card refuses. That can be a close relative, as with the Sola and the
  // Alto+, but only in the refusing direction: a Duo would load a Kappa's store.
  uint32_t other_type;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Family. Without it a failure would print the raw bytes of the struct.
void PrintTo(const Family& f, std::ostream* os) { *os << "type " << f.type; }

class ColdStart : public TestMachine, public testing::WithParamInterface<Family> {
 protected:
  ControlStore store;
};

TEST_P(ColdStart, EmptyStoreGivesEveryItemItsDefaultsInChainOrder) {
  const uint32_t type = GetParam().type;
  auto c = start_card(type, 0, &store);
  // Holds the names of the blocks that reached the DSP, from creation through to the end of the
  // start.
  const Names received = c->drain();
  // Created: the main block goes out around the first hand-back of the MIB.
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[0], "main block");
  EXPECT_EQ(received[1], "main block");
  // The main block also tells the card where its audio rings lie and how long they are, so one
  // ring's address and another's size are checked.
  EXPECT_EQ(c->dsp.main_block()->ring_address(true, 5), 0x1F000000u + output_ring_offset(5));
  EXPECT_EQ(c->dsp.main_block()->ring_size(false, 0), RING_BYTES);
  // Started: the last round carries every item of the chain once, in chain order.
  const Names chain = chain_of(type);
  // Guards the subtraction below: with fewer names than the chain has, the iterator would point
  // before the beginning.
  ASSERT_GE(received.size(), chain.size());
  // Only the tail is compared, because the main blocks posted during creation come first.
  EXPECT_EQ(Names(received.end() - chain.size(), received.end()), chain);
  expect_defaults(type, c->dsp);
  // The store now knows the card's type, and nothing else.
  uint32_t stored = 0;
  // Id 0 is the store's entry for the card type.
  EXPECT_EQ(store.read(0, 0, stored), 0u);
  EXPECT_EQ(stored, type);
  // Defaults are applied without being written, so the clock has no stored value until somebody
  // sets it.
  EXPECT_EQ(store.read(0, SET_CARD_SYNC_MODE, stored), CS_VALUE_ERROR);
}

TEST_P(ColdStart, StoredSettingOfTheSameTypeIsRestored) {
  const Family& f = GetParam();
  // The type goes in along with the setting, since a start takes stored settings only after the
  // type has been accepted.
  ASSERT_EQ(store.write(1, 0, f.type), 0u);
  ASSERT_EQ(store.write(1, f.stored.id, f.stored.value), 0u);
  auto c = start_card(f.type, 1, &store);
  c->drain();
  f.expect_stored(c->dsp);
  uint32_t value = 0;
  EXPECT_EQ(c->family->get_control(f.stored.id, value), PMS_UNCHANGED);
  // The mask drops the message code above the low 16 bits, so a stored value used in the Families
  // list has to fit in 16 bits.
  EXPECT_EQ(value & 0xFFFF, f.stored.value);  // a one-word block reads back with its code
}

TEST_P(ColdStart, StoreOfAnotherTypeKeepsTheDefaultsAndTakesTheNewType) {
  const Family& f = GetParam();
  // Same setup as the restore test except for the type, so the type alone decides that the setting
  // is ignored.
  ASSERT_EQ(store.write(2, 0, f.other_type), 0u);
  ASSERT_EQ(store.write(2, f.stored.id, f.stored.value), 0u);
  auto c = start_card(f.type, 2, &store);
  c->drain();
  expect_defaults(f.type, c->dsp);
  uint32_t stored = 0;
  EXPECT_EQ(store.read(2, 0, stored), 0u);
  // The new type replaces the old one even though nothing was loaded.
  EXPECT_EQ(stored, f.type);
  EXPECT_EQ(store.read(2, f.stored.id, stored), 0u);  // the old values stay in the store
  EXPECT_EQ(stored, f.stored.value);
}

// Each case stores one value that differs from the default. Alto+ defaults to 0x5 in the 0x85
// word, and setting option 2 adds bit 1, giving 7. Pan 64 gives 64 / 127 × 2^23 = 0x408102. Level
// 67 gives 0x7FB260, about 6 dB above the default 0x400000. The last lambda names the tests by
// card type and names must be unique, so a second case of the same type would need another naming
// scheme.
INSTANTIATE_TEST_SUITE_P(
    Families, ColdStart,
    testing::Values(
        Family{CARD_QUEN_ALTO, {ROUTING_WORDS | 7, 0x1C1D},
               [](const DspState& d) { EXPECT_EQ(d.routing()->words[7], 0x1C1Du); }, CARD_QUEN_MIRA},
        Family{CARD_QUEN_MIRA, {SET_CARD_SYNC_MODE, CLOCK_48K},
               [](const DspState& d) { EXPECT_EQ(d.main_block()->rate_dhz(), 480000u); }, CARD_QUEN_ALTO},
        Family{CARD_MIRA_V2, {MIRA_OPTION_WORD, 9}, [](const DspState& d) { EXPECT_EQ(d.one_word(0x96), 9u); },
               CARD_QUEN_MIRA},
        Family{CARD_QUEN_ALTO_PLUS, {OPTION_BITS | 2, 1}, [](const DspState& d) { EXPECT_EQ(d.one_word(0x85), 7u); },
               CARD_VIREO_NOVA},
        Family{CARD_QUEN_SOLA, {OUTPUT_LEVEL_BITS, 0x0101},
               [](const DspState& d) { EXPECT_EQ(d.one_word(0x84), 0x101u); }, CARD_QUEN_ALTO_PLUS},
        Family{CARD_VIREO_DUO, {0x010401, 67},
               [](const DspState& d) { EXPECT_EQ(d.level(1)->level_word, 0x7FB260u); }, CARD_VIREO_NOVA},
        Family{CARD_VIREO_KAPPA, {0x030205, 0},
               [](const DspState& d) { EXPECT_EQ(d.compressor(3)->bypass, 0u); }, CARD_VIREO_DUO},
        Family{CARD_VIREO_NOVA, {0x050501, 64},
               [](const DspState& d) { EXPECT_EQ(d.pan(5)->right_word, 0x408102u); }, CARD_QUEN_ALTO_PLUS}),
    [](const testing::TestParamInfo<Family>& info) { return "Type" + std::to_string(info.param.type); });

class Start : public TestMachine {
 protected:
  ControlStore store;
};

// Loading works in one direction only, so each pair of types is tried both ways round.
TEST_F(Start, BoardOfTheSameFamilyLoadsOnlyTheOlderModelsStore) {
  struct Case {
    uint32_t type, stored_type;
    bool loads;
  } cases[] = {
      {CARD_QUEN_ALTO_PLUS, CARD_QUEN_SOLA, true},
      {CARD_QUEN_SOLA, CARD_QUEN_ALTO_PLUS, false},
      {CARD_VIREO_DUO, CARD_VIREO_KAPPA, true},
      {CARD_VIREO_KAPPA, CARD_VIREO_DUO, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " with a store of " << c.stored_type);
    // Written again in every round, because a refused store has had its type replaced by the round
    // before.
    ASSERT_EQ(store.write(3, 0, c.stored_type), 0u);
    ASSERT_EQ(store.write(3, DIRECTSOUND_BUFFER, 1000), 0u);
    auto card = start_card(c.type, 3, &store);
    uint32_t value = 0;
    EXPECT_EQ(card->family->get_control(DIRECTSOUND_BUFFER, value), PMS_UNCHANGED);
    // 1000 can only come from the store; 640 is the default.
    EXPECT_EQ(value, c.loads ? 1000u : 640u);
    EXPECT_EQ(store.read(3, 0, value), 0u);
    // A store that was loaded keeps the type it had, while a refused one takes the type of the
    // card.
    EXPECT_EQ(value, c.loads ? c.stored_type : c.type);
  }
}

TEST_F(Start, CardFactsWinOverDefaultsAndStoreAndAreNotStored) {
  // A Quen Alto+ without an ADAT port says so through 0xFF8502, whatever
  // the defaults or an earlier run stored.
  ASSERT_EQ(store.write(0, 0, CARD_QUEN_ALTO_PLUS), 0u);
  ASSERT_EQ(store.write(0, OPTION_BITS | 2, 0), 0u);
  ASSERT_EQ(store.write(0, GET_DSP_VERSION, 0x0101), 0u);
  // Both facts contradict what was just stored, so the result shows which side won. Option 2 is
  // stored as 0 and also clear by default, and only the fact can turn the 0x85 word from 5 into 7.
  const ControlSetting facts[] = {{OPTION_BITS | 2, 1}, {GET_DSP_VERSION, 0x0203}};
  auto c = start_card(CARD_QUEN_ALTO_PLUS, 0, &store, facts);
  c->drain();
  EXPECT_EQ(c->dsp.one_word(0x85), 0x7u);
  uint32_t value = 0;
  EXPECT_EQ(c->family->get_control(GET_DSP_VERSION, value), PMS_UNCHANGED);
  EXPECT_EQ(value, 0x0203u);
  // The store must still hold the 0 written above: facts reach the card and its items but are not
  // saved.
  EXPECT_EQ(store.read(0, OPTION_BITS | 2, value), 0u);
  EXPECT_EQ(value, 0u);
}

TEST_F(Start, CardWithoutStoreRunsOnItsDefaults) {
  // A null store is a valid argument, and the start then has neither a type to check nor settings
  // to load.
  auto c = start_card(CARD_VIREO_NOVA, 0, nullptr);
  c->drain();
  expect_defaults(CARD_VIREO_NOVA, c->dsp);
}

TEST_F(Start, MeasuredRatePostsTheEffectsItRecomputes) {
  auto c = start_card(CARD_VIREO_DUO, 0, &store);
  c->drain();
  // The call reports an unknown control although the effects took the rate, because each of them
  // passes it on and no item claims it.
  EXPECT_EQ(c->family->set_control(GET_MEASURED_RATE, 480000), PMS_UNKNOWN_CONTROL_ERROR);
  const Names expected = {"compressor 1", "compressor 2", "compressor 3", "compressor 4",
                          "equaliser 1",  "equaliser 2",  "equaliser 3",  "equaliser 4",
                          "reverb",       "reverb taps"};
  // An exact comparison: the rate-dependent items arrive in chain order, and nothing else is
  // posted, not even the main block.
  EXPECT_EQ(c->drain(), expected);
  EXPECT_EQ(c->dsp.reverb()->words[8], 9u);  // trunc(48000 x 0.0002)
  uint32_t value = 0;
  // A measurement describes the present signal, so it is not saved as a setting.
  EXPECT_EQ(store.read(0, GET_MEASURED_RATE, value), CS_VALUE_ERROR);
  // The same rate again recomputes nothing and posts nothing.
  c->family->set_control(GET_MEASURED_RATE, 480000);
  EXPECT_TRUE(c->drain().empty());
}

TEST_F(Start, ClockChangeRefreshesTheWholeChainAndIsStored) {
  auto c = start_card(CARD_QUEN_ALTO, 0, &store);
  c->drain();
  EXPECT_EQ(c->family->set_control(SET_CARD_SYNC_MODE, CLOCK_48K), PMS_CHANGED_REFRESH);
  // Compares everything received and not just a tail, so a refresh posts each item once.
  EXPECT_EQ(c->drain(), chain_of(CARD_QUEN_ALTO));
  EXPECT_EQ(c->dsp.main_block()->rate_dhz(), 480000u);
  uint32_t value = 0;
  EXPECT_EQ(store.read(0, SET_CARD_SYNC_MODE, value), 0u);
  EXPECT_EQ(value, CLOCK_48K);
  // Clients cannot aim the card's DMA.
  EXPECT_EQ(c->family->set_control(MAIN_BLOCK_WORDS | 2, 0x123456), PMS_BAD_PARAMETER_ERROR);
  // A refused value must not get into the store either, or the next start would meet it there.
  EXPECT_EQ(store.read(0, MAIN_BLOCK_WORDS | 2, value), CS_VALUE_ERROR);
}

TEST(FamilyObjects, OneClassPerCardType) {
  // A dynamic_cast also succeeds for a base class, so the more specific class has to be asked
  // first: Alto+ before Alto, and Nova before Vireo.
  auto kind = [](uint32_t type) -> std::string {
    // The null arguments are enough here, since the object is only inspected and never started.
    auto family = make_card_family(type, nullptr, 0, nullptr);
    CardFamily* f = family.get();
    if (dynamic_cast<AltoPlusPersistenceObject*>(f)) return "Alto+";
    if (dynamic_cast<AltoPersistenceObject*>(f)) return "Alto";
    if (dynamic_cast<MiraPersistenceObject*>(f)) return "Mira";
    if (dynamic_cast<NovaPersistenceObject*>(f)) return "Nova";
    if (dynamic_cast<VireoPersistenceObject*>(f)) return "Vireo";
    return "?";
  };
  // The position in the array is the card type number. The two ends of the range, 0 and 9, both
  // give the plain Alto class.
  const char* expected[] = {"Alto", "Alto", "Mira", "Alto+", "Mira", "Vireo", "Alto+", "Vireo", "Nova", "Alto"};
  for (uint32_t type = 0; type <= 9; ++type) EXPECT_EQ(kind(type), expected[type]) << type;
}

}  // namespace
