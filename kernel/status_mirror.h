// The driver's status words the service reads without a request, on the
// request ring's page (layout in quen/request_ring.h): each card's DSP status
// bits 3-5 and whether the GSIF tick has periods to process. A 1 ms timer
// refreshes them right after the cards' period; every hardware-queue request
// for a card reads that card's again before it completes, and every GSIF
// control the periods word, so the service never sees them older than an
// answer it had.
#pragma once

#include <ntddk.h>

namespace quenphys::status_mirror {

// At driver entry, once the ring's page exists: arms the timer.
void start(volatile ULONG* page);
// At unload, before the cards' windows go: the timer stops, the words read
// "not kept".
void stop();
// Reads `card`'s status into its word now (nothing for a card that is not counted).
void refresh(ULONG card);

// A GSIF host changed its object: whether the tick has periods to process is read again.
void gsif_periods_changed();

// A card's register window is mapped and unmapped under this lock, so the
// timer never reads a window that is going away.
class WindowChange {
 public:
  WindowChange();
  ~WindowChange();
  WindowChange(const WindowChange&) = delete;
  WindowChange& operator=(const WindowChange&) = delete;

 private:
  KIRQL irql_;
};

}  // namespace quenphys::status_mirror
