// The machine clock and the Win32 time calls on it.
#include "clock.h"

#include <immintrin.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <stdexcept>

#include "futex.h"
#include "machine.h"
#include "object_table.h"

namespace k32::clock {
namespace {

using objects::ClockState;

// A change holds `seq` odd for a few stores under the table lock; one that is
// still odd after this many looks may have been left by a process that died
// halfway through a change.
constexpr unsigned kSpinsBeforeLock = 1u << 16;

// One whole look at the clock, with the CLOCK_MONOTONIC time it was taken at.
struct Reading {
  bool manual;
  uint64_t manual_ns;
  uint64_t base_ns;
  int64_t base_mono_ns;
  int64_t mono_ns;
  double rate;
};

uint64_t running_ns(uint64_t base_ns, int64_t base_mono_ns, int64_t mono_ns, double rate) {
  int64_t real = mono_ns - base_mono_ns;
  if (real <= 0) return base_ns;
  uint64_t run = rate == 1.0 ? static_cast<uint64_t>(real) : static_cast<uint64_t>(static_cast<long double>(real) * rate);
  return run > UINT64_MAX - base_ns ? UINT64_MAX : base_ns + run;  // a clock stepped to its end stays there
}

uint64_t machine_ns(const Reading& r) {
  return r.manual ? r.manual_ns : running_ns(r.base_ns, r.base_mono_ns, r.mono_ns, r.rate);
}

Reading read() {
  std::shared_ptr<objects::Table> table = objects::Table::current();
  objects::Shared& s = table->shared();
  ClockState& c = s.clock;
  for (unsigned looks = 0;; ++looks) {
    uint32_t seq = c.seq.load(std::memory_order_acquire);
    if ((seq & 1) == 0) {
      Reading r{c.manual.load(std::memory_order_acquire) != 0, c.manual_ns.load(std::memory_order_acquire),
                c.base_ns.load(std::memory_order_acquire), c.base_mono_ns.load(std::memory_order_acquire),
                futex::monotonic_ns(), s.clock_rate};
      // The time read above comes before the second look at `seq`: a reading
      // taken after a change began is never used, so that stopping the clock
      // cannot hand out a time later than the one it stopped at.
      _mm_lfence();
      if (c.seq.load(std::memory_order_relaxed) == seq) return r;
    } else if (looks >= kSpinsBeforeLock) {
      objects::Table::Locked lock(*table);
      uint32_t now = c.seq.load(std::memory_order_relaxed);
      if (now & 1) c.seq.store(now + 1, std::memory_order_release);  // its changer died: end the change
      looks = 0;
    }
    _mm_pause();
  }
}

// Makes a change of the machine's clock (under the table lock, with `seq`
// odd meanwhile), then wakes every timed wait of the machine to look again.
template <class Change>
void change(Change&& apply) {
  std::shared_ptr<objects::Table> table = objects::Table::current();
  objects::Shared& s = table->shared();
  ClockState& c = s.clock;
  {
    objects::Table::Locked lock(*table);
    uint32_t seq = c.seq.load(std::memory_order_relaxed) | 1;  // odd (it is already after a changer died)
    c.seq.store(seq);  // a full barrier: before the change's stores, and before it reads the time
    bool changed = apply(c, s.clock_rate);
    c.seq.store(seq + 1, std::memory_order_release);
    if (!changed) return;
  }
  c.tick.fetch_add(1, std::memory_order_release);
  futex::wake_all(table->clock_tick());
}

}  // namespace

uint64_t now_ns() { return machine_ns(read()); }

uint64_t now_us() { return now_ns() / 1000; }

double real_ns_per_machine_us() { return 1000.0 / objects::Table::current()->shared().clock_rate; }

int64_t monotonic_deadline_ns(uint64_t deadline_us) {
  Reading r = read();
  if (r.manual) return INT64_MAX;
  long double ahead = static_cast<long double>(deadline_us) * 1000.0L - static_cast<long double>(r.base_ns);
  long double at = static_cast<long double>(r.base_mono_ns) + ahead / r.rate;
  if (at <= 0) return 0;
  return at >= static_cast<long double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(at);
}

void sleep_until_us(uint64_t deadline_us) {
  std::shared_ptr<objects::Table> table = objects::Table::current();
  const uint32_t* tick = table->clock_tick();
  for (;;) {
    uint32_t seen = __atomic_load_n(tick, __ATOMIC_ACQUIRE);
    if (now_us() >= deadline_us) return;
    // Sleeps on the tick word as well, so that a clock stopped, advanced or
    // started again is noticed at once.
    int64_t at = monotonic_deadline_ns(deadline_us);
    timespec ts = futex::to_timespec(at);
    futex::Word w{tick, seen};
    futex::wait_any(&w, 1, at == INT64_MAX ? nullptr : &ts);
  }
}

void sleep_us(uint64_t duration_us) { sleep_until_us(now_us() + duration_us); }

void set_manual(bool manual) {
  change([manual](ClockState& c, double rate) {
    if ((c.manual.load(std::memory_order_relaxed) != 0) == manual) return false;
    int64_t mono = futex::monotonic_ns();
    if (manual) {
      // Stopped at the time it shows now.
      c.manual_ns.store(running_ns(c.base_ns.load(), c.base_mono_ns.load(), mono, rate));
    } else {
      // Running on from the stopped time, so that no process sees time go back.
      c.base_ns.store(c.manual_ns.load());
      c.base_mono_ns.store(mono);
    }
    c.manual.store(manual ? 1 : 0);
    return true;
  });
}

bool is_manual() { return objects::Table::current()->shared().clock.manual.load(std::memory_order_acquire) != 0; }

bool advance_us(uint64_t delta_us) {
  bool advanced = false;
  change([&](ClockState& c, double) {
    if (!c.manual.load(std::memory_order_relaxed)) return false;
    uint64_t ns = c.manual_ns.load(std::memory_order_relaxed);
    uint64_t delta_ns = delta_us > (UINT64_MAX - ns) / 1000 ? UINT64_MAX - ns : delta_us * 1000;
    c.manual_ns.store(ns + delta_ns);
    advanced = true;
    return true;
  });
  return advanced;
}

const uint32_t* manual_tick_word() { return objects::Table::current()->clock_tick(); }

bool configured_manual() {
  std::string value = machine::settings().get_or("machine", "clock", "running");
  std::string mode = machine::lower(value);
  if (mode == "running") return false;
  if (mode == "manual") return true;
  throw std::runtime_error((machine::root() / "machine.ini").string() +
                           ": [machine] clock must be running or manual, not '" + value + "'");
}

}  // namespace k32::clock

