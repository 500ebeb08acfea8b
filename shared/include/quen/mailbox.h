// The DSP mailboxes and the card buffer block they live in, as the host and
// the card's DSP both see them.
//
// Two 4 KB mailboxes start the card buffer block: the MIB (message in block,
// DSP to host) and the MOB (message out block, host to DSP). Their first 64
// words carry DSP messages; each 24-bit DSP word sits in one 32-bit mailbox
// word shifted left by 8.
#pragma once

#include <cmath>
#include <cstdint>

namespace quen {

// ---- Card buffer block ------------------------------------------------------

inline constexpr uint32_t MAILBOX_BYTES = 0x1000;
inline constexpr uint32_t MIB_OFFSET = 0x00000;
inline constexpr uint32_t MOB_OFFSET = 0x01000;
inline constexpr uint32_t RING_BYTES = 0x10000;
inline constexpr uint32_t RING_PAIRS = 6;
constexpr uint32_t input_ring_offset(uint32_t pair) { return 0x02000 + pair * RING_BYTES; }
constexpr uint32_t output_ring_offset(uint32_t pair) { return 0x62000 + pair * RING_BYTES; }
inline constexpr uint32_t CARD_BUFFER_BYTES = 0xC2000;

// From byte 2048 of the MIB the DSP keeps the position counters of the pairs;
// the message words never reach that far.
constexpr uint32_t mib_input_position_offset(uint32_t pair) { return 2048 + 4 * pair; }
constexpr uint32_t mib_output_position_offset(uint32_t pair) { return 2072 + 4 * pair; }

// ---- MIDI rings ---------------------------------------------------------------
//
// Two byte rings in the mailboxes carry a card's MIDI. Each ring word holds
// three MIDI bytes in its bytes 1 to 3 (byte 0 unused, as the DSP's 24-bit
// words sit in the upper three bytes). Offsets are bytes from the start of the
// MIB or MOB.
inline constexpr uint32_t MOB_MIDI_OUT_RING = 2048;         // 3 words, written by the host
inline constexpr uint32_t MOB_MIDI_OUT_WRITE_INDEX = 2061;  // next slot the host writes
inline constexpr uint32_t MOB_MIDI_IN_READ_INDEX = 2062;    // next slot the host reads
inline constexpr uint32_t MIB_MIDI_IN_RING = 2096;          // 11 words, written by the DSP
inline constexpr uint32_t MIB_MIDI_OUT_READ_INDEX = 2141;   // next slot the DSP reads
inline constexpr uint32_t MIB_MIDI_IN_WRITE_INDEX = 2142;   // next slot the DSP writes
inline constexpr uint32_t MIDI_OUT_SLOTS = 9;
inline constexpr uint32_t MIDI_IN_SLOTS = 33;
// The MOB bytes of the MIDI-out ring and the host's indices, cleared when the
// service takes a card's MIDI on.
inline constexpr uint32_t MOB_MIDI_FIRST = 2048;
inline constexpr uint32_t MOB_MIDI_END = 2096;
// Bits 8-31: a 24-bit count of 32-frame units since the firmware started.
inline constexpr uint32_t MIB_TIME_COUNTER = 2144;

// The byte of slot `i` of the ring that starts at `ring`.
constexpr uint32_t midi_slot_offset(uint32_t ring, uint32_t i) { return ring + 4 * (i / 3) + i % 3 + 1; }

// The time-code position request (host to card) and the first bytes of the
// card's 17-byte report; the card echoes a request with 0x0E in place of 0x48.
inline constexpr uint8_t MIDI_POSITION_REQUEST[9] = {0xF0, 0x00, 0x00, 0x0E, 0x08, 0x00, 0x0E, 0x01, 0xF7};
inline constexpr uint8_t MIDI_POSITION_REPORT_HEAD[8] = {0xF0, 0x00, 0x00, 0x0E, 0x08, 0x00, 0x48, 0x01};
inline constexpr uint32_t MIDI_POSITION_REPORT_BYTES = 17;

// Card buffer map (CardBufferMap): the 31-word reply of the buffer-mapping
// requests. Word 0 is the driver's result (0 ok); words 5-18 are addresses in
// the caller's process, words 19-30 bus addresses of the rings.
inline constexpr uint32_t BUFFER_MAP_WORDS = 31;
inline constexpr uint32_t MAP_RESULT = 0;
inline constexpr uint32_t MAP_MIB_SIZE = 1;
inline constexpr uint32_t MAP_MOB_SIZE = 2;
inline constexpr uint32_t MAP_INPUT_RING_SIZE = 3;
inline constexpr uint32_t MAP_OUTPUT_RING_SIZE = 4;
inline constexpr uint32_t MAP_MIB_ADDRESS = 5;
inline constexpr uint32_t MAP_MOB_ADDRESS = 6;
inline constexpr uint32_t MAP_INPUT_RING_ADDRESS = 7;    // + pair, 6 words
inline constexpr uint32_t MAP_OUTPUT_RING_ADDRESS = 13;  // + pair
inline constexpr uint32_t MAP_INPUT_RING_PHYSICAL = 19;  // + pair
inline constexpr uint32_t MAP_OUTPUT_RING_PHYSICAL = 25; // + pair

struct CardBufferMap {
  uint32_t words[BUFFER_MAP_WORDS];
};
static_assert(sizeof(CardBufferMap) == 124);

// ---- DSP words and messages ---------------------------------------------------

inline constexpr uint32_t DSP_WORD_MASK = 0xFFFFFF;
constexpr uint32_t to_mailbox_word(uint32_t dsp_word) { return dsp_word << 8; }
constexpr uint32_t from_mailbox_word(uint32_t mailbox_word) { return mailbox_word >> 8; }

// 1.23 fixed point: the value clamped to -1 .. 1 - 2^-23, scaled by 2^23,
// rounded to the nearest step (halves up), as a 24-bit two's complement word.
// NaN gives 0.
inline uint32_t dsp_fixed(double value) {
  constexpr double kLowest = -1.0;
  constexpr double kHighest = 0.99999988079071;
  if (std::isnan(value)) return 0;
  if (value < kLowest) value = kLowest;
  if (value > kHighest) value = kHighest;
  const auto scaled = static_cast<int32_t>(std::floor(value * 8388608.0 + 0.5));
  return static_cast<uint32_t>(scaled) & DSP_WORD_MASK;
}

// Message words in one mailbox: 64, of which a message uses at most 63.
inline constexpr uint32_t MAILBOX_MESSAGE_WORDS = 64;
inline constexpr uint32_t MAX_MESSAGE_WORDS = 63;

// A message's header is code << 16 | count. For a block message the count is
// its total number of words, header included; a one-word message carries its
// data in the low 16 bits instead.
constexpr uint32_t dsp_header(uint32_t code, uint32_t count) { return (code & 0xFF) << 16 | (count & 0xFFFF); }
constexpr uint32_t message_code(uint32_t header) { return (header >> 16) & 0xFF; }
constexpr uint32_t message_count(uint32_t header) { return header & 0xFFFF; }

// Codes 0x80 to 0xBF are one-word messages (0x83 stop, 0x84 output levels,
// 0x85 options, 0x86 input source, 0x87 stereo link, 0x88 high rate, 0x89,
// 0x8A, 0x8B buffer size, 0x96 Mira option); 0xC0 and up are blocks.
constexpr bool is_one_word_code(uint32_t code) { return code >= 0x80 && code <= 0xBF; }

inline constexpr uint32_t MSG_STOP = 0x83;
inline constexpr uint32_t MSG_OUTPUT_LEVELS = 0x84;
inline constexpr uint32_t MSG_OPTIONS = 0x85;
inline constexpr uint32_t MSG_INPUT_SOURCE = 0x86;
inline constexpr uint32_t MSG_STEREO_LINK = 0x87;
inline constexpr uint32_t MSG_HIGH_RATE = 0x88;
inline constexpr uint32_t MSG_DIAGNOSTICS = 0x89;
inline constexpr uint32_t MSG_NOVA_OPTION = 0x8A;
inline constexpr uint32_t MSG_BUFFER_SIZE = 0x8B;
inline constexpr uint32_t MSG_MIRA_OPTION = 0x96;
inline constexpr uint32_t MSG_MAIN_BLOCK = 0xC0;
inline constexpr uint32_t MSG_MONITOR_MIX = 0xC4;
inline constexpr uint32_t MSG_ROUTING = 0xC5;
inline constexpr uint32_t MSG_COMPRESSOR = 0xC7;
inline constexpr uint32_t MSG_EQUALISER = 0xC8;
inline constexpr uint32_t MSG_REVERB_TAPS = 0xCA;
inline constexpr uint32_t MSG_REVERB = 0xCB;
inline constexpr uint32_t MSG_INPUT_SECTION = 0xCC;
inline constexpr uint32_t MSG_CHANNEL_LEVEL = 0xCD;
inline constexpr uint32_t MSG_REVERB_SEND = 0xCE;
inline constexpr uint32_t MSG_PAN = 0xCF;
inline constexpr uint32_t MSG_START = 0xD0;

// The main block says 27 words in its header but always travels as 63, the
// words past 26 being 0, so it fills a mailbox alone.
inline constexpr uint32_t MAIN_BLOCK_HEADER = 0xC0001B;
inline constexpr uint32_t MAIN_BLOCK_POSTED_WORDS = 63;

// Words a message with this header occupies in a mailbox; 0 for a header
// that cannot start a message (the terminating 0 word, or a block whose count
// is 0).
constexpr uint32_t message_length(uint32_t header) {
  const uint32_t code = message_code(header);
  if (header == 0) return 0;
  if (is_one_word_code(code)) return 1;
  if (code == MSG_MAIN_BLOCK) return MAIN_BLOCK_POSTED_WORDS;
  return message_count(header);
}

// ---- MIB words the service reads (after the shift right by 8) ----------------

inline constexpr uint32_t MIB_CLOCK_PERIOD_COUNT = 13;
inline constexpr uint32_t MIB_DSP_VERSION = 14;
inline constexpr uint32_t MIB_STATUS_WORD = 16;

// Bits of the MIB status word.
inline constexpr uint32_t MIB_STATUS_MOB_CONSUMED = 1u << 0;
inline constexpr uint32_t MIB_STATUS_NO_SPDIF = 1u << 2;
inline constexpr uint32_t MIB_STATUS_NOVA = 1u << 12;
inline constexpr uint32_t MIB_STATUS_ALTO_PLUS_SUB_TYPE = 1u << 14;
inline constexpr uint32_t MIB_STATUS_SUB_MODEL = 1u << 22;  // Quen Sola or Vireo Kappa

}  // namespace quen
