// The DSP's arithmetic: samples are 24-bit two's complement values, gains and
// coefficients integers with 2^23 as unity (1.23 words); a product is rounded
// once, half up, and a result saturates at full scale.
#pragma once

#include <algorithm>
#include <cstdint>

namespace sim::fixed {

inline constexpr int64_t kUnity = int64_t{1} << 23;
inline constexpr int32_t kMax = 0x7FFFFF;
inline constexpr int32_t kMin = -0x800000;

inline int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, kMin, kMax)); }
// A product (or a sum of products) with 2^23 as unity, rounded once.
inline int64_t round23(int64_t product) { return (product + (kUnity >> 1)) >> 23; }
inline int64_t times(int64_t a, int64_t gain) { return round23(a * gain); }
// A 24-bit DSP word as a signed number.
inline int64_t signed_word(uint32_t word) { return static_cast<int32_t>((word & 0xFFFFFF) << 8) >> 8; }

}  // namespace sim::fixed
