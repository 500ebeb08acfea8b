// The MIB hand-backs the service posts on the request ring's page (layout in
// quen/request_ring.h) instead of issuing IOCTL_CMD_63: right before the
// cards run their period, a timer issues command 63 for every card whose
// posted number moved since it last carried one out, in the hardware queue's
// turn, and answers on the page. The MIB reaches the DSP in that period, and
// the service's tick makes no request for it.
#pragma once

#include <ntddk.h>

namespace quenphys::mib_hand_back {

// At driver entry, once the ring's page exists: clears the words and arms the timer.
void start(volatile ULONG* page);
// At unload, before the cards' windows go: the timer stops.
void stop();

}  // namespace quenphys::mib_hand_back
