/*
 * Holds the card's clock setting in packed message words with no second copy, so the clock code is
 * worked out from the clock word and the rate word at each read. clock_code() is the one decoder:
 * get() and internal_rate() both build on it, and the source table used in set() has to stay its
 * inverse. Client writes go through put() and outcome(), while place_rings() stores the ring
 * addresses straight into the message. A change made through set() is reported as
 * PMS_CHANGED_REFRESH.
 */
#include "main_block.h"

#include "quen/control_id.h"

namespace quenalto {

using namespace quen;

namespace {

constexpr uint32_t kSourceMask = 0xF;
constexpr uint32_t kProfessional = 0x80;
constexpr uint32_t kFirstRingWord = 1;
constexpr uint32_t kLastRingWord = 24;

// Clock word source bits of each clock code 0-9.
constexpr uint32_t kSourceOfCode[] = {0, 4, 8, 1, 12, 2, 3, 3, 3, 12};

// Rate word each clock code writes, when it writes one.
constexpr bool writes_rate(uint32_t code) { return code == CLOCK_96K || code == CLOCK_88K2 || (code >= 6 && code <= 8); }
// Call it only for codes that writes_rate() accepts: for a code below CLOCK_WORD the unsigned
// subtraction in the default case would wrap.
constexpr uint32_t rate_of_code(uint32_t code) {
  switch (code) {
    case CLOCK_96K: return 96000;
    case CLOCK_88K2: return 88200;
    default: return code - CLOCK_WORD;  // word-clock modes 0, 1, 2
  }
}

}  // namespace

MainBlock::MainBlock(MessageGenerator* generator)
    : DspItem(generator, kWords, message_, MAIN_BLOCK_WORDS, MSG_MAIN_BLOCK, MAIN_BLOCK_NOTIFY_CODES) {
  // The array's zero initialiser runs after the base constructor, so these words can only be
  // filled here in the body.
  message_[0] = MAIN_BLOCK_HEADER;
  message_[kClockWord] = kInitialClockWord;
}

void MainBlock::place_rings(const CardBufferMap& map) {
  const uint32_t* w = map.words;
  for (uint32_t n = 0; n < RING_PAIRS; ++n) {
    const uint32_t in = w[MAP_INPUT_RING_PHYSICAL + n];
    const uint32_t out = w[MAP_OUTPUT_RING_PHYSICAL + n];
    // The address is split because a DSP word holds 24 bits: its top byte takes the place of the
    // size's cleared low byte. With size 0x4000 and address 0x12345678 the two words are 0x4012
    // and 0x345678. Pair n fills words 2n + 1 and 2n + 2 for input, and the same places 12 words
    // on for output.
    message_[2 * n + 1] = ((w[MAP_INPUT_RING_SIZE] & ~0xFFu) | in >> 24) & DSP_WORD_MASK;
    message_[2 * n + 2] = in & DSP_WORD_MASK;
    message_[2 * n + 13] = ((w[MAP_OUTPUT_RING_SIZE] & ~0xFFu) | out >> 24) & DSP_WORD_MASK;
    message_[2 * n + 14] = out & DSP_WORD_MASK;
  }
}

uint32_t MainBlock::clock_code() const {
  const uint32_t rate = message_[kRateWord];
  switch (message_[kClockWord] & kSourceMask) {
    case 1: return CLOCK_SPDIF;
    case 2: return CLOCK_ADAT;
    // The three word-clock modes share source 3, so the low bits of the rate word tell them apart.
    case 3: return (rate & 0xF) == 1 ? CLOCK_WORD_96K : (rate & 0xF) == 2 ? CLOCK_WORD_2X : CLOCK_WORD;
    case 4: return CLOCK_44K1;
    case 8: return CLOCK_48K;
    // Source 12 is shared too. The two fixed clocks store Hz and a rate of its own stores 0.1 Hz,
    // so 96 kHz set as its own rate is 960000 and does not match 96000.
    case 12: return rate == 88200 ? CLOCK_88K2 : rate == 96000 ? CLOCK_96K : kOwnRate;
    // Source 0, and source values that no clock code produces, read as 32 kHz.
    default: return CLOCK_32K;
  }
}

uint32_t MainBlock::internal_rate() const {
  switch (clock_code()) {
    case CLOCK_32K: return 320000;
    case CLOCK_44K1: return 441000;
    case CLOCK_48K: return 480000;
    case CLOCK_96K: return 960000;
    case CLOCK_88K2: return 882000;
    // Already in 0.1 Hz, so it needs no conversion.
    case kOwnRate: return message_[kRateWord];
    default: return 0;
  }
}

uint32_t MainBlock::get(ControlId id, uint32_t& value) {
  switch (id) {
    case SET_CARD_SYNC_MODE:
      // A rate of its own reads as code 4, as the clock word says "rate in word 26".
      value = clock_code() == kOwnRate ? CLOCK_96K : clock_code();
      return PMS_UNCHANGED;
    case SET_CARD_SAMPLE_RATE:
      // In 0.1 Hz, also after codes 4 and 9 wrote their rate in Hz.
      value = clock_code() == CLOCK_96K || clock_code() == CLOCK_88K2 ? message_[kRateWord] * 10 : message_[kRateWord];
      return PMS_UNCHANGED;
    case SET_SPDIF_PROFESSIONAL:
      value = (message_[kClockWord] & kProfessional) != 0 ? 1 : 0;
      return PMS_UNCHANGED;
    default:
      return DspItem::get(id, value);
  }
}

uint32_t MainBlock::set(ControlId id, uint32_t value) {
  uint32_t result;
  switch (id) {
    case SET_CARD_SYNC_MODE: {
      if (value > CLOCK_88K2) return PMS_BAD_VALUE_ERROR;
      // The check above keeps the index inside the ten-entry table. Only the source bits are
      // replaced, so the professional bit survives: code 4 turns the initial 0x14 into 0x1C.
      bool changed = put(kClockWord, (message_[kClockWord] & ~kSourceMask) | kSourceOfCode[value]);
      if (writes_rate(value)) changed |= put(kRateWord, rate_of_code(value));
      result = outcome(false, changed);
      break;
    }
    case SET_CARD_SAMPLE_RATE: {
      // The rate has to fit one 24-bit DSP word.
      if (value == 0 || value > DSP_WORD_MASK) return PMS_BAD_VALUE_ERROR;
      bool changed = put(kRateWord, value);
      // Borrows the source bits of the 96 kHz code; the rate word then lets clock_code() tell the
      // two apart.
      changed |= put(kClockWord, (message_[kClockWord] & ~kSourceMask) | kSourceOfCode[CLOCK_96K]);
      result = outcome(false, changed);
      break;
    }
    case SET_SPDIF_PROFESSIONAL:
      if (value > 1) return PMS_BAD_VALUE_ERROR;
      result = outcome(false, put(kClockWord, (message_[kClockWord] & ~kProfessional) | (value != 0 ? kProfessional : 0)));
      break;
    default: {
      if (!answers_class(id)) return PMS_UNKNOWN_CONTROL_ERROR;
      const uint32_t word = control_parameter(id);
      if (word >= kFirstRingWord && word <= kLastRingWord) return PMS_BAD_PARAMETER_ERROR;
      result = set_raw_word(word, value);
      break;
    }
  }
  // Errors and PMS_UNCHANGED pass through as they are.
  return result == PMS_CHANGED ? PMS_CHANGED_REFRESH : result;
}

}  // namespace quenalto
