// Kernel timers and their DPCs. Set timers wait in one list; the machine's
// clock tick (the card thread, once a millisecond right before and right
// after the cards ran) takes the expired ones of its side, sets the periodic
// ones again and runs their DPCs one at a time, outside the list's lock, so a
// DPC may set or cancel timers.
#include <windows.h>

#include <mutex>
#include <vector>

#include "clock.h"
#include "internal.h"

namespace ntos::timers {
namespace {

struct State {
  std::mutex lock;       // the list and every timer's fields
  std::mutex running;    // held while DPCs run
  LIST_ENTRY set;        // the set timers, in no order
  State() { InitializeListHead(&set); }
};
State& state() {
  static State* s = new State;
  return *s;
}

thread_local bool t_clock_thread = false;

ULONGLONG interrupt_time() { return k32::clock::now_us() * 10; }

LONGLONG system_time() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Takes the timer off the list (the lock held): TRUE when it was on it.
BOOLEAN unlink(PKTIMER timer) {
  if (!timer->Header.Inserted) return FALSE;
  RemoveEntryList(&timer->TimerListEntry);
  timer->Header.Inserted = FALSE;
  return TRUE;
}

}  // namespace

void clock_tick(Side side) {
  State& s = state();
  const bool before_cards = side == Side::BeforeCards;
  std::lock_guard running(s.running);
  t_clock_thread = true;
  std::vector<PKDPC> due;
  {
    std::lock_guard lock(s.lock);
    const ULONGLONG now = interrupt_time();
    for (PLIST_ENTRY e = s.set.Flink; e != &s.set;) {
      PKTIMER timer = CONTAINING_RECORD(e, KTIMER, TimerListEntry);
      e = e->Flink;
      if ((timer->BeforeCards != FALSE) != before_cards || timer->DueTime > now) continue;
      timer->Header.SignalState = 1;
      if (timer->Period > 0) {
        // The next period from now: a tick that came late does not fire twice.
        const ULONGLONG period = static_cast<ULONGLONG>(timer->Period) * 10'000;
        timer->DueTime += period * ((now - timer->DueTime) / period + 1);
      } else {
        unlink(timer);
      }
      if (timer->Dpc) due.push_back(timer->Dpc);
    }
  }
  if (due.empty()) return;
  KIRQL irql;
  KeRaiseIrql(DISPATCH_LEVEL, &irql);
  for (PKDPC dpc : due)
    if (dpc->DeferredRoutine) dpc->DeferredRoutine(dpc, dpc->DeferredContext, nullptr, nullptr);
  KeLowerIrql(irql);
}

}  // namespace ntos::timers

using ntos::timers::state;

VOID NTAPI KeInitializeDpc(PRKDPC Dpc, PKDEFERRED_ROUTINE DeferredRoutine, PVOID DeferredContext) {
  if (!Dpc) return;
  *Dpc = KDPC{};
  Dpc->DeferredRoutine = DeferredRoutine;
  Dpc->DeferredContext = DeferredContext;
}

VOID NTAPI KeInitializeTimer(PKTIMER Timer) {
  if (!Timer) return;
  *Timer = KTIMER{};
  InitializeListHead(&Timer->TimerListEntry);
}

namespace {

BOOLEAN set_timer(PKTIMER Timer, LARGE_INTEGER DueTime, LONG Period, PKDPC Dpc, bool before_cards) {
  if (!Timer) return FALSE;
  auto& s = state();
  std::lock_guard lock(s.lock);
  const BOOLEAN was_set = ntos::timers::unlink(Timer);
  LONGLONG relative = DueTime.QuadPart < 0 ? -DueTime.QuadPart : DueTime.QuadPart - ntos::timers::system_time();
  if (relative < 0) relative = 0;
  Timer->DueTime = ntos::timers::interrupt_time() + static_cast<ULONGLONG>(relative);
  Timer->Period = Period < 0 ? 0 : Period;
  Timer->Dpc = Dpc;
  Timer->BeforeCards = before_cards ? TRUE : FALSE;
  Timer->Header.SignalState = 0;
  Timer->Header.Inserted = TRUE;
  InsertTailList(&s.set, &Timer->TimerListEntry);
  return was_set;
}

}  // namespace

BOOLEAN NTAPI KeSetTimerEx(PKTIMER Timer, LARGE_INTEGER DueTime, LONG Period, PKDPC Dpc) {
  return set_timer(Timer, DueTime, Period, Dpc, false);
}

BOOLEAN NTAPI KeSetTimerBeforeCards(PKTIMER Timer, LARGE_INTEGER DueTime, LONG Period, PKDPC Dpc) {
  return set_timer(Timer, DueTime, Period, Dpc, true);
}

BOOLEAN NTAPI KeSetTimer(PKTIMER Timer, LARGE_INTEGER DueTime, PKDPC Dpc) { return KeSetTimerEx(Timer, DueTime, 0, Dpc); }

BOOLEAN NTAPI KeCancelTimer(PKTIMER Timer) {
  if (!Timer) return FALSE;
  auto& s = state();
  std::lock_guard lock(s.lock);
  return ntos::timers::unlink(Timer);
}

VOID NTAPI KeFlushQueuedDpcs(void) {
  if (ntos::timers::t_clock_thread) return;
  std::lock_guard running(state().running);
}
