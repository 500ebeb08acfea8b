// Pixels to draw on, colour conversions and the raster-operation evaluators.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace gdi {

// 0x00RRGGBB pixels; `stride` is in pixels and may be negative (bottom-up DIBs).
struct Surface {
  uint32_t* base = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;
  bool mono = false;  // pixels are 0x000000 or 0xFFFFFF
  // The bits a pixel of this surface can hold: 16-bit surfaces keep 5-6-5
  // (the low bits of each channel are 0); see kPixelMask565.
  uint32_t pixel_mask = 0x00FFFFFF;
  uint32_t* row(int y) const { return base + y * stride; }
  explicit operator bool() const { return base && width > 0 && height > 0; }
};

inline constexpr uint32_t kPixelMask = 0x00FFFFFF;
inline constexpr uint32_t kWhite = 0x00FFFFFF;
inline constexpr uint32_t kPixelMask565 = 0x00F8FCF8;

// The pixel mask of a surface of a depth.
inline uint32_t pixel_mask_of(int bits_per_pixel) { return bits_per_pixel == 16 ? kPixelMask565 : kPixelMask; }
// Keeps only what a surface can hold in each pixel of a row.
inline void mask_row(uint32_t* row, int n, uint32_t mask) {
  if (mask == kPixelMask) return;
  for (int i = 0; i < n; ++i) row[i] &= mask;
}

// COLORREF (0x00BBGGRR) <-> pixel (0x00RRGGBB).
inline uint32_t to_pixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF to_colorref(uint32_t p) {
  return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}
// The nearer of black and white, as a pen or brush colour is realised on a
// monochrome bitmap.
inline uint32_t nearest_mono(uint32_t pixel) {
  int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  int to_black = r * r + g * g + b * b;
  int to_white = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
  return to_white <= to_black ? kWhite : 0;
}

// A ternary raster operation (the third byte of a ROP code) evaluated from its
// truth table on every bit at once: bit i of `code` is the result for pattern
// bit (i >> 2) & 1, source bit (i >> 1) & 1 and destination bit i & 1.
inline uint32_t rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & kPixelMask;
}

// A binary raster operation R2_* (1..16): code - 1 is the truth table with bit
// (pen << 1 | destination).
inline uint32_t rop2(int code, uint32_t p, uint32_t d) {
  unsigned t = static_cast<unsigned>(code - 1) & 15;
  uint32_t r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r & kPixelMask;
}

// Which inputs a ternary code reads.
inline bool rop3_uses_source(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
inline bool rop3_uses_pattern(uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }
inline bool rop3_uses_dest(uint8_t code) { return ((code >> 1) & 0x55) != (code & 0x55); }

}  // namespace gdi
