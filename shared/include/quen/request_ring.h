// The driver request ring (DriverRequestRing): requests only the service can
// carry out, posted by the kernel driver and taken by the service, which maps
// the ring into its own process and answers each request with
// IOCTL_SIGNAL_EVENT.
//
// A 28-byte header, then 50 entries of 24 bytes. The ring sits alone on a
// page, which user mode can write: neither side trusts the header's layout
// words, each keeps to the constants here, and every count read from the
// ring is range-checked by its user.
//
// The 64-bit counts lie at offsets 12 and 20, which are not 8-byte aligned,
// so each is kept as two 32-bit words, low word first. The writer of a count
// stores the low word, then the high one; a reader takes high, low, high and
// reads again while the high words differ. A count being carried into its
// high word can then only be seen too small, never too large.
#pragma once

#include <cstdint>

namespace quen {

inline constexpr uint32_t REQUEST_RING_ENTRY_OFFSET = 28;
inline constexpr uint32_t REQUEST_RING_ENTRY_SIZE = 24;
inline constexpr uint32_t REQUEST_RING_CAPACITY = 50;
inline constexpr uint32_t REQUEST_RING_BYTES = REQUEST_RING_ENTRY_OFFSET + REQUEST_RING_CAPACITY * REQUEST_RING_ENTRY_SIZE;  // 1228
static_assert(REQUEST_RING_BYTES == 1228);

// Header words (32-bit word indices).
inline constexpr uint32_t REQUEST_RING_WORD_ENTRY_OFFSET = 0;
inline constexpr uint32_t REQUEST_RING_WORD_ENTRY_SIZE = 1;
inline constexpr uint32_t REQUEST_RING_WORD_CAPACITY = 2;
inline constexpr uint32_t REQUEST_RING_WORD_WRITE_COUNT = 3;  // low, then high at 4
inline constexpr uint32_t REQUEST_RING_WORD_READ_COUNT = 5;   // low, then high at 6

// DriverRequestCode.
inline constexpr uint32_t REQUEST_ALLOCATE = 1;
inline constexpr uint32_t REQUEST_RELEASE = 2;
inline constexpr uint32_t REQUEST_START = 3;
inline constexpr uint32_t REQUEST_STOP = 4;
inline constexpr uint32_t REQUEST_SET_RATE = 5;     // value 1: rate in 0.1 Hz
inline constexpr uint32_t REQUEST_SET_CONTROL = 7;  // value 1: control id, value 2: value

// One entry (DriverRequest). For codes 1-4 value 1 is the input pair mask
// and value 2 the output pair mask.
struct DriverRequest {
  uint32_t code;
  uint32_t card;
  uint32_t value1;
  uint32_t value2;
  uint32_t success_token;  // the service signals this one when the request succeeded
  uint32_t failure_token;  // and this one when it failed
};
static_assert(sizeof(DriverRequest) == REQUEST_RING_ENTRY_SIZE);

// The words of a mapped ring, as both sides reach them.
inline uint32_t ring_load_word(const volatile uint32_t* ring, uint32_t index) {
  return __atomic_load_n(const_cast<const uint32_t*>(ring) + index, __ATOMIC_ACQUIRE);
}
inline void ring_store_word(volatile uint32_t* ring, uint32_t index, uint32_t value) {
  __atomic_store_n(const_cast<uint32_t*>(ring) + index, value, __ATOMIC_RELEASE);
}

inline uint64_t ring_load_count(const volatile uint32_t* ring, uint32_t low_index) {
  uint32_t high = ring_load_word(ring, low_index + 1);
  uint32_t low = 0;
  for (int tries = 0; tries < 4; ++tries) {
    low = ring_load_word(ring, low_index);
    uint32_t again = ring_load_word(ring, low_index + 1);
    if (again == high) break;
    high = again;
  }
  return uint64_t{high} << 32 | low;
}

inline void ring_store_count(volatile uint32_t* ring, uint32_t low_index, uint64_t value) {
  ring_store_word(ring, low_index, static_cast<uint32_t>(value));
  ring_store_word(ring, low_index + 1, static_cast<uint32_t>(value >> 32));
}

// True when the header's layout words are the ring's.
inline bool request_ring_header_valid(const volatile uint32_t* ring) {
  return ring_load_word(ring, REQUEST_RING_WORD_ENTRY_OFFSET) == REQUEST_RING_ENTRY_OFFSET &&
         ring_load_word(ring, REQUEST_RING_WORD_ENTRY_SIZE) == REQUEST_RING_ENTRY_SIZE &&
         ring_load_word(ring, REQUEST_RING_WORD_CAPACITY) == REQUEST_RING_CAPACITY;
}

// The driver's status words, after the ring on the same page, which the
// service reads without a request:
// - each card's DSP status bits 3-5 as the driver's last register read found
//   them. The driver reads them once a millisecond, right after the card's
//   period, and after every request of its hardware queue, so they are never
//   older than an answer the service had from it; a card not ready reads 0,
//   as its status request would answer;
// - whether IOCTL_GSIF_TICK has periods to process (0: a GSIF host has no
//   started pairs with a callback, and the tick would do nothing).
// - the MIB hand-backs the service posts instead of issuing IOCTL_CMD_63:
//   the service writes the next number of card n's sequence into its posted
//   word; right before the card's next period the driver issues command 63
//   for it (when the card's hardware queue is free then, else before a later
//   period), writes the command's status word into the card's result word and
//   then the number it carried out into the done word.
// The words hold while the kept word is DRIVER_STATUS_KEPT.
inline constexpr uint32_t DRIVER_STATUS_WORD_KEPT = 320;  // byte offset 1280
inline constexpr uint32_t CARD_STATUS_WORD_FIRST = 321;   // card n at 321 + n
inline constexpr uint32_t DRIVER_STATUS_WORD_GSIF = 325;
inline constexpr uint32_t HAND_BACK_POSTED_FIRST = 326;   // card n at 326 + n, the service's
inline constexpr uint32_t HAND_BACK_RESULT_FIRST = 330;   // card n at 330 + n, the driver's
inline constexpr uint32_t HAND_BACK_DONE_FIRST = 334;     // card n at 334 + n, the driver's
inline constexpr uint32_t DRIVER_STATUS_KEPT = 0x53544B32;
inline constexpr uint32_t CARD_STATUS_BITS = 0x38;  // bits 3, 4 and 5
static_assert(DRIVER_STATUS_WORD_KEPT * 4 >= REQUEST_RING_BYTES && (HAND_BACK_DONE_FIRST + 4) * 4 <= 4096);

// Byte offset of the entry that holds request number `count`.
constexpr uint32_t request_ring_entry_at(uint64_t count) {
  return REQUEST_RING_ENTRY_OFFSET + static_cast<uint32_t>(count % REQUEST_RING_CAPACITY) * REQUEST_RING_ENTRY_SIZE;
}

}  // namespace quen
