/*
 * Turns pair masks and sample rates into requests on the driver's ring and returns the service's
 * answer. Each post may block for up to 10 s, so callers need a thread that may sleep. The pair
 * and rate calls check the card index before posting; the plain post does not.
 */
#include "quenphys/service_requests.h"

#include "quenphys.h"

namespace quenphys {

ULONG post_service_request(ULONG code, ULONG card, ULONG value1, ULONG value2) {
  return driver().ring.post_service_request(code, card, value1, value2);
}

ULONG request_pairs(ULONG code, ULONG card, ULONG output_mask, ULONG input_mask) {
  if (card >= quen::MAX_CARDS) return quen::DRIVER_BAD_CARD;
  // The input mask travels as value1 and the output mask as value2, the reverse of the parameter
  // order.
  return post_service_request(code, card, input_mask, output_mask);
}

ULONG request_allocate_pairs(ULONG card, ULONG output_mask, ULONG input_mask) {
  return request_pairs(quen::REQUEST_ALLOCATE, card, output_mask, input_mask);
}
ULONG request_release_pairs(ULONG card, ULONG output_mask, ULONG input_mask) {
  return request_pairs(quen::REQUEST_RELEASE, card, output_mask, input_mask);
}
ULONG request_start_pairs(ULONG card, ULONG output_mask, ULONG input_mask) {
  return request_pairs(quen::REQUEST_START, card, output_mask, input_mask);
}
ULONG request_stop_pairs(ULONG card, ULONG output_mask, ULONG input_mask) {
  return request_pairs(quen::REQUEST_STOP, card, output_mask, input_mask);
}

bool request_sample_rate(ULONG card, ULONG rate_hz) {
  // The rate travels in 0.1 Hz; a rate that does not fit that word is refused here.
  if (card >= quen::MAX_CARDS || rate_hz > 0xFFFFFFFFu / 10) return false;
  // 44100 Hz is sent as 441000; the highest rate accepted is 429496729 Hz.
  return post_service_request(quen::REQUEST_SET_RATE, card, rate_hz * 10, 0) == quen::DRIVER_OK;
}

}  // namespace quenphys
