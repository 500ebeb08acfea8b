// Sample conversion between application buffers and a card's ring. A ring
// frame is two 32-bit words, left then right, each sample in the upper bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quenlink {

enum ConvertMode : int {
  RING_TO_APP_MONO = 1,    // the left word of each frame
  RING_TO_APP_STEREO = 2,  // both words
  APP_TO_RING_MONO = 3,    // each sample into both words of a frame
  APP_TO_RING_STEREO = 4,  // each sample into one word
  ZERO = 5,                // the destination zeroed
};

// Converts `ring_bytes` bytes of ring (a multiple of 8) from `source` to
// `destination`; samples are 2 bytes (16-bit, in the upper 16 bits of a
// word, the lower 16 bits 0) or 4 bytes (copied unchanged). Mode 5 zeroes
// the destination: ring bytes for an application-to-ring mode's size.
void ConvertSamples(const void* source, void* destination, size_t ring_bytes, int bytes_per_sample, int mode);

// Application bytes that `ring_bytes` ring bytes stand for (and back).
struct Ratio {
  uint32_t app = 1;   // ring bytes x app / ring = application bytes
  uint32_t ring = 1;
  uint64_t to_app(uint64_t ring_bytes) const { return ring_bytes * app / ring; }
  uint64_t to_ring(uint64_t app_bytes) const { return app_bytes * ring / app; }
};
Ratio ratio_for(int bytes_per_sample, int channels);

}  // namespace quenlink
