#include "futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

// futex_waitv arrived in Linux 5.16; older headers lack some of its names.
#ifndef SYS_futex_waitv
#define SYS_futex_waitv 449
#endif
#ifndef FUTEX2_SIZE_U32
#define FUTEX2_SIZE_U32 0x02
#endif

namespace k32::futex {
namespace {

struct WaitEntry {  // the kernel's struct futex_waitv
  uint64_t val;
  uint64_t uaddr;
  uint32_t flags;
  uint32_t reserved;
};
static_assert(sizeof(WaitEntry) == 24);

bool g_waitv_missing = false;

}  // namespace

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

timespec to_timespec(int64_t ns) {
  if (ns < 0) ns = 0;
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

void wake_all(const uint32_t* word) {
  // Shared (not private) futexes: the words live in memory shared between processes.
  syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void wait_any(const Word* words, size_t count, const timespec* deadline) {
  if (count == 0) {
    if (deadline) clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, deadline, nullptr);
    return;
  }
  if (count > kMaxWords) count = kMaxWords;
  if (!g_waitv_missing) {
    WaitEntry entries[kMaxWords];
    for (size_t i = 0; i < count; ++i)
      entries[i] = {words[i].expected, reinterpret_cast<uint64_t>(words[i].address), FUTEX2_SIZE_U32, 0};
    long r = syscall(SYS_futex_waitv, entries, static_cast<unsigned>(count), 0u, deadline, CLOCK_MONOTONIC);
    if (r >= 0 || errno != ENOSYS) return;
    g_waitv_missing = true;
  }
  // Kernels without futex_waitv: sleep on the first word in short slices so
  // changes of the others are seen soon.
  int64_t slice_end = monotonic_ns() + 1'000'000;
  if (deadline) {
    int64_t d = int64_t{deadline->tv_sec} * 1'000'000'000 + deadline->tv_nsec;
    if (d < slice_end) slice_end = d;
  }
  for (size_t i = 0; i < count; ++i)
    if (__atomic_load_n(words[i].address, __ATOMIC_ACQUIRE) != words[i].expected) return;
  int64_t left = slice_end - monotonic_ns();
  if (left <= 0) return;
  timespec rel = to_timespec(left);
  syscall(SYS_futex, words[0].address, FUTEX_WAIT, words[0].expected, &rel, nullptr, 0);
}

}  // namespace k32::futex
