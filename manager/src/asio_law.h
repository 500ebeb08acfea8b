// The ASIO page's laws: the buffer and Direct Sound sizes a slider position
// gives, and the latency in milliseconds a buffer gives at a measured rate.
#pragma once

#include <algorithm>

namespace asio_law {

inline int BufferOfPosition(int pos) { return std::clamp((pos + 128) / 64 * 64, 128, 2048); }

inline int DirectSoundOfPosition(int pos) { return std::clamp((pos + 64) / 64 * 64, 64, 6400); }

// rate in 0.1 Hz, not 0; turbo mode drops the driver's extra periods.
inline int LatencyMs(int buffer, bool turbo, int rate) {
  int extra = !turbo ? 384 : buffer <= 128 ? 256 : 0;
  return static_cast<int>((static_cast<long long>(buffer) + extra) * 10000 / rate);
}

}  // namespace asio_law
