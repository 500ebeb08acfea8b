// The registered clients of the service: one record per connection a client
// opened, with the window and message its notifications go to, the card it
// shows, and the meters and status blocks the service tick hands it.
//
// A record belongs to the process that registered it: only that process may
// use its id, and it ends with that process.
#pragma once

#include <cstdint>
#include <list>
#include <optional>

#include "client_platform.h"

namespace quenalto {

struct ClientRecord {
  static constexpr uint32_t kPeaks = 10;
  static constexpr uint32_t kBlockWords = 27;  // words 1-27; index 0 unused

  uint32_t window = 0;
  uint32_t message = 0;
  uint32_t id = 0;
  uint32_t current_card = 0;
  std::optional<ProcessId> owner;
  uint32_t bus_peaks[2] = {};
  uint32_t input_peaks[kPeaks] = {};
  uint32_t output_peaks[kPeaks] = {};
  uint32_t hold = 0;
  bool armed = false;
  uint32_t block_a[kBlockWords + 1] = {};
  uint32_t block_b[kBlockWords + 1] = {};  // maxima
  uint32_t block_c[kBlockWords + 1] = {};  // minima

  // Peaks and blocks A and B to 0, block C to all ones: a new start.
  void clear_meters();
  // Blocks B and C from word 2 on, as a clear of the status asks.
  void clear_extremes();
};

class ClientList {
 public:
  // Registers (window, message) for `owner`: the same window keeps its id and
  // takes the new message; otherwise the smallest free id from 1 to 99, or 0
  // when all are in use.
  uint32_t add(uint32_t window, uint32_t message, const std::optional<ProcessId>& owner);
  // False when the id was not registered.
  bool remove(uint32_t id);
  ClientRecord* find(uint32_t id);

  std::list<ClientRecord>& records() { return records_; }
  size_t size() const { return records_.size(); }

 private:
  std::list<ClientRecord> records_;  // newest first
};

}  // namespace quenalto
