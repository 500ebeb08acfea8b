/*
 * Copies the cards' status bits and the GSIF periods flag into words of a shared page, from a
 * timer DPC and on demand through refresh() and gsif_periods_changed(). One spin lock guards the
 * page pointer, the words and the window reads, and a null page turns the updates off. start() has
 * to come first, since it initializes that lock.
 */
#include "status_mirror.h"

#include "dsp_port.h"
#include "gsif.h"
#include "period_timer.h"
#include "quen/request_ring.h"
#include "quenphys.h"

namespace quenphys::status_mirror {
namespace {

struct State {
  volatile ULONG* page = nullptr;
  KSPIN_LOCK lock = 0;  // the words, and the cards' windows while they are read
  PeriodTimer timer;
};
State g_state;

// The lock held.
void store(ULONG card) {
  ULONG bits = 0;
  // Access is checked under the same lock as the read, so the window cannot go in between; a card
  // that is not Ready shows 0.
  if (card_access(card) == CardAccess::Ready) bits = dsp::read_status(card_slot(card)) & quen::CARD_STATUS_BITS;
  quen::ring_store_word(g_state.page, quen::CARD_STATUS_WORD_FIRST + card, bits);
}

VOID NTAPI on_timer(PKDPC, PVOID, PVOID, PVOID) {
  KeAcquireSpinLockAtDpcLevel(&g_state.lock);
  for (ULONG card = 0; card < quen::MAX_CARDS; ++card) store(card);
  quen::ring_store_word(g_state.page, quen::DRIVER_STATUS_WORD_GSIF, gsif::periods_due() ? 1 : 0);
  // Put back at every period, whatever a process wrote there.
  quen::ring_store_word(g_state.page, quen::DRIVER_STATUS_WORD_KEPT, quen::DRIVER_STATUS_KEPT);
  KeReleaseSpinLockFromDpcLevel(&g_state.lock);
}

}  // namespace

void start(volatile ULONG* page) {
  // Initialized even without a page, because refresh(), stop() and WindowChange take the lock
  // regardless.
  KeInitializeSpinLock(&g_state.lock);
  g_state.page = page;
  if (!page) return;
  for (ULONG card = 0; card < quen::MAX_CARDS; ++card)
    quen::ring_store_word(page, quen::CARD_STATUS_WORD_FIRST + card, 0);
  quen::ring_store_word(page, quen::DRIVER_STATUS_WORD_GSIF, 0);
  quen::ring_store_word(page, quen::DRIVER_STATUS_WORD_KEPT, quen::DRIVER_STATUS_KEPT);
  g_state.timer.start(on_timer, PeriodTimer::Side::AfterCards);
}

void stop() {
  // The timer goes before the page pointer is cleared, since on_timer() uses the pointer without a
  // null check.
  g_state.timer.stop();
  // Under the lock: a card request still completing reads the page there.
  KIRQL irql;
  KeAcquireSpinLock(&g_state.lock, &irql);
  if (g_state.page) quen::ring_store_word(g_state.page, quen::DRIVER_STATUS_WORD_KEPT, 0);
  g_state.page = nullptr;
  KeReleaseSpinLock(&g_state.lock, irql);
}

void refresh(ULONG card) {
  if (card >= quen::MAX_CARDS) return;
  KIRQL irql;
  KeAcquireSpinLock(&g_state.lock, &irql);
  if (g_state.page) store(card);
  KeReleaseSpinLock(&g_state.lock, irql);
}

void gsif_periods_changed() {
  KIRQL irql;
  KeAcquireSpinLock(&g_state.lock, &irql);
  if (g_state.page)
    quen::ring_store_word(g_state.page, quen::DRIVER_STATUS_WORD_GSIF, gsif::periods_due() ? 1 : 0);
  KeReleaseSpinLock(&g_state.lock, irql);
}

// The lock stays held at DISPATCH_LEVEL for the object's whole life, so code in its scope must not
// block or call refresh(), which would spin forever on the same lock.
WindowChange::WindowChange() { KeAcquireSpinLock(&g_state.lock, &irql_); }
WindowChange::~WindowChange() { KeReleaseSpinLock(&g_state.lock, irql_); }

}  // namespace quenphys::status_mirror
