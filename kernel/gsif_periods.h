// The arithmetic of the GSIF period processing for one card: following the
// reference pair's 17-bit output counter and working out which period
// callbacks are due. Plain arithmetic without locks; the interface object
// holds its lock around it and makes the calls after letting go.
#pragma once

#include <cstdint>

namespace quenphys::gsif {

inline constexpr uint32_t kCounterUnits = 0x20000;  // the position counters wrap here
inline constexpr uint32_t kBytesPerUnit = 256;      // one unit is 32 frames of 8 bytes
inline constexpr uint32_t kFillAheadCalls = 3;      // extra calls of the first period above 48 kHz

// Where one card stands.
struct CardPeriods {
  int64_t position = 0;      // bytes consumed since the start
  int64_t next_period = 0;   // the position at which the next callback is due
  uint64_t unit_total = 0;   // units consumed since the start
  uint32_t last_counter = 0; // the last counter value taken
  uint32_t ring_offset = 0;  // the offset of the last callback
};

// The callbacks due: `count` of them, from `first` on, one period apart.
struct DueCalls {
  uint32_t first = 0;
  uint32_t count = 0;
};

inline uint32_t call_offset(const DueCalls& due, uint32_t k, uint32_t period, uint32_t ring) {
  return static_cast<uint32_t>((due.first + static_cast<uint64_t>(k) * period) % ring);
}

// One tick for one card, with the reference pair's counter word, the
// object's started flag, the period and ring sizes (period > 0, ring >=
// period) and the sample rate.
inline DueCalls follow(CardPeriods& p, bool& started, uint32_t counter_word, uint32_t period, uint32_t ring,
                       uint32_t rate_hz) {
  const uint32_t v = counter_word >> 8;
  uint32_t u = v & (kCounterUnits - 1);
  if (!started && u != 0) u = (v & 0x1FFFC) + 4;  // the first period begins at a period boundary
  int32_t d = static_cast<int32_t>(u) - static_cast<int32_t>(p.last_counter);
  if (d < 0) d += static_cast<int32_t>(kCounterUnits);
  // A counter behind the last one by up to half its range has not yet passed
  // the boundary the first period rounded up to: nothing moved.
  if (d < static_cast<int32_t>(kCounterUnits / 2)) {
    p.unit_total += static_cast<uint32_t>(d);
    p.last_counter = u;
  }
  p.position = static_cast<int64_t>(p.unit_total * kBytesPerUnit);

  DueCalls due;
  if (!started) {
    if (p.position > 0) {
      // The first period fills from the ring's start to past the position.
      started = true;
      due.count = static_cast<uint32_t>(p.position / period) + 1;
      if (rate_hz != 32000 && rate_hz != 44100 && rate_hz != 48000) due.count += kFillAheadCalls;
      p.ring_offset = call_offset(due, due.count - 1, period, ring);
    }
    p.next_period = p.position + period;
  } else if (p.next_period <= p.position) {
    due.count = static_cast<uint32_t>((p.position - p.next_period) / period) + 1;
    due.first = static_cast<uint32_t>((p.ring_offset + static_cast<uint64_t>(period)) % ring);
    p.next_period += static_cast<int64_t>(due.count) * period;
    p.ring_offset = call_offset(due, due.count - 1, period, ring);
  }
  return due;
}

}  // namespace quenphys::gsif
