// The multimedia time and the timer resolution calls. The machine clock has
// microsecond resolution, so any period from 1 ms up is honoured as asked;
// timeBeginPeriod and timeEndPeriod only keep the requests paired.
#include <windows.h>
#include <mmsystem.h>

#include <map>
#include <mutex>

#include "clock.h"

namespace {

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;

std::mutex g_mutex;
std::map<UINT, unsigned> g_periods;  // period -> outstanding timeBeginPeriod calls

}  // namespace

extern "C" {

DWORD WINAPI timeGetTime(void) { return static_cast<DWORD>(k32::clock::now_us() / 1000); }

MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc) {
  if (ptc == nullptr || cbtc < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  ptc->wPeriodMin = kPeriodMin;
  ptc->wPeriodMax = kPeriodMax;
  return TIMERR_NOERROR;
}

MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) {
  if (uPeriod < kPeriodMin || uPeriod > kPeriodMax) return TIMERR_NOCANDO;
  std::lock_guard lock(g_mutex);
  ++g_periods[uPeriod];
  return TIMERR_NOERROR;
}

MMRESULT WINAPI timeEndPeriod(UINT uPeriod) {
  std::lock_guard lock(g_mutex);
  auto it = g_periods.find(uPeriod);
  if (it == g_periods.end()) return TIMERR_NOCANDO;
  if (--it->second == 0) g_periods.erase(it);
  return TIMERR_NOERROR;
}

}  // extern "C"
