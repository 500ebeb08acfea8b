// Futex calls on 32-bit words in shared memory: waking one word, and waiting on
// several words at once (futex_waitv) until one of them changes or a deadline.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>

namespace k32::futex {

inline constexpr size_t kMaxWords = 128;

struct Word {
  const uint32_t* address;
  uint32_t expected;
};

// Wakes every thread of any process asleep on `word`.
void wake_all(const uint32_t* word);

// Sleeps while every word holds its expected value, until `deadline`
// (CLOCK_MONOTONIC, absolute; nullptr for none). Returns early, without
// saying why, on a change, a wake-up, a signal or the deadline: the caller
// checks its conditions again.
void wait_any(const Word* words, size_t count, const timespec* deadline);

// CLOCK_MONOTONIC in nanoseconds, and the timespec of a nanosecond count.
int64_t monotonic_ns();
timespec to_timespec(int64_t ns);

}  // namespace k32::futex
