#include "mib_hand_back.h"

#include "dsp_port.h"
#include "period_timer.h"
#include "quen/request_ring.h"
#include "quenphys.h"

namespace quenphys::mib_hand_back {
namespace {

struct State {
  volatile ULONG* page = nullptr;
  // The number last carried out for each card: kept here, since a process
  // may write anything on the page.
  ULONG carried_out[quen::MAX_CARDS] = {};
  PeriodTimer timer;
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
  g_state.timer.start(on_timer, PeriodTimer::Side::BeforeCards);
}

void stop() {
  g_state.timer.stop();
  g_state.page = nullptr;
}

}  // namespace quenphys::mib_hand_back
