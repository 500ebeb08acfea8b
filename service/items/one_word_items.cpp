/*
 * Implements settings that each live in the 16 data bits of a single header word, which is also
 * where get() reads them back. The set() methods share one path: refuse a foreign identifier, then
 * a bad parameter or channel, then a bad value where there is a limit, and finally put the new
 * data and report through outcome(). Items that pack several settings rebuild the data from data()
 * so that neighbouring bits survive. outcome() gets false as its first argument because nothing is
 * kept outside the word.
 */
#include "one_word_items.h"

#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

namespace {

constexpr ControlId kStereoLinkClass = 0x012201;
constexpr ControlId kInputSourceClass = 0x032101;
constexpr ControlId kNovaOptionClass = 0x6300;
constexpr ControlId kDiagnosticsClass = 0x6200;

// Looks at the block alone, so callers still have to check channel and parameter.
bool in_block(ControlId id, uint32_t block) { return is_well_formed(id) && control_block(id) == block; }

uint32_t with_bits(uint32_t data, uint32_t bits, bool on) { return on ? data | bits : data & ~bits; }

}  // namespace

OneWordItem::OneWordItem(MessageGenerator* generator, ControlId identifier_class, uint32_t code, uint32_t initial)
    : DspItem(generator, 1, message_, identifier_class, code) {
  // message_ has no initialiser, so its content is indeterminate until this assignment.
  message_[0] = dsp_header(code, initial);
}

// ---- StereoLink ----------------------------------------------------------------

StereoLink::StereoLink(MessageGenerator* generator) : OneWordItem(generator, kStereoLinkClass, MSG_STEREO_LINK, 0) {}

// Channels 1, 3, 5, 7 and 9 give bits 0, 2, 4, 6 and 8. Channel 0 is refused by the evenness test,
// so the subtraction cannot wrap.
int StereoLink::bit_of(ControlId id) {
  const uint32_t channel = control_channel(id);
  if (control_parameter(id) != 1 || channel > 9 || channel % 2 == 0) return -1;
  return static_cast<int>(channel - 1);
}

uint32_t StereoLink::get(ControlId id, uint32_t& value) {
  if (!in_block(id, BLOCK_STEREO_LINK)) return PMS_UNKNOWN_CONTROL_ERROR;
  const int bit = bit_of(id);
  if (bit < 0) return PMS_BAD_PARAMETER_ERROR;
  value = data() >> bit & 1;
  return PMS_UNCHANGED;
}

uint32_t StereoLink::set(ControlId id, uint32_t value) {
  if (!in_block(id, BLOCK_STEREO_LINK)) return PMS_UNKNOWN_CONTROL_ERROR;
  const int bit = bit_of(id);
  // Must come before the shift below, as shifting by -1 is undefined.
  if (bit < 0) return PMS_BAD_PARAMETER_ERROR;
  if (value > 1) return PMS_BAD_VALUE_ERROR;
  return outcome(false, put_data(with_bits(data(), 1u << bit, value != 0)));
}

// ---- InputSource ---------------------------------------------------------------

InputSource::InputSource(MessageGenerator* generator)
    : OneWordItem(generator, kInputSourceClass, MSG_INPUT_SOURCE, 0) {}

// Input 3 switches the pair (bits 0 and 1); input 4 only bit 0.
uint32_t InputSource::get(ControlId id, uint32_t& value) {
  if (!in_block(id, BLOCK_INPUT_SOURCE)) return PMS_UNKNOWN_CONTROL_ERROR;
  if (control_parameter(id) != 1) return PMS_BAD_PARAMETER_ERROR;
  switch (control_channel(id)) {
    // Reads bit 1 because input 4 never writes it. After input 3 is set to 1 the data is 3;
    // setting input 4 to 0 leaves 2, and input 3 still reads 1.
    case 3: value = data() >> 1 & 1; return PMS_UNCHANGED;
    case 4: value = data() & 1; return PMS_UNCHANGED;
    default: return PMS_BAD_PARAMETER_ERROR;
  }
}

uint32_t InputSource::set(ControlId id, uint32_t value) {
  if (!in_block(id, BLOCK_INPUT_SOURCE)) return PMS_UNKNOWN_CONTROL_ERROR;
  const uint32_t channel = control_channel(id);
  if (control_parameter(id) != 1 || (channel != 3 && channel != 4)) return PMS_BAD_PARAMETER_ERROR;
  if (value > 1) return PMS_BAD_VALUE_ERROR;
  // Input 3 writes both bits, so it also overrides what was last set for input 4.
  return outcome(false, put_data(with_bits(data(), channel == 3 ? 3u : 1u, value != 0)));
}

