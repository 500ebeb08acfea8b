/*
 * Converts audio between a ring of 8-byte frames, two 32-bit samples each, and application buffers
 * of 16-bit or 32-bit samples in mono or stereo. Lengths are given in ring bytes, and ratio_for
 * supplies the fraction that turns them into application bytes.
 */
#include "convert.h"

#include <cstring>

namespace quenlink {

// ring_bytes measures the ring side in both directions: 64 bytes are 8 frames, which a 16-bit mono
// application holds in 16 bytes. ZERO clears ring_bytes of the destination and never reads the
// source.
void ConvertSamples(const void* source, void* destination, size_t ring_bytes, int bytes_per_sample, int mode) {
  const size_t frames = ring_bytes / 8;
  if (mode == ZERO) {
    std::memset(destination, 0, ring_bytes);
    return;
  }
  if (bytes_per_sample == 2) {
    switch (mode) {
      case RING_TO_APP_MONO: {
        auto* in = static_cast<const uint32_t*>(source);
        auto* out = static_cast<int16_t*>(destination);
        // Mono takes the first sample of each frame and ignores the second. The top half is kept
        // without rounding: 0x12345678 becomes 0x1234.
        for (size_t f = 0; f < frames; ++f) out[f] = static_cast<int16_t>(in[2 * f] >> 16);
        return;
      }
      case RING_TO_APP_STEREO: {
        auto* in = static_cast<const uint32_t*>(source);
        auto* out = static_cast<int16_t*>(destination);
        for (size_t w = 0; w < 2 * frames; ++w) out[w] = static_cast<int16_t>(in[w] >> 16);
        return;
      }
      case APP_TO_RING_MONO: {
        auto* in = static_cast<const uint16_t*>(source);
        auto* out = static_cast<uint32_t*>(destination);
        for (size_t f = 0; f < frames; ++f) out[2 * f] = out[2 * f + 1] = uint32_t(in[f]) << 16;
        return;
      }
      case APP_TO_RING_STEREO: {
        auto* in = static_cast<const uint16_t*>(source);
        auto* out = static_cast<uint32_t*>(destination);
        for (size_t w = 0; w < 2 * frames; ++w) out[w] = uint32_t(in[w]) << 16;
        return;
      }
    }
    return;
  }
  switch (mode) {
    case RING_TO_APP_MONO: {
      auto* in = static_cast<const uint32_t*>(source);
      auto* out = static_cast<uint32_t*>(destination);
      for (size_t f = 0; f < frames; ++f) out[f] = in[2 * f];
      return;
    }
    case RING_TO_APP_STEREO:
    case APP_TO_RING_STEREO:
      std::memcpy(destination, source, ring_bytes);
      return;
    case APP_TO_RING_MONO: {
      auto* in = static_cast<const uint32_t*>(source);
      auto* out = static_cast<uint32_t*>(destination);
      for (size_t f = 0; f < frames; ++f) out[2 * f] = out[2 * f + 1] = in[f];
      return;
    }
  }
}

// 16-bit stereo gives 4/8 and 16-bit mono 2/8, left unreduced; 32-bit stereo matches the ring and
// gives 1/1.
Ratio ratio_for(int bytes_per_sample, int channels) {
  // Application bytes per 8-byte ring frame: bytes per sample x channels.
  uint32_t app = static_cast<uint32_t>(bytes_per_sample * channels);
  return app == 8 ? Ratio{1, 1} : Ratio{app, 8};
}

}  // namespace quenlink
