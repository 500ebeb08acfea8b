/*
 * Keeps the list of registered clients and hands out their ids. A new record starts with cleared
 * meters, and its id is free again once the record is removed, so an id must not be kept past
 * that.
 */
#include "client_list.h"

#include <algorithm>
#include <new>

#include "quen/client_protocol.h"

namespace quenalto {

void ClientRecord::clear_meters() {
  std::fill(std::begin(bus_peaks), std::end(bus_peaks), 0u);
  std::fill(std::begin(input_peaks), std::end(input_peaks), 0u);
  std::fill(std::begin(output_peaks), std::end(output_peaks), 0u);
  std::fill(std::begin(block_a), std::end(block_a), 0u);
  std::fill(std::begin(block_b), std::end(block_b), 0u);
  // Minima start at the highest 32-bit value, so that a lower reading can replace them.
  std::fill(std::begin(block_c), std::end(block_c), 0xFFFFFFFFu);
}

void ClientRecord::clear_extremes() {
  // Starts at index 2, so word 1 of both blocks keeps its value.
  std::fill(block_b + 2, std::end(block_b), 0u);
  std::fill(block_c + 2, std::end(block_c), 0xFFFFFFFFu);
}

uint32_t ClientList::add(uint32_t window, uint32_t message, const std::optional<ProcessId>& owner) {
  if (window != 0)
    for (ClientRecord& r : records_)
      if (r.window == window) {
        r.message = message;
        return r.id;
      }
  // Window 0 never matches an earlier record, so each such call takes a new id. With ids 1 and 3
  // in use, the search stops at 2.
  bool used[quen::MAX_CLIENT_ID + 1] = {};
  for (const ClientRecord& r : records_) used[r.id] = true;
  uint32_t id = 1;
  while (id <= quen::MAX_CLIENT_ID && used[id]) ++id;
  if (id > quen::MAX_CLIENT_ID) return 0;
  try {
    ClientRecord record;
    record.window = window;
    record.message = message;
    record.id = id;
    record.owner = owner;
    record.clear_meters();
    records_.push_front(record);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return id;
}

bool ClientList::remove(uint32_t id) {
  auto it = std::find_if(records_.begin(), records_.end(), [&](const ClientRecord& r) { return r.id == id; });
  if (it == records_.end()) return false;
  records_.erase(it);
  return true;
}

ClientRecord* ClientList::find(uint32_t id) {
  // 0 is what add returns on failure, so it never names a record.
  if (id == 0) return nullptr;
  for (ClientRecord& r : records_)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace quenalto