// ---- BufferSize ----------------------------------------------------------------

BufferSize::BufferSize(MessageGenerator* generator)
    : OneWordItem(generator, SET_DSP_BUFFER_SIZE, MSG_BUFFER_SIZE, DSP_BUFFER_SIZE_DEFAULT / 32) {}

uint32_t BufferSize::get(ControlId id, uint32_t& value) {
  if (id != SET_DSP_BUFFER_SIZE) return PMS_UNKNOWN_CONTROL_ERROR;
  value = data() * 32;
  return PMS_UNCHANGED;
}

uint32_t BufferSize::set(ControlId id, uint32_t value) {
  if (id != SET_DSP_BUFFER_SIZE) return PMS_UNKNOWN_CONTROL_ERROR;
  if (value < DSP_BUFFER_SIZE_MIN || value > DSP_BUFFER_SIZE_MAX) return PMS_BAD_VALUE_ERROR;
  // The division drops the remainder: 100 samples are stored as 3 and read back as 96.
  return outcome(false, put_data(value / 32));
}

// ---- OutputLevelBits -----------------------------------------------------------

OutputLevelBits::OutputLevelBits(MessageGenerator* generator)
    : OneWordItem(generator, OUTPUT_LEVEL_BITS, MSG_OUTPUT_LEVELS, 0) {}

// Callers use the result as a condition, so this depends on PMS_UNCHANGED being zero: any other
// result is returned as the refusal. The channel range also keeps the later shifts within bits
// 0-15.
uint32_t OutputLevelBits::check(ControlId id) {
  if (control_parameter(id) != 1) return PMS_BAD_PARAMETER_ERROR;
  const uint32_t channel = control_channel(id);
  if (channel == 0 || (channel >= CHANNEL_FIRST_OUTPUT && channel < CHANNEL_FIRST_OUTPUT + 16)) return PMS_UNCHANGED;
  return PMS_BAD_VALUE_ERROR;
}

uint32_t OutputLevelBits::get(ControlId id, uint32_t& value) {
  if (answers_class(id)) return DspItem::get(id, value);  // the whole word
  if (!in_block(id, BLOCK_OUTPUT_LEVEL)) return PMS_UNKNOWN_CONTROL_ERROR;
  if (const uint32_t refusal = check(id)) return refusal;
  const uint32_t channel = control_channel(id);
  // Channel 0 reads 1 as soon as one of bits 0-3 is set, although writing it sets or clears all
  // four. After 0x42 alone is switched on, the data is 2 and channel 0 reads 1.
  value = channel == 0 ? ((data() & 0xF) != 0 ? 1 : 0) : data() >> (channel - CHANNEL_FIRST_OUTPUT) & 1;
  return PMS_UNCHANGED;
}

uint32_t OutputLevelBits::set(ControlId id, uint32_t value) {
  if (answers_class(id)) {
    // The message has a single word, so 0 is the one word number accepted.
    if (control_parameter(id) != 0) return PMS_BAD_PARAMETER_ERROR;
    // The data alone, or the whole word with its code.
    if ((value >> 16) != 0 && (value >> 16) != MSG_OUTPUT_LEVELS) return PMS_BAD_VALUE_ERROR;
    return outcome(false, put_data(value));
  }
  if (!in_block(id, BLOCK_OUTPUT_LEVEL)) return PMS_UNKNOWN_CONTROL_ERROR;
  if (const uint32_t refusal = check(id)) return refusal;
  if (value > 1) return PMS_BAD_VALUE_ERROR;
  const uint32_t channel = control_channel(id);
  // Channel 0x41 gives bit 0 and 0x50 gives bit 15; channel 0 stands for the mask of the first
  // four.
  const uint32_t bits = channel == 0 ? 0xFu : 1u << (channel - CHANNEL_FIRST_OUTPUT);
  return outcome(false, put_data(with_bits(data(), bits, value != 0)));
}

// ---- OptionBits ----------------------------------------------------------------

// Bits 0 and 2 start set.
OptionBits::OptionBits(MessageGenerator* generator) : OneWordItem(generator, OPTION_BITS, MSG_OPTIONS, 0x5) {}

