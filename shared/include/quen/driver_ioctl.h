// The kernel driver's control codes, its private result codes and the
// records its control codes exchange with user mode.
//
// User mode opens "\\.\QuenPhysDevice0" and names the card by its index in
// input word 0; every device answers for every card. Inputs and outputs are
// arrays of little-endian 32-bit words.
#pragma once

#include <cstdint>

namespace quen {

inline constexpr const char* DRIVER_DEVICE_PATH = "\\\\.\\QuenPhysDevice0";

// A code is device type 0x22, any access, function 0x800 + n, and the
// transfer method (0 buffered, 3 neither).
constexpr uint32_t driver_ioctl(uint32_t function, uint32_t method = 0) {
  return 0x22u << 16 | function << 2 | method;
}

inline constexpr uint32_t IOCTL_CHECK_CARD = driver_ioctl(0x800);             // 0x222000
inline constexpr uint32_t IOCTL_CHECK_CARD_B = driver_ioctl(0x801);           // 0x222004
inline constexpr uint32_t IOCTL_MAP_BUFFERS_B = driver_ioctl(0x802);          // 0x222008
inline constexpr uint32_t IOCTL_MAP_BUFFERS = driver_ioctl(0x803);            // 0x22200C
inline constexpr uint32_t IOCTL_CMD_61 = driver_ioctl(0x804);                 // 0x222010
inline constexpr uint32_t IOCTL_CMD_63 = driver_ioctl(0x805);                 // 0x222014
inline constexpr uint32_t IOCTL_CMD_77 = driver_ioctl(0x806);                 // 0x222018
inline constexpr uint32_t IOCTL_ANNOUNCE_BUFFERS = driver_ioctl(0x807);       // 0x22201C
inline constexpr uint32_t IOCTL_STATUS_BIT3 = driver_ioctl(0x808);            // 0x222020
inline constexpr uint32_t IOCTL_STATUS_BIT4 = driver_ioctl(0x809);            // 0x222024
inline constexpr uint32_t IOCTL_NOP_A = driver_ioctl(0x80A);                  // 0x222028
inline constexpr uint32_t IOCTL_NOP_B = driver_ioctl(0x80B);                  // 0x22202C
inline constexpr uint32_t IOCTL_CMD_805B = driver_ioctl(0x80C);               // 0x222030
inline constexpr uint32_t IOCTL_SELECT_DOWNLOAD_CARD = driver_ioctl(0x80D);   // 0x222034
inline constexpr uint32_t IOCTL_DOWNLOAD_BLOCK = driver_ioctl(0x80E);         // 0x222038
inline constexpr uint32_t IOCTL_GET_CARD_COUNT = driver_ioctl(0x80F);         // 0x22203C
inline constexpr uint32_t IOCTL_NOP_C = driver_ioctl(0x810);                  // 0x222040
inline constexpr uint32_t IOCTL_GET_PCI_INFO = driver_ioctl(0x811);           // 0x222044
inline constexpr uint32_t IOCTL_STATUS_BIT5 = driver_ioctl(0x812);            // 0x222048
inline constexpr uint32_t IOCTL_CMD_8001 = driver_ioctl(0x813);               // 0x22204C
inline constexpr uint32_t IOCTL_TAKE_STATE_A = driver_ioctl(0x814);           // 0x222050
inline constexpr uint32_t IOCTL_GET_STATE_B = driver_ioctl(0x815);            // 0x222054
inline constexpr uint32_t IOCTL_SET_STATE_B = driver_ioctl(0x816);            // 0x222058
inline constexpr uint32_t IOCTL_SET_CARD_INFO = driver_ioctl(0x817);          // 0x22205C
inline constexpr uint32_t IOCTL_GET_CARD_INFO = driver_ioctl(0x818);          // 0x222060
inline constexpr uint32_t IOCTL_MAP_BUFFERS_KERNEL = driver_ioctl(0x819);     // 0x222064
inline constexpr uint32_t IOCTL_RING_REQUEST_1 = driver_ioctl(0x81A);         // 0x222068 allocate
inline constexpr uint32_t IOCTL_RING_REQUEST_2 = driver_ioctl(0x81B);         // 0x22206C release
inline constexpr uint32_t IOCTL_RING_REQUEST_4 = driver_ioctl(0x81C);         // 0x222070 stop
inline constexpr uint32_t IOCTL_RING_REQUEST_3 = driver_ioctl(0x81D);         // 0x222074 start
inline constexpr uint32_t IOCTL_RING_REQUEST_7 = driver_ioctl(0x81E);         // 0x222078 set control
inline constexpr uint32_t IOCTL_MAP_RING = driver_ioctl(0x81F);               // 0x22207C
inline constexpr uint32_t IOCTL_UNMAP_RING = driver_ioctl(0x820);             // 0x222080
inline constexpr uint32_t IOCTL_SIGNAL_EVENT = driver_ioctl(0x821);           // 0x222084
inline constexpr uint32_t IOCTL_GSIF_TICK = driver_ioctl(0x822, 3);           // 0x22208B
inline constexpr uint32_t IOCTL_GET_20 = driver_ioctl(0x823, 3);              // 0x22208F
inline constexpr uint32_t IOCTL_GET_20_B = driver_ioctl(0x824, 3);            // 0x222093

static_assert(IOCTL_CHECK_CARD == 0x222000 && IOCTL_MAP_BUFFERS == 0x22200C && IOCTL_SIGNAL_EVENT == 0x222084);
static_assert(IOCTL_GSIF_TICK == 0x22208B && IOCTL_GET_20_B == 0x222093);

// Private result codes, in output word 0 or as the request's completion
// status (a small success status: the caller's DeviceIoControl succeeds).
inline constexpr uint32_t DRIVER_OK = 0;
inline constexpr uint32_t DRIVER_REFUSED = 2;          // GSIF request refused
inline constexpr uint32_t DRIVER_BAD_CARD = 7;         // card index not below the card count
inline constexpr uint32_t DRIVER_NOT_READY = 9;        // buffers not ready, or the service did not confirm
inline constexpr uint32_t DRIVER_DSP_BUSY = 17;        // DSP busy, no answer in time, or the card is stopped
inline constexpr uint32_t DRIVER_DSP_NOT_READY = 18;   // DSP not ready for the next download word
inline constexpr uint32_t DRIVER_BLOCK_REJECTED = 19;  // DSP rejected a download block

inline constexpr uint32_t MAX_CARDS = 4;
// The longest download block the driver takes (the largest block of an image).
inline constexpr uint32_t MAX_DOWNLOAD_WORDS = 38000;

// Card PCI record (CardPciInfo), from the card's configuration header.
struct CardPciInfo {
  uint32_t bar0;          // header offset 0x10
  uint32_t rom_base;      // 0x30
  uint32_t subsystem_id;  // 0x2E; in IOCTL_SET_CARD_INFO and IOCTL_GET_CARD_INFO the card type code
  uint32_t revision;      // 0x08
  uint32_t cis;           // 0x28
};
static_assert(sizeof(CardPciInfo) == 20);

// Input of IOCTL_SET_CARD_INFO: the card, then its record with the type code.
struct CardInfoInput {
  uint32_t card;
  CardPciInfo info;
};
static_assert(sizeof(CardInfoInput) == 24);

// What the PCI identity says of a card.
inline constexpr uint16_t CARD_SUBSYSTEM_VENDOR = 0xDF1C;
inline constexpr uint16_t CARD_SUBSYSTEM_FIRST = 0x7F30;
inline constexpr uint16_t CARD_SUBSYSTEM_LAST = 0x7F37;

// The value IOCTL_GET_20 answers.
inline constexpr uint32_t GET_20_ANSWER = 20;

}  // namespace quen
