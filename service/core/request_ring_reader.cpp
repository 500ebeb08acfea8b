/*
 * Takes requests from a ring shared with a writer, using two running counts whose difference is
 * the number waiting. An entry is copied out before the read count moves on, since that gives its
 * slot back, and drain repeats this up to a fixed bound.
 */
#include "request_ring_reader.h"

#include <string>

#include "machine.h"

namespace quenalto {

bool RequestRingReader::take(quen::DriverRequest* request) {
  if (!header_valid()) return false;
  const uint64_t written = quen::ring_load_count(ring_, quen::REQUEST_RING_WORD_WRITE_COUNT);
  const uint64_t read = quen::ring_load_count(ring_, quen::REQUEST_RING_WORD_READ_COUNT);
  if (written == read) return false;
  // With capacity 50, written 60 and read 5 give 55 waiting, so read becomes 60 and this call
  // takes nothing.
  if (written < read || written - read > quen::REQUEST_RING_CAPACITY) {
    // Counts no writer could have left: start again from the write count.
    quen::ring_store_count(ring_, quen::REQUEST_RING_WORD_READ_COUNT, written);
    ++resynchronisations_;
    machine::log("quenalto", "driver request ring: read count " + std::to_string(read) + " against write count " +
                                 std::to_string(written) + "; reading on from the write count");
    return false;
  }
  const uint32_t at = quen::request_ring_entry_at(read) / sizeof(uint32_t);
  uint32_t words[6];
  for (uint32_t i = 0; i < 6; ++i) words[i] = quen::ring_load_word(ring_, at + i);
  *request = quen::DriverRequest{words[0], words[1], words[2], words[3], words[4], words[5]};
  quen::ring_store_count(ring_, quen::REQUEST_RING_WORD_READ_COUNT, read + 1);
  return true;
}

unsigned RequestRingReader::drain(const std::function<void(const quen::DriverRequest&)>& each) {
  unsigned taken = 0;
  quen::DriverRequest request{};
  // The bound is tested first, so no request is taken and then left unhandled.
  while (taken < quen::REQUEST_RING_CAPACITY && take(&request)) {
    ++taken;
    each(request);
  }
  return taken;
}

}  // namespace quenalto
