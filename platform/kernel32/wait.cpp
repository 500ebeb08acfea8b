// Waiting on kernel objects of any process of the machine.
//
// A wait takes its objects under the table lock when it can. When it cannot,
// it notes each object's `seq` word, spins briefly watching them (how long
// the thread's recent waits say is worth it), then counts
// itself among the objects' sleepers and sleeps in one futex_waitv on all the
// words (and on the caller's extra words and, for a timed wait, the clock's
// tick word), until one changes or the deadline passes; then it tries again.
#include "wait.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <climits>

#include "clock.h"
#include "futex.h"
#include "object_table.h"

namespace k32 {
namespace {
using namespace objects;

// How long a wait looks at its words before it sleeps: kSpinNs, for a
// thread whose last wait that did not end at once ended within kSpinNs (an
// answer to its request, a partner's signal). A thread whose waits outlast
// that (one woken by a periodic timer) halves its look at each such wait,
// down to kMinSpinNs, instead of spending it every time in vain.
constexpr int64_t kSpinNs = 20'000;
constexpr int64_t kMinSpinNs = 500;
// A mutex held by another process: how often a sleeper looks whether its owner died.
constexpr int64_t kOwnerCheckNs = 50'000'000;
constexpr size_t kMaxExtraWords = 16;
constexpr DWORD kPending = 0xFFFFFFFEu;

thread_local int64_t t_spin_ns = kSpinNs;

// Learns from a wait that spun or slept and has now ended after `waited_ns`.
void learn_spin(int64_t waited_ns) {
  t_spin_ns = waited_ns <= kSpinNs ? kSpinNs : std::max(kMinSpinNs, t_spin_ns / 2);
}

struct Target {
  std::shared_ptr<SlotRef> ref;
  Slot* slot = nullptr;
  uint32_t pulse_seen = 0;
  uint32_t seq_seen = 0;
};

// The slot a handle waits on: its own, or that of the object it waits through.
std::shared_ptr<SlotRef> waitable(HANDLE h) {
  std::shared_ptr<Object> object = lookup_handle(h);
  for (int depth = 0; object && depth < 4; ++depth) {
    if (auto ref = std::dynamic_pointer_cast<SlotRef>(object)) return ref->kind() == Kind::Mapping ? nullptr : ref;
    object = object->wait_target();
  }
  return nullptr;
}

bool owned_by_caller(const Slot& s) { return s.owner_tid == self_tid() && s.owner_pid == self_pid(); }

// Under the lock: whether the calling thread could take `t` now.
bool ready(const Target& t, bool asleep) {
  const Slot& s = *t.slot;
  switch (t.ref->kind()) {
    case Kind::Event:
      if (s.count > 0) return true;
      return asleep && s.pulse_count != t.pulse_seen && ((s.flags & kManualReset) || s.pulse_tokens > 0);
    case Kind::Semaphore:
    case Kind::Thread:
      return s.count > 0;
    case Kind::Mutex:
      return s.count == 0 || (owned_by_caller(s) && s.count < INT32_MAX);
    default:
      return false;
  }
}

// Under the lock: takes a ready object; true when it is a mutex whose last owner died holding it.
bool take(Target& t) {
  Slot& s = *t.slot;
  switch (t.ref->kind()) {
    case Kind::Event:
      if (s.flags & kManualReset) return false;
      if (s.count > 0)
        s.count = 0;
      else
        --s.pulse_tokens;
      return false;
    case Kind::Semaphore:
      --s.count;
      return false;
    case Kind::Mutex:
      if (s.count++ == 0) {
        s.owner_pid = self_pid();
        s.owner_tid = self_tid();
        s.owner_start = self_start_time();
        note_mutex_owned(t.ref->table_ptr(), t.ref->index());
      }
      if (s.abandoned) {
        s.abandoned = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

DWORD try_take(Target* targets, DWORD count, bool wait_all, bool asleep) {
  if (!wait_all) {
    for (DWORD i = 0; i < count; ++i)
      if (ready(targets[i], asleep)) return (take(targets[i]) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
    return kPending;
  }
  for (DWORD i = 0; i < count; ++i)
    if (!ready(targets[i], asleep)) return kPending;
  DWORD result = WAIT_OBJECT_0;
  for (DWORD i = 0; i < count; ++i)
    if (take(targets[i]) && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + i;
  return result;
}

bool extra_changed(const ExtraWord* extra, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (__atomic_load_n(extra[i].word, __ATOMIC_ACQUIRE) != extra[i].expected) return true;
  return false;
}

// Under the lock: looks whether the owners of the mutexes waited on still live.
// True when one of them lives in another process (the sleeper must look again).
bool check_owners(Table& table, Target* targets, DWORD count) {
  bool foreign = false;
  for (DWORD i = 0; i < count; ++i) {
    const Slot& s = *targets[i].slot;
    if (targets[i].ref->kind() != Kind::Mutex || s.count == 0 || s.owner_pid == self_pid()) continue;
    if (table.process_dead(s.owner_pid, s.owner_start)) {
      table.abandon(targets[i].ref->index());
      table.sweep();
    } else {
      foreign = true;
    }
  }
  return foreign;
}

// Spins until a watched word changes (true) or the spin ends (false).
bool spin(const futex::Word* words, size_t n, int64_t until_ns) {
  for (unsigned round = 1;; ++round) {
    for (size_t i = 0; i < n; ++i)
      if (__atomic_load_n(words[i].address, __ATOMIC_ACQUIRE) != words[i].expected) return true;
    if (round % 16 == 0 && futex::monotonic_ns() >= until_ns) return false;
    _mm_pause();
  }
}

}  // namespace

DWORD wait_objects(DWORD count, const HANDLE* handles, bool wait_all, DWORD timeout_ms, const ExtraWord* extra,
                   size_t extra_count) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles) || (extra_count > 0 && !extra) ||
      extra_count > kMaxExtraWords || (count == 0 && extra_count == 0))
    return fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
  std::array<Target, MAXIMUM_WAIT_OBJECTS> targets;
  for (DWORD i = 0; i < count; ++i) {
    targets[i].ref = waitable(handles[i]);
    if (!targets[i].ref) return fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
    targets[i].slot = &targets[i].ref->slot();
    // One wait takes objects of one machine.
    if (&targets[i].ref->table() != &targets[0].ref->table()) return fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    if (wait_all)
      for (DWORD j = 0; j < i; ++j)
        if (targets[j].slot == targets[i].slot) return fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
  }
  Table* table = count ? &targets[0].ref->table() : nullptr;
  // The deadline in machine time and, while the clock runs by itself, in real
  // time: a running clock is checked without reading the machine clock again.
  const bool infinite = timeout_ms == INFINITE;
  const uint64_t deadline_us = infinite ? 0 : clock::now_us() + uint64_t{timeout_ms} * 1000;
  std::shared_ptr<Table> clock_table = Table::current();  // kept while the wait watches its tick word
  const uint32_t* tick = clock_table->clock_tick();
  uint32_t tick_seen = __atomic_load_n(tick, __ATOMIC_ACQUIRE);
  bool manual = clock::is_manual();
  int64_t deadline_ns = infinite ? INT64_MAX : clock::monotonic_deadline_ns(deadline_us);
  bool asleep = false;  // counted among the sleepers of the objects
  bool spun = false;
  int64_t spun_from_ns = 0;  // when the look began

  for (;;) {
    if (uint32_t t = __atomic_load_n(tick, __ATOMIC_ACQUIRE); t != tick_seen) {
      // The clock was stopped, advanced or started again while this wait ran.
      tick_seen = t;
      manual = clock::is_manual();
      deadline_ns = infinite ? INT64_MAX : clock::monotonic_deadline_ns(deadline_us);
    }
    bool expired = !infinite && (manual ? clock::now_us() >= deadline_us : futex::monotonic_ns() >= deadline_ns);
    DWORD result = kPending;
    bool foreign_owner = false;
    if (table) {
      Table::Locked lock(*table);
      foreign_owner = check_owners(*table, targets.data(), count);
      result = try_take(targets.data(), count, wait_all, asleep);
      if (asleep) {
        for (DWORD i = 0; i < count; ++i)
          if (--targets[i].slot->waiters == 0) targets[i].slot->pulse_tokens = 0;
        asleep = false;
      }
      if (result == kPending && extra_changed(extra, extra_count)) result = WAIT_OBJECT_0 + count;
      if (result == kPending && !expired) {
        for (DWORD i = 0; i < count; ++i) {
          Slot& s = *targets[i].slot;
          targets[i].seq_seen = s.seq.load(std::memory_order_relaxed);
          if (spun) {
            ++s.waiters;
            targets[i].pulse_seen = s.pulse_count;
          }
        }
        asleep = spun;
      }
    } else if (extra_changed(extra, extra_count)) {
      result = WAIT_OBJECT_0 + count;
    }
    if (result != kPending || expired) {
      if (spun) learn_spin(futex::monotonic_ns() - spun_from_ns);
      return result != kPending ? result : WAIT_TIMEOUT;
    }

    std::array<futex::Word, MAXIMUM_WAIT_OBJECTS + kMaxExtraWords + 1> words;
    size_t n = 0;
    for (DWORD i = 0; i < count; ++i) {
      const uint32_t* address = reinterpret_cast<const uint32_t*>(&targets[i].slot->seq);
      bool seen =
          std::any_of(words.begin(), words.begin() + n, [&](const futex::Word& w) { return w.address == address; });
      if (!seen) words[n++] = {address, targets[i].seq_seen};
    }
    for (size_t i = 0; i < extra_count; ++i) words[n++] = {extra[i].word, extra[i].expected};
    if (!infinite) words[n++] = {tick, tick_seen};

    int64_t wake_ns = deadline_ns;
    if (!spun) {
      spun = true;
      spun_from_ns = futex::monotonic_ns();
      spin(words.data(), n, std::min(wake_ns, spun_from_ns + t_spin_ns));
      continue;  // look again, and sleep counted among the sleepers
    }
    if (foreign_owner) wake_ns = std::min(wake_ns, futex::monotonic_ns() + kOwnerCheckNs);
    timespec deadline = futex::to_timespec(wake_ns);
    futex::wait_any(words.data(), n, wake_ns == INT64_MAX ? nullptr : &deadline);
  }
}

void wake_word(const uint32_t* word) {
  if (word) futex::wake_all(word);
}

}  // namespace k32

extern "C" {

DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD milliseconds) {
  return k32::wait_objects(1, &h, false, milliseconds, nullptr, 0);
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds) {
  if (count == 0) return k32::fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
  return k32::wait_objects(count, handles, wait_all != FALSE, milliseconds, nullptr, 0);
}

}  // extern "C"
