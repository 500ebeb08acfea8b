/*
 * Keeps the state of one card: the pairs each client holds, the last measured rate and the values
 * summed from its MIBs. The pair counts fixed at construction bound every mask before it reaches
 * the allocations or the message generator. Stream commands do not look at who holds a pair;
 * may_command answers that separately, so a caller acting for a client has to ask it first.
 * set_rate only decides, from the rate collect last measured, and leaves setting the returned
 * control to its caller. Collection runs as collect, then count_mib, and switch_bank once the
 * status has been handed out.
 */
#include "card_object.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "message_generator.h"
#include "persistence_object.h"
#include "quen/card_types.h"
#include "quen/mailbox.h"
#include "quen/result_codes.h"

namespace quenalto {

using namespace quen;

namespace {

// One count serves both directions: the constructor uses pairs for inputs and outputs alike.
struct Model {
  const char* name;
  uint32_t pairs;
};

// An unknown type is not refused but treated as a five-pair Quen Alto, so a new type with another
// name or count needs its own case.
Model model_of(uint32_t type) {
  switch (type) {
    case CARD_QUEN_MIRA:
    case CARD_MIRA_V2: return {"Quen Mira", 4};
    case CARD_QUEN_ALTO_PLUS: return {"Quen Alto+", 5};
    case CARD_VIREO_DUO: return {"Vireo Duo", 3};
    case CARD_QUEN_SOLA: return {"Quen Sola", 5};
    case CARD_VIREO_KAPPA: return {"Vireo Kappa", 3};
    case CARD_VIREO_NOVA: return {"Vireo Nova", 5};
    default: return {"Quen Alto", 5};
  }
}

// Any code outside these five makes set_rate refuse, because the rate is then not the card's own
// to change.
bool is_internal_clock(uint32_t code) {
  return code == CLOCK_32K || code == CLOCK_44K1 || code == CLOCK_48K || code == CLOCK_96K || code == CLOCK_88K2;
}

}  // namespace

// The generator, the family and the clock table are kept as references, so they must outlive the
// card object.
CardObject::CardObject(uint32_t card, uint32_t type, uint32_t card_count, MessageGenerator& generator,
                       PersistenceObject& family)
    : card_(card),
      type_(type),
      card_count_(card_count),
      generator_(generator),
      family_(family),
      model_(model_of(type).name),
      input_pairs_(model_of(type).pairs),
      output_pairs_(model_of(type).pairs),
      clock_table_(ClockTable::for_type(type)) {}

// ---- Channel pairs ----------------------------------------------------------------

uint32_t CardObject::pair_name(uint32_t pair, bool input, std::string& name) const {
  // Pairs count from 0 and channels from 1: pair 1 of card 0 is "3,4 Quen Alto+" alone and "1:3,4
  // Quen Alto+" beside a second card. On an error, name is left as it was.
  if (pair >= (input ? input_pairs_ : output_pairs_)) return HM_BAD_DEVICE_ID_ERROR;
  char text[64];
  if (card_count_ < 2)
    std::snprintf(text, sizeof text, "%u,%u %s", 2 * pair + 1, 2 * pair + 2, model_.c_str());
  else
    std::snprintf(text, sizeof text, "%u:%u,%u %s", card_ + 1, 2 * pair + 1, 2 * pair + 2, model_.c_str());
  name = text;
  return 0;
}

bool CardObject::masks_fit(uint32_t inputs, uint32_t outputs) const {
  // Bit n stands for pair n, so any bit left after the shift names a pair the card lacks. With 5
  // pairs, 0x1F >> 5 is 0 and fits, while 0x20 >> 5 is 1 and does not. Empty masks fit.
  return (inputs >> input_pairs_) == 0 && (outputs >> output_pairs_) == 0;
}

CardObject::Allocation* CardObject::record_of(uint32_t client) {
  // A client has at most one record, because allocate merges into an existing one. The pointer
  // holds until that record is removed.
  for (Allocation& a : allocations_)
    if (a.client == client) return &a;
  return nullptr;
}

uint32_t CardObject::allocate(uint32_t client, uint32_t callback, uint32_t inputs, uint32_t outputs) {
  if (!masks_fit(inputs, outputs)) return HM_BAD_DEVICE_ID_ERROR;
  // Every conflict is found before anything changes, so a refused request leaves all holdings as
  // they were. A client's own pairs never conflict with its request.
  for (const Allocation& a : allocations_)
    if (a.client != client && ((a.inputs & inputs) != 0 || (a.outputs & outputs) != 0))
      return HM_ALREADY_ALLOCATED_ERROR;
  // Further pairs join the client's record, which keeps the callback of its first allocation.
  if (Allocation* mine = record_of(client)) {
    mine->inputs |= inputs;
    mine->outputs |= outputs;
    return 0;
  }
  try {
    allocations_.push_front({callback, client, inputs, outputs});
  } catch (const std::bad_alloc&) {
    return HM_NO_MEMORY_ERROR;
  }
  return 0;
}

uint32_t CardObject::release(uint32_t client, uint32_t inputs, uint32_t outputs) {
  if (!masks_fit(inputs, outputs)) return HM_BAD_DEVICE_ID_ERROR;
  Allocation* mine = record_of(client);
  if (mine == nullptr) return HM_NOT_ALLOCATED_ERROR;
  // Clearing a pair the client does not hold has no effect and is no error: holding 0b0011 and
  // releasing 0b0101 leaves 0b0010.
  mine->inputs &= ~inputs;
  mine->outputs &= ~outputs;
  if (mine->inputs == 0 && mine->outputs == 0)
    allocations_.remove_if([&](const Allocation& a) { return a.client == client; });
  return 0;
}

uint32_t CardObject::may_command(uint32_t client, uint32_t inputs, uint32_t outputs) const {
  if (!masks_fit(inputs, outputs)) return HM_BAD_DEVICE_ID_ERROR;
  // The client must hold every requested pair; a partial match is refused. Without a record, only
  // empty masks pass.
  for (const Allocation& a : allocations_)
    if (a.client == client)
      return (a.inputs & inputs) == inputs && (a.outputs & outputs) == outputs ? 0 : HM_NOT_ALLOCATED_ERROR;
  return inputs == 0 && outputs == 0 ? 0 : HM_NOT_ALLOCATED_ERROR;
}

// A stream command for pairs the card does not have would reach the DSP as
// a message it cannot take: refused like a mask too wide for an allocation.
uint32_t CardObject::start(uint32_t inputs, uint32_t outputs, uint32_t flag1, uint32_t flag2) {
  if (!masks_fit(inputs, outputs)) return HM_BAD_DEVICE_ID_ERROR;
  // flag1 is cut to its low byte and flag2 becomes 0 or 1, so 0x1FF and 8 go out as 0xFF and 1.
  return generator_.stream_command(StreamCommand::Start, inputs, outputs, flag1 & 0xFF, flag2 != 0 ? 1 : 0);
}

uint32_t CardObject::stop(uint32_t inputs, uint32_t outputs) {
  if (!masks_fit(inputs, outputs)) return HM_BAD_DEVICE_ID_ERROR;
  return generator_.stream_command(StreamCommand::Stop, inputs, outputs);
}

uint32_t CardObject::pause(uint32_t inputs, uint32_t outputs) {
  if (!masks_fit(inputs, outputs)) return HM_BAD_DEVICE_ID_ERROR;
  return generator_.stream_command(StreamCommand::Pause, inputs, outputs);
}

void CardObject::stop_all_of_client(uint32_t client, bool release) {
  // Stopping comes first because the masks are read from the records that are then removed. A
  // failed stop does not prevent the release. The parameter hides the method release in this body.
  for (const Allocation& a : allocations_)
    if (a.client == client) stop(a.inputs, a.outputs);
  if (release) allocations_.remove_if([&](const Allocation& a) { return a.client == client; });
}

// ---- Sample rate -------------------------------------------------------------------

RateSwitch CardObject::set_rate(uint32_t rate, uint32_t lowest, uint32_t highest) {
  // A card without a measured rate (none collected yet, or no clock) runs at no rate; an empty range of 0 to 0
  // must not pass it as there.
  const int64_t off = int64_t{measured_rate_} - int64_t{rate};
  // Less than 10 Hz off counts as there: 440950 measured for 441000 asked is off by 50 and passes.
  // A measured rate inside the inclusive range passes however far it is from the one asked for.
  if (measured_rate_ != 0 && (std::llabs(off) < 100 || (measured_rate_ >= lowest && measured_rate_ <= highest)))
    return {RateSwitch::AtRate};
  uint32_t clock = 0;
  if (!is_control_success(family_.get_control(SET_CARD_SYNC_MODE, clock)) || !is_internal_clock(clock))
    return {RateSwitch::Refused};
  // The masks are tested, not the list, since an allocation with empty masks leaves a record that
  // holds no pair.
  for (const Allocation& a : allocations_)
    if (a.inputs != 0 || a.outputs != 0) return {RateSwitch::Refused};
  switch (rate) {
    case 320000: return {RateSwitch::Set, SET_CARD_SYNC_MODE, CLOCK_32K};
    case 441000: return {RateSwitch::Set, SET_CARD_SYNC_MODE, CLOCK_44K1};
    case 480000: return {RateSwitch::Set, SET_CARD_SYNC_MODE, CLOCK_48K};
    default: break;
  }
  // The three rates above work on every type; others need one of these Vireo cards. So 882000
  // gives CLOCK_88K2 on a Vireo Nova but Refused on a Quen Alto, and 640000 on a Vireo Duo goes
  // out as a plain sample rate.
  if (type_ != CARD_VIREO_DUO && type_ != CARD_VIREO_KAPPA && type_ != CARD_VIREO_NOVA) return {RateSwitch::Refused};
  if (rate == 882000) return {RateSwitch::Set, SET_CARD_SYNC_MODE, CLOCK_88K2};
  if (rate == 960000) return {RateSwitch::Set, SET_CARD_SYNC_MODE, CLOCK_96K};
  return {RateSwitch::Set, SET_CARD_SAMPLE_RATE, rate};
}

// ---- Collection -------------------------------------------------------------------

bool CardObject::collect(const uint32_t* mib) {
  status_word_ = mib[MIB_STATUS_WORD];
  period_count_ = mib[MIB_CLOCK_PERIOD_COUNT];
  const uint32_t rate = clock_table_.rate(period_count_);
  bool changed = false;
  // The return value speaks for this MIB alone, while rate_changed_ stays set until switch_bank.
  if (rate != measured_rate_) {
    measured_rate_ = rate;
    rate_changed_ = true;
    changed = true;
  }

  Bank& bank = banks_[bank_];
  // The groups are overwritten, so a bank shows the latest MIB's states, while most status values
  // add up over the bank's MIBs.
  std::copy_n(mib + 1, kGroupValues, bank.group_a);
  std::copy_n(mib + 7, kGroupValues, bank.group_b);
  uint32_t* s = bank.status;
  s[0] += mib[15];
  // Value sN sits at index N - 1: word 17 goes to s[1], word 25 to s[9], and in the last loop word
  // 63 to s[25], the end of the array.
  for (uint32_t w = 17; w <= 25; ++w) s[1 + w - 17] += mib[w];  // s2..s10
  s[10] += mib[28];                                             // s11
  s[11] = s[12] = 0;                                            // s12, s13
  for (uint32_t w = 51; w <= 53; ++w) s[13 + w - 51] = mib[w];  // s14..s16: the last values
  for (uint32_t w = 54; w <= 63; ++w) s[16 + w - 54] += mib[w];  // s17..s26

  // The holds lie outside the banks, so switch_bank does not reset them; they only rise until
  // changed through peak_holds().
  holds_.buses[0] = std::max(holds_.buses[0], mib[26]);
  holds_.buses[1] = std::max(holds_.buses[1], mib[27]);
  for (uint32_t i = 0; i < kPeakChannels; ++i) {
    holds_.inputs[i] = std::max(holds_.inputs[i], mib[29 + i]);
    holds_.outputs[i] = std::max(holds_.outputs[i], mib[41 + i]);
  }
  return changed;
}

bool CardObject::count_mib() {
  if (++mib_count_ <= kStatusPeriod) return false;
  mib_count_ = 0;
  return true;
}

bool CardObject::count_miss() {
  if (++misses_ < kMissLimit) return false;
  misses_ = 0;
  return true;
}

void CardObject::switch_bank() {
  // Only the status values need zeroing, as they are summed; the next collect overwrites the
  // groups. From here current_bank() is the new bank, so the finished one has to be read before
  // this call.
  bank_ ^= 1;
  std::fill(std::begin(banks_[bank_].status), std::end(banks_[bank_].status), 0u);
  rate_changed_ = false;
}

}  // namespace quenalto
