// The machine clock and the Win32 time calls on it.
#include "clock.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cmath>

#include "futex.h"
#include "object_table.h"

namespace k32::clock {
namespace {

std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manual_ns{0};
uint32_t g_tick = 0;  // futex word, bumped whenever the manual clock moves

struct Epoch {
  int64_t mono_ns;
  int64_t wall_ns;
  double rate;
};

Epoch epoch() {
  std::shared_ptr<objects::Table> table = objects::Table::current();
  const objects::Shared& s = table->shared();
  return {s.epoch_mono_ns, s.epoch_wall_ns, s.clock_rate};
}

uint64_t running_ns(const Epoch& e) {
  int64_t real = futex::monotonic_ns() - e.mono_ns;
  if (real <= 0) return 0;
  if (e.rate == 1.0) return static_cast<uint64_t>(real);
  return static_cast<uint64_t>(static_cast<long double>(real) * e.rate);
}

void bump_tick() {
  __atomic_add_fetch(&g_tick, 1, __ATOMIC_RELEASE);
  futex::wake_all(&g_tick);
}

}  // namespace

uint64_t now_ns() { return g_manual.load(std::memory_order_acquire) ? g_manual_ns.load() : running_ns(epoch()); }

uint64_t now_us() { return now_ns() / 1000; }

double real_ns_per_machine_us() { return 1000.0 / epoch().rate; }

int64_t monotonic_deadline_ns(uint64_t deadline_us) {
  if (is_manual()) return INT64_MAX;
  Epoch e = epoch();
  long double real = static_cast<long double>(deadline_us) * 1000.0L / e.rate;
  long double at = static_cast<long double>(e.mono_ns) + real;
  return at >= static_cast<long double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(at);
}

void sleep_until_us(uint64_t deadline_us) {
  for (;;) {
    uint32_t tick = __atomic_load_n(&g_tick, __ATOMIC_ACQUIRE);
    if (now_us() >= deadline_us) return;
    if (is_manual()) {
      futex::Word w{&g_tick, tick};
      futex::wait_any(&w, 1, nullptr);
      continue;
    }
    int64_t at = monotonic_deadline_ns(deadline_us);
    timespec ts = futex::to_timespec(at);
    // Sleeps on the tick word too, so that switching to manual mode is noticed.
    futex::Word w{&g_tick, tick};
    futex::wait_any(&w, 1, at == INT64_MAX ? nullptr : &ts);
  }
}

void sleep_us(uint64_t duration_us) { sleep_until_us(now_us() + duration_us); }

void set_manual(bool manual) {
  if (manual == g_manual.load()) return;
  if (manual) g_manual_ns.store(running_ns(epoch()));
  g_manual.store(manual, std::memory_order_release);
  bump_tick();
}

bool is_manual() { return g_manual.load(std::memory_order_acquire); }

void advance_us(uint64_t delta_us) {
  g_manual_ns.fetch_add(delta_us * 1000);
  bump_tick();
}

const uint32_t* manual_tick_word() { return &g_tick; }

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