uint32_t OptionBits::get(ControlId id, uint32_t& value) {
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  const uint32_t k = control_parameter(id);
  // Also protects the shift: parameter 0 would make k - 1 wrap to a huge count. With the initial
  // data 5, parameters 1 and 3 read 1 and parameters 2 and 4 read 0.
  if (k < 1 || k > 4) return PMS_BAD_PARAMETER_ERROR;
  value = data() >> (k - 1) & 1;
  return PMS_UNCHANGED;
}

uint32_t OptionBits::set(ControlId id, uint32_t value) {
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  const uint32_t k = control_parameter(id);
  if (k < 1 || k > 4) return PMS_BAD_PARAMETER_ERROR;
  // Every nonzero value switches the bit on; no value is refused here.
  return outcome(false, put_data(with_bits(data(), 1u << (k - 1), value != 0)));
}

// ---- PlainWordItem -------------------------------------------------------------

PlainWordItem::PlainWordItem(MessageGenerator* generator, ControlId identifier_class, uint32_t code,
                             uint32_t initial, uint32_t largest)
    : OneWordItem(generator, identifier_class, code, initial), largest_(largest) {}

// The two virtual tests decide which identifiers count, so a subclass can widen the match without
// replacing get() or set().
uint32_t PlainWordItem::get(ControlId id, uint32_t& value) {
  if (!answers(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  if (!is_value(id)) return PMS_BAD_PARAMETER_ERROR;
  // A block identifier (parameter 0) reads the whole word, code included.
  value = control_parameter(id) == 0 ? words_[0] : data();
  return PMS_UNCHANGED;
}

uint32_t PlainWordItem::set(ControlId id, uint32_t value) {
  if (!answers(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  if (!is_value(id)) return PMS_BAD_PARAMETER_ERROR;
  // The data alone, or the whole word with its code.
  const uint32_t data = (value >> 16) == message_code_ ? value & 0xFFFF : value;
  // A value with a different code in its upper half is not stripped and so fails this limit. For
  // the high-rate flag 0x880001 becomes 1 and is accepted, while 0x890001 stays whole and is
  // refused.
  if (data > largest_) return PMS_BAD_VALUE_ERROR;
  return outcome(false, put_data(data));
}

// The limit of 1 makes the word a plain on/off flag.
HighRateFlag::HighRateFlag(MessageGenerator* generator)
    : PlainWordItem(generator, HIGH_RATE_FLAG, MSG_HIGH_RATE, 0, 1) {}

// With 0xFFFF as the limit any 16-bit data is accepted.
MiraOptionWord::MiraOptionWord(MessageGenerator* generator)
    : PlainWordItem(generator, MIRA_OPTION_WORD, MSG_MIRA_OPTION, 1, 0xFFFF) {}

// The class passed here does not decide which identifiers match, since answers() and is_value()
// are both overridden below.
DiagnosticsWord::DiagnosticsWord(MessageGenerator* generator)
    : PlainWordItem(generator, kDiagnosticsClass, MSG_DIAGNOSTICS, 0, 0xFFFF) {}

// Any channel: the panels write it for the card they show.
bool DiagnosticsWord::answers(ControlId id) const { return in_block(id, BLOCK_DIAGNOSTICS); }
// As the parameter is 1 and not 0, get() returns the data without the message code.
bool DiagnosticsWord::is_value(ControlId id) const { return control_parameter(id) == 1; }

// ---- NovaOptionWord ------------------------------------------------------------

NovaOptionWord::NovaOptionWord(MessageGenerator* generator)
    : OneWordItem(generator, kNovaOptionClass, MSG_NOVA_OPTION, 31 * 8) {}

uint32_t NovaOptionWord::get(ControlId id, uint32_t& value) {
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  // The class test above can let through other parameters of the block; only the exact identifier
  // carries the value.
  if (id != NOVA_OPTION) return PMS_BAD_PARAMETER_ERROR;
  // The initial data 31 * 8 = 248 reads back as 31.
  value = (data() & 0xFF) / 8;
  return PMS_UNCHANGED;
}

uint32_t NovaOptionWord::set(ControlId id, uint32_t value) {
  if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
  if (id != NOVA_OPTION) return PMS_BAD_PARAMETER_ERROR;
  if (value > 31) return PMS_BAD_VALUE_ERROR;
  // The upper data byte is carried over. The largest value gives 248, so the product stays inside
  // the low byte; 5 is stored as 0x28.
  return outcome(false, put_data((data() & 0xFF00) | value * 8));
}

}  // namespace quenalto
