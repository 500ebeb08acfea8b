// What other parts of the kernel ask of QuenPhys: requests that only the
// persistence service can carry out, handed to it through the driver request
// ring. Each call posts one request and waits, at passive level, up to 10 s
// for the service's answer.
#pragma once

#include <wdm.h>

namespace quenphys {

// Any request (codes as in quen/request_ring.h): 0 when the service
// confirmed it, 9 when it refused, did not answer in 10 s, or the ring is
// full or missing.
ULONG post_service_request(ULONG code, ULONG card, ULONG value1, ULONG value2);

// Channel pair requests for (card, output pair mask, input pair mask):
// allocate (1), release (2), start (3) and stop (4). 7 for a card above 3.
ULONG request_pairs(ULONG code, ULONG card, ULONG output_mask, ULONG input_mask);
ULONG request_allocate_pairs(ULONG card, ULONG output_mask, ULONG input_mask);
ULONG request_release_pairs(ULONG card, ULONG output_mask, ULONG input_mask);
ULONG request_start_pairs(ULONG card, ULONG output_mask, ULONG input_mask);
ULONG request_stop_pairs(ULONG card, ULONG output_mask, ULONG input_mask);

// The sample rate in Hz (posted as 0.1 Hz); true only when the card is
// below 4 and the service confirmed.
bool request_sample_rate(ULONG card, ULONG rate_hz);

}  // namespace quenphys
