// The control codes of the test driver "\\.\QuenPhysRingProbe".
#pragma once

#include <cstdint>

namespace ring_probe {

inline constexpr const char* kDeviceName = "QuenPhysRingProbe";
// Input: code, card, value 1, value 2. Output: the result of posting them
// and waiting for the service (0 or 9).
inline constexpr uint32_t kPost = 0x22u << 16 | 0xA00u << 2;
// Input: card, rate in Hz. Output: 1 when the service confirmed the rate.
inline constexpr uint32_t kSampleRate = 0x22u << 16 | 0xA01u << 2;

}  // namespace ring_probe
