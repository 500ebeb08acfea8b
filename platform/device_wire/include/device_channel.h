// The shared-memory channel of a device connection: small I/O control
// requests and their answers cross between a process's device-access code
// (kernel32) and the kernel host through a block both map, with a futex wake
// each way, instead of through the connection's socket.
//
// The caller makes the block (a memfd of kChannelBytes) and hands it to the
// host with a Channel message on the connection; from the host's ChannelDone
// on, the connection may carry requests either way. A request whose buffers
// do not fit the block still goes through the socket.
//
// The state word says whose turn it is:
//   Idle     nothing under way
//   Request  the caller posted a request (header words and data written)
//   Running  the host took it (or the caller answered a callback)
//   Callback the host asks the caller to read one request of its own on the
//            socket (map or unmap a view, name a handle) and answer it there
//   Done     the host wrote the answer (status, information, data)
//   Socket   the caller is about to send a message on the socket
// The side that changes the word wakes the other, when the other said it
// sleeps: each side has a word of its own that it sets before it sleeps on
// the state word (and looks at the state once more), so neither side makes a
// wake call for a side that is still looking. Each side reads the other's
// header words once, and the host checks every length before it uses one: a
// process can only spoil its own requests by writing into its block.
//
// The data area holds, for a buffered request, one buffer of
// max(input, output) bytes; for METHOD_NEITHER the input at 0 and the output
// at the next 16-byte boundary after it.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace device_wire {

inline constexpr uint32_t kChannelBytes = 68 * 1024;
inline constexpr uint32_t kChannelDataOffset = 64;
inline constexpr uint32_t kChannelDataBytes = kChannelBytes - kChannelDataOffset;

enum class ChannelState : uint32_t { Idle = 0, Request = 1, Running = 2, Callback = 3, Done = 4, Socket = 5 };

struct ChannelBlock {
  uint32_t state;
  // Written by the caller with a request.
  uint32_t code;
  uint32_t input_length;
  uint32_t output_length;
  // Written by the host with the answer.
  int32_t status;
  uint32_t data_length;
  uint64_t information;
  // Set by a side while it sleeps on the state word (or is about to).
  uint32_t caller_sleeps;
  uint32_t host_sleeps;
  uint8_t reserved[kChannelDataOffset - 40];
};
static_assert(sizeof(ChannelBlock) == kChannelDataOffset);

// Where the output buffer of a request lies in the data area, and whether
// the request fits the channel at all.
inline uint64_t channel_output_at(bool neither, uint64_t input_length) {
  return neither ? (input_length + 15) & ~uint64_t{15} : 0;
}
inline bool channel_fits(bool neither, uint64_t input_length, uint64_t output_length) {
  const uint64_t end = neither ? channel_output_at(true, input_length) + output_length
                               : (input_length > output_length ? input_length : output_length);
  return end <= kChannelDataBytes;
}

inline uint8_t* channel_data(ChannelBlock* block) { return reinterpret_cast<uint8_t*>(block) + kChannelDataOffset; }

inline ChannelState channel_state(const ChannelBlock* block) {
  return static_cast<ChannelState>(__atomic_load_n(&block->state, __ATOMIC_ACQUIRE));
}

// Which side of the channel a thread is.
enum class ChannelSide { Caller, Host };

inline uint32_t* channel_sleeps(ChannelBlock* block, ChannelSide side) {
  return side == ChannelSide::Caller ? &block->caller_sleeps : &block->host_sleeps;
}

// Sets the state and wakes the other side if it sleeps. True when it did:
// an answer from a side that was asleep is not coming within microseconds.
inline bool channel_set(ChannelBlock* block, ChannelState state, ChannelSide self) {
  // Sequentially consistent with the sleeper's flag store and state load:
  // either the sleeper sees the new state or this sees its flag.
  __atomic_store_n(&block->state, static_cast<uint32_t>(state), __ATOMIC_SEQ_CST);
  const ChannelSide other = self == ChannelSide::Caller ? ChannelSide::Host : ChannelSide::Caller;
  if (__atomic_load_n(channel_sleeps(block, other), __ATOMIC_SEQ_CST) == 0) return false;
  syscall(SYS_futex, &block->state, FUTEX_WAKE, 1, nullptr, nullptr, 0);
  return true;
}

// Waits while the state is `seen`: first looking for up to `spin_us` (the
// other side often answers within microseconds, sooner than a sleeping
// thread is woken), then asleep for at most `timeout_ms`. Returns early on a
// change or a signal; the caller looks at the state again.
inline void channel_wait(ChannelBlock* block, ChannelState seen, ChannelSide self, int spin_us, int timeout_ms) {
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (spin_us > 0) {
    for (int i = 0; i < 16; ++i) {
      if (channel_state(block) != seen) return;
      __builtin_ia32_pause();
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t spun_ns = (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec);
    if (spun_ns >= spin_us * 1000LL) break;
  }
  uint32_t* sleeps = channel_sleeps(block, self);
  __atomic_store_n(sleeps, 1u, __ATOMIC_SEQ_CST);
  if (__atomic_load_n(&block->state, __ATOMIC_SEQ_CST) == static_cast<uint32_t>(seen)) {
    timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    syscall(SYS_futex, &block->state, FUTEX_WAIT, static_cast<uint32_t>(seen), &timeout, nullptr, 0);
  }
  __atomic_store_n(sleeps, 0u, __ATOMIC_RELAXED);
}

}  // namespace device_wire
