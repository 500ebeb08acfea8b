// The card object: who holds which channel pairs, their names, the rate
// switch, the clock table and what a MIB leaves in the banks.
#include <gtest/gtest.h>

#include <string>

#include "card_object.h"
#include "card_start.h"
#include "clock_table.h"
#include "midi_card_object.h"
#include "quen/card_types.h"
#include "quen/result_codes.h"

namespace quenalto {
namespace {

using namespace quen;

struct CardUnderTest {
  // `started` is declared before `object` because the object is built from its generator and
  // family. It is also destroyed after it.
  explicit CardUnderTest(uint32_t type, uint32_t count = 1)
      : started(test::start_card(type, 0, nullptr)),
        object(0, type, count, started->generator, *started->family) {}
  std::unique_ptr<test::StartedCard> started;
  CardObject object;
};

// The steps share one card and run in order, so each result depends on the records the earlier
// steps left. Masks carry one bit per pair: 0x04 is pair 2.
TEST(CardObject, AllocationsOfPairsPerClient) {
  CardUnderTest vireo(CARD_VIREO_DUO);  // 3 pairs each way
  CardObject& card = vireo.object;
  struct Step {
    const char* what;
    bool allocate;
    uint32_t client, inputs, outputs, result;
  } steps[] = {
      {"client 1 takes input 0", true, 1, 0x01, 0, 0},
      {"client 2 wants inputs 0 and 1", true, 2, 0x03, 0, HM_ALREADY_ALLOCATED_ERROR},
      {"client 1 adds input 1", true, 1, 0x02, 0, 0},
      {"an output the card does not have", true, 2, 0, 0x08, HM_BAD_DEVICE_ID_ERROR},
      {"an input bit far past the pairs", true, 2, 0x80000000, 0, HM_BAD_DEVICE_ID_ERROR},
      {"client 2 takes what is left", true, 2, 0x04, 0x07, 0},
      {"client 3 holds nothing to release", false, 3, 0x01, 0, HM_NOT_ALLOCATED_ERROR},
      {"a release past the pairs", false, 1, 0x10, 0, HM_BAD_DEVICE_ID_ERROR},
      {"client 1 gives input 0 back", false, 1, 0x01, 0, 0},
  };
  // A refused request must change nothing. Client 2 is refused 0x03 because input 0 is held, and
  // client 1 can still take input 1 in the next step.
  for (const Step& s : steps) {
    const uint32_t result = s.allocate ? card.allocate(s.client, 0, s.inputs, s.outputs)
                                       : card.release(s.client, s.inputs, s.outputs);
    EXPECT_EQ(result, s.result) << s.what;
  }
  // Client 1 holds input 0x02, and client 2 holds input 0x04 and outputs 0x07. The refused
  // requests of client 3 left no record.
  ASSERT_EQ(card.allocations().size(), 2u);
  EXPECT_EQ(card.allocations().front().client, 2u) << "the newest record first";
  EXPECT_EQ(card.allocations().back().inputs, 0x02u) << "client 1 holds 0x03 less 0x01";

  EXPECT_EQ(card.release(1, 0x02, 0), 0u);
  EXPECT_EQ(card.allocations().size(), 1u) << "a record left empty goes";
  card.stop_all_of_client(2, true);
  EXPECT_TRUE(card.allocations().empty());
  vireo.started->drain();
  // The stop message carries the held masks in its low two bytes, inputs above outputs: inputs
  // 0x04 and outputs 0x07 give 0x830407.
  EXPECT_EQ(vireo.started->card.messages.back(), (std::vector<uint32_t>{0x830407})) << "its pairs were stopped";
}

// Pair n is named by its channels 2n+1 and 2n+2, so pair 1 is "3,4". With more than one card in
// the machine the name also starts with the card's index plus one.
TEST(CardObject, PairAndPortNames) {
  CardUnderTest nova(CARD_VIREO_NOVA);
  std::string name;
  EXPECT_EQ(nova.object.pair_name(1, true, name), 0u);
  EXPECT_EQ(name, "3,4 Vireo Nova");
  EXPECT_EQ(nova.object.pair_name(5, false, name), HM_BAD_DEVICE_ID_ERROR) << "5 pairs: 0 to 4";
  // An index of all ones must be refused too, not wrap round into the range while the channel
  // numbers are worked out.
  EXPECT_EQ(nova.object.pair_name(0xFFFFFFFF, true, name), HM_BAD_DEVICE_ID_ERROR);

  // Three cards, and this one has index 0, hence the "1:" in front of the name. Pair 3 covers
  // channels 7 and 8.
  CardUnderTest mira(CARD_MIRA_V2, 3);
  EXPECT_EQ(mira.object.pair_name(3, false, name), 0u);
  EXPECT_EQ(name, "1:7,8 Quen Mira");
  EXPECT_EQ(mira.object.pair_name(4, false, name), HM_BAD_DEVICE_ID_ERROR);

  // A null buffer is enough for an object that is only asked for names.
  EXPECT_EQ(MidiCardObject(2, CARD_QUEN_SOLA, 3, nullptr).port_name(0, name), 0u);
  EXPECT_EQ(name, "3:Quen Sola");
  EXPECT_EQ(MidiCardObject(0, CARD_VIREO_KAPPA, 1, nullptr).port_name(0, name), 0u);
  EXPECT_EQ(name, "Vireo Kappa");
  EXPECT_EQ(MidiCardObject(0, CARD_VIREO_KAPPA, 1, nullptr).port_name(1, name), HM_BAD_DEVICE_ID_ERROR);
  EXPECT_FALSE(MidiCardObject::has_port(CARD_QUEN_MIRA));
  EXPECT_FALSE(MidiCardObject::has_port(CARD_QUEN_ALTO));
}

TEST(CardObject, MidiPortsHaveOneOwnerEach) {
  uint32_t mob[1024];
  // The pattern shows which words the constructor touches. Bytes 2048 to 2095, words 512 to 523,
  // must be zero, while words 511 and 524 must keep the pattern.
  std::fill(std::begin(mob), std::end(mob), 0xDEADBEEFu);
  MidiCardObject midi(0, CARD_VIREO_NOVA, 1, mob);
  EXPECT_EQ(mob[2048 / 4 - 1], 0xDEADBEEFu);
  for (uint32_t w = 2048 / 4; w < 2096 / 4; ++w) EXPECT_EQ(mob[w], 0u) << "ring and indices cleared: word " << w;
  EXPECT_EQ(mob[2096 / 4], 0xDEADBEEFu);

  EXPECT_EQ(midi.allocate_input(1, 0), 0u);
  EXPECT_EQ(midi.allocate_input(1, 0), 0u) << "again by its owner";
  EXPECT_EQ(midi.allocate_input(2, 0), HM_ALREADY_ALLOCATED_ERROR);
  EXPECT_EQ(midi.allocate_output(2, 1), HM_BAD_DEVICE_ID_ERROR);
  EXPECT_EQ(midi.allocate_output(2, 0), 0u);
  // Only the ports of client 1 go: the input becomes free, which reads as owner 0, and the output
  // stays with client 2.
  midi.release_all_of_client(1);
  EXPECT_EQ(midi.input_owner(), 0u);
  EXPECT_EQ(midi.output_owner(), 2u);
  EXPECT_EQ(midi.release_output(3, 0), HM_NOT_ALLOCATED_ERROR) << "another client's port";
  // Releasing a free port succeeds, whereas releasing a port held by someone else is an error that
  // leaves its owner in place.
  EXPECT_EQ(midi.release_input(3, 0), 0u) << "a port nobody owns";
  EXPECT_EQ(midi.output_owner(), 2u);
  EXPECT_EQ(midi.release_output(2, 0), 0u);
  EXPECT_EQ(midi.allocate_output(3, 0), 0u);
}

// `set_rate` answers with a decision: the card is at the rate already, the request is refused, or
// a control is to be set to a value. A rate that already fits is accepted before held pairs are
// looked at, as the second case shows.
TEST(CardObject, RateSwitchDecisions) {
  struct Case {
    const char* what;
    uint32_t type;
    uint32_t clock;     // 0x2601 before the request
    uint32_t measured;  // the card's measured rate
    bool pairs_held;
    // Rates are in tenths of a hertz, so 441000 is 44.1 kHz and a measured 441020 is only 2 Hz
    // away. `lowest` and `highest` both 0 mean that no range was given.
    uint32_t rate, lowest, highest;
    RateSwitch::Kind kind;
    // Rates with a clock code go through the sync mode. The 50 kHz case has none, so the sample
    // rate control carries the rate itself. Both fields are 0 when nothing is to be set.
    ControlId id;
    uint32_t value;
  } cases[] = {
      {"within 10 Hz of the request", CARD_QUEN_ALTO_PLUS, CLOCK_44K1, 441020, false, 441000, 0, 0,
       RateSwitch::AtRate, 0, 0},
      {"inside the given range", CARD_QUEN_ALTO_PLUS, CLOCK_48K, 480000, true, 441000, 470000, 490000,
       RateSwitch::AtRate, 0, 0},
      {"no rate measured yet is no rate, not the range 0 to 0", CARD_VIREO_KAPPA, CLOCK_48K, 0, false, 960000, 0,
       0, RateSwitch::Set, SET_CARD_SYNC_MODE, CLOCK_96K},
      {"nor does it pass pairs held", CARD_VIREO_KAPPA, CLOCK_48K, 0, true, 960000, 0, 0, RateSwitch::Refused, 0,
       0},
      {"external clock", CARD_VIREO_KAPPA, CLOCK_SPDIF, 480000, false, 441000, 0, 0, RateSwitch::Refused, 0, 0},
      {"pairs allocated", CARD_VIREO_KAPPA, CLOCK_48K, 480000, true, 441000, 0, 0, RateSwitch::Refused, 0, 0},
      {"44.1 kHz", CARD_QUEN_ALTO_PLUS, CLOCK_48K, 480000, false, 441000, 0, 0, RateSwitch::Set,
       SET_CARD_SYNC_MODE, CLOCK_44K1},
      {"96 kHz on a Quen Alto+", CARD_QUEN_ALTO_PLUS, CLOCK_48K, 480000, false, 960000, 0, 0, RateSwitch::Refused,
       0, 0},
      {"96 kHz on a Vireo Kappa", CARD_VIREO_KAPPA, CLOCK_48K, 480000, false, 960000, 0, 0, RateSwitch::Set,
       SET_CARD_SYNC_MODE, CLOCK_96K},
      {"88.2 kHz on a Vireo Nova", CARD_VIREO_NOVA, CLOCK_48K, 480000, false, 882000, 0, 0, RateSwitch::Set,
       SET_CARD_SYNC_MODE, CLOCK_88K2},
      {"a rate of its own", CARD_VIREO_DUO, CLOCK_48K, 480000, false, 500000, 0, 0, RateSwitch::Set,
       SET_CARD_SAMPLE_RATE, 500000},
  };
  for (const Case& c : cases) {
    CardUnderTest card(c.type);
    // The unsaved set is used because these cards are started without a control store.
    ASSERT_TRUE(is_control_success(card.started->family->set_control_unsaved(SET_CARD_SYNC_MODE, c.clock)))
        << c.what;
    card.object.set_measured_rate(c.measured);
    if (c.pairs_held) card.object.allocate(1, 0, 0x01, 0);
    const RateSwitch r = card.object.set_rate(c.rate, c.lowest, c.highest);
    EXPECT_EQ(r.kind, c.kind) << c.what;
    EXPECT_EQ(r.id, c.id) << c.what;
    EXPECT_EQ(r.value, c.value) << c.what;
  }
}

// The table turns a clock count into a rate, and a higher count means a slower rate. Each row
// takes a band of counts: the 48 kHz row reaches 128 to either side of 426667.
TEST(ClockTable, RowsAndLookup) {
  const ClockTable& alto = ClockTable::for_type(CARD_QUEN_ALTO_PLUS);
  const ClockTable& vireo = ClockTable::for_type(CARD_VIREO_KAPPA);
  EXPECT_EQ(alto.rows().size(), 54u);
  EXPECT_EQ(vireo.rows().size(), 53u) << "the Vireo table has no 100.1 kHz row";
  for (const auto& row : alto.rows())
    if (row.rate == 480000) {
      EXPECT_EQ(row.upper, 426795u);
      EXPECT_EQ(row.lower, 426539u);
    }
  // The Vireo table works from a larger constant, so the same count means a faster rate there.
  // Count 204600 would be about 110 kHz, beyond its last row, and reads as that row's 100 kHz. A
  // count of 0, or one slower than the table, gives 0.
  struct Case {
    const ClockTable* table;
    uint32_t count, rate;
  } cases[] = {
      {&alto, 0, 0},
      {&alto, 426667, 480000},           // 2.048e11 / 480000
      {&alto, 464399, 441000},           // 2.048e11 / 441000
      {&alto, 213333, 960000},
      {&alto, 204600, 1001000},
      {&vireo, 204600, 1000000},         // no faster row there
      {&vireo, 469333, 480000},          // 2.2528e11 / 480000
      {&alto, 700000, 0},                // slower than 30.72 kHz
      {&alto, 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table->rate(c.count), c.rate) << c.count;
}

// Two MIBs go into one bank before it is switched. Word 13 is the clock count, and 426667 reads as
// 48 kHz.
TEST(CardObject, MibsFillTheBankAndCountTheStatusPeriodAndMisses) {
  CardUnderTest card(CARD_VIREO_NOVA);
  uint32_t mib[64] = {};
  mib[1] = 0x010000;
  mib[13] = 426667;
  mib[15] = 2;
  mib[17] = 100;
  mib[18] = 90;
  mib[28] = 1;
  mib[51] = 7;
  mib[63] = 5;
  mib[29] = 0x1000;
  mib[41] = 0x2000;
  EXPECT_TRUE(card.object.collect(mib)) << "the first clock is a change";
  // Only the peak and word 51 change for the second MIB. The sums therefore double, as in 2 + 2 =
  // 4 for word 15, while the clock stays the same and `collect` returns false.
  mib[29] = 0x800;
  mib[51] = 8;
  EXPECT_FALSE(card.object.collect(mib));
  EXPECT_EQ(card.object.measured_rate(), 480000u);
  const CardObject::Bank& bank = card.object.current_bank();
  EXPECT_EQ(bank.group_a[0], 0x010000u);
  EXPECT_EQ(bank.status[0], 4u) << "s1 sums word 15";
  EXPECT_EQ(bank.status[1], 200u);
  EXPECT_EQ(bank.status[2], 180u);
  EXPECT_EQ(bank.status[10], 2u) << "s11 sums word 28";
  EXPECT_EQ(bank.status[13], 8u) << "s14 is the last word 51";
  EXPECT_EQ(bank.status[25], 10u) << "s26 sums word 63";
  EXPECT_EQ(card.object.peak_holds().inputs[0], 0x1000u) << "the largest peak is held";
  EXPECT_EQ(card.object.peak_holds().outputs[0], 0x2000u);
  // After the switch the current bank starts from zero, so the next status period does not include
  // the sums of the last one.
  card.object.switch_bank();
  EXPECT_EQ(card.object.current_bank().status[0], 0u);
  EXPECT_FALSE(card.object.rate_changed());

  // Each true result adds one, so 303 calls give 303 / 101 = 3.
  int due = 0;
  for (int i = 0; i < 303; ++i) due += card.object.count_mib();
  EXPECT_EQ(due, 3) << "every 101st MIB";
  int forced = 0;
  for (int i = 0; i < 6000; ++i) forced += card.object.count_miss();
  EXPECT_EQ(forced, 2) << "every 3000th miss";
}

}  // namespace
}  // namespace quenalto