namespace {

constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;  // 1601-01-01 to 1970-01-01 in 100 ns units

int64_t machine_wall_ns() {
  const k32::objects::Shared& s = k32::objects::Table::current()->shared();
  return s.epoch_wall_ns + static_cast<int64_t>(k32::clock::now_ns());
}

void to_system_time(int64_t wall_ns, bool local, SYSTEMTIME* out) {
  time_t seconds = static_cast<time_t>(wall_ns / 1'000'000'000);
  tm t{};
  if (local)
    localtime_r(&seconds, &t);
  else
    gmtime_r(&seconds, &t);
  out->wYear = static_cast<WORD>(t.tm_year + 1900);
  out->wMonth = static_cast<WORD>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  out->wDay = static_cast<WORD>(t.tm_mday);
  out->wHour = static_cast<WORD>(t.tm_hour);
  out->wMinute = static_cast<WORD>(t.tm_min);
  out->wSecond = static_cast<WORD>(t.tm_sec);
  out->wMilliseconds = static_cast<WORD>(wall_ns / 1'000'000 % 1000);
}

}  // namespace

extern "C" {

void WINAPI Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) k32::clock::sleep_us(UINT64_MAX / 2);
  }
  k32::clock::sleep_us(uint64_t{milliseconds} * 1000);
}

DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(k32::clock::now_us() / 1000); }

// The performance counter counts machine time in 100 ns units.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  count->QuadPart = static_cast<LONGLONG>(k32::clock::now_ns() / 100);
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  frequency->QuadPart = 10'000'000;
  return TRUE;
}

void WINAPI GetSystemTime(LPSYSTEMTIME out) {
  if (out) to_system_time(machine_wall_ns(), false, out);
}

void WINAPI GetLocalTime(LPSYSTEMTIME out) {
  if (out) to_system_time(machine_wall_ns(), true, out);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME out) {
  if (!out) return;
  uint64_t t = static_cast<uint64_t>(machine_wall_ns() / 100) + kFileTimeUnixEpoch;
  out->dwLowDateTime = static_cast<DWORD>(t);
  out->dwHighDateTime = static_cast<DWORD>(t >> 32);
}

}  // extern "C"
