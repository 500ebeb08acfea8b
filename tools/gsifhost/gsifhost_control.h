// Between the gsifhost tool and the GsifHost driver: the control codes of
// "\\.\GsifHost" and their records (little-endian 32-bit words, buffered).
#pragma once

#include <cstdint>

namespace gsifhost {

constexpr uint32_t host_ioctl(uint32_t function) { return 0x22u << 16 | function << 2; }

// Finds the interface, calls its interface callback and takes the object.
inline constexpr uint32_t IOCTL_HOST_FIND = host_ioctl(0x900);
// Any control code with the host's data buffer: in code, card, data words; out result, 258 data words.
inline constexpr uint32_t IOCTL_HOST_CONTROL = host_ioctl(0x901);
// Open: in card, rate flags, pair mask; out OpenAnswer. On success the host sets its callback.
inline constexpr uint32_t IOCTL_HOST_OPEN = host_ioctl(0x902);
// Set the period (0x100A): out result, period in frames.
inline constexpr uint32_t IOCTL_HOST_PERIOD = host_ioctl(0x903);
// Frames to play: in total frames, first frame, then frames (left word, right word).
inline constexpr uint32_t IOCTL_HOST_LOAD = host_ioctl(0x904);
// Start (0x1004), stop (0x1005), release (0x1003): out result.
inline constexpr uint32_t IOCTL_HOST_START = host_ioctl(0x905);
inline constexpr uint32_t IOCTL_HOST_STOP = host_ioctl(0x906);
inline constexpr uint32_t IOCTL_HOST_RELEASE = host_ioctl(0x907);
// What the callbacks saw: out Report.
inline constexpr uint32_t IOCTL_HOST_REPORT = host_ioctl(0x908);
// Releases the host's reference on the object (in: 1 to release the one the
// info handed over too): out the count the last Release left.
inline constexpr uint32_t IOCTL_HOST_DROP = host_ioctl(0x909);

inline constexpr uint32_t kControlDataWords = 258;  // the host's data buffer, as the interface wants it
inline constexpr uint32_t kMaxFrames = 1u << 20;       // frames the host keeps
inline constexpr uint32_t kLoadChunkFrames = 1u << 16;  // frames per IOCTL_HOST_LOAD
inline constexpr uint32_t kFirstOffsets = 32;

enum FindResult : uint32_t {
  FIND_OK = 0,
  FIND_NO_INTERFACE = 1,   // no enabled device interface of the class
  FIND_NO_VALUES = 2,      // its key lacks the two values
  FIND_NO_OBJECT = 3,      // the callback gave no object
  FIND_REFUSED = 4,        // the object did not take the interface id
};

struct FindAnswer {
  uint32_t result;
  uint32_t card_count;
  uint32_t object;              // its address, as info word 16 gave it
  char file_name[16];           // info bytes 0..15
  uint32_t unknown_ok;          // QueryInterface with IUnknown gave the object
  uint32_t other_status;        // QueryInterface with another id: its status
  uint32_t other_out;           // and what it wrote (0: null)
};

struct OpenAnswer {
  uint32_t result;
  uint32_t ring_address[6];     // data words 64..69
  uint32_t ring_size;           // data word 256
  uint32_t elapsed_ms;          // machine time the open took
};

struct Report {
  uint32_t callbacks;
  uint32_t first_offsets[kFirstOffsets];
  uint32_t last_offset;
  uint32_t offset_breaks;       // offsets that were not the last one plus the period, modulo the ring
  uint32_t bad_offsets;         // offsets whose period does not fit in the ring (not written)
  uint32_t frames_written;      // frames the callbacks took from the loaded ones, per pair
  uint32_t first_ms, last_ms;   // machine time of the first and last callback
  uint32_t burst;               // callbacks at the machine time of the first one
  uint32_t ring_offset;         // what 0x1007 answers now
  uint32_t period_bytes;
};

}  // namespace gsifhost
