#include "mib_hand_back.h"

#include "dsp_port.h"
#include "quen/request_ring.h"
#include "quenphys.h"

namespace quenphys::mib_hand_back {
namespace {

constexpr LONG kPeriodMs = 1;

struct State {
  volatile ULONG* page = nullptr;
  // The number last carried out for each card: kept here, since a process
  // may write anything on the page.
  ULONG carried_out[quen::MAX_CARDS] = {};
  KTIMER timer;
  KDPC dpc;
  bool armed = false;
};
State g_state;

VOID NTAPI on_timer(PKDPC, PVOID, PVOID, PVOID) {
  volatile ULONG* page = g_state.page;
  for (ULONG card = 0; card < quen::MAX_CARDS; ++card) {
    const ULONG posted = quen::ring_load_word(page, quen::HAND_BACK_POSTED_FIRST + card);
    if (posted == g_state.carried_out[card]) continue;
    // Register sequences never interleave: while a card request runs, the
    // hand-back waits for a later period.
    driver().hardware_queue.try_exclusive([&] {
      const ULONG status = dsp::command_unless_busy(card, dsp::kReleaseMib);
      g_state.carried_out[card] = posted;
      quen::ring_store_word(page, quen::HAND_BACK_RESULT_FIRST + card, status);
      quen::ring_store_word(page, quen::HAND_BACK_DONE_FIRST + card, posted);
    });
  }
}

}  // namespace

void start(volatile ULONG* page) {
  g_state.page = page;
  if (!page) return;
  for (ULONG card = 0; card < quen::MAX_CARDS; ++card) {
    g_state.carried_out[card] = 0;
    quen::ring_store_word(page, quen::HAND_BACK_POSTED_FIRST + card, 0);
    quen::ring_store_word(page, quen::HAND_BACK_RESULT_FIRST + card, 0);
    quen::ring_store_word(page, quen::HAND_BACK_DONE_FIRST + card, 0);
  }
  KeInitializeDpc(&g_state.dpc, on_timer, nullptr);
  KeInitializeTimer(&g_state.timer);
  LARGE_INTEGER due;
  due.QuadPart = -10'000LL * kPeriodMs;
  KeSetTimerBeforeCards(&g_state.timer, due, kPeriodMs, &g_state.dpc);
  g_state.armed = true;
}

void stop() {
  if (!g_state.armed) return;
  KeCancelTimer(&g_state.timer);
  KeFlushQueuedDpcs();
  g_state.armed = false;
  g_state.page = nullptr;
}

}  // namespace quenphys::mib_hand_back
