// Packed pixel rows in the formats bitmaps are exchanged in (DIB rows of
// 1/4/8/16/24/32 bits, GetBitmapBits rows), to and from 0x00RRGGBB pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace gdi {

struct Bitmap;

struct PixelFormat {
  int bits_per_pixel = 32;
  std::vector<RGBQUAD> palette;   // 1, 4 and 8 bits
  uint32_t masks[3] = {0, 0, 0};  // 16 and 32 bits: red, green, blue
};

// The format of the rows of a bitmap's DIB bits.
struct DibLayout {
  PixelFormat format;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  bool top_down = false;
};

// Rows of DIBs are 4-byte aligned, rows of GetBitmapBits 2-byte aligned.
inline int dib_stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }
inline int ddb_stride(int width, int bits) { return ((width * bits + 15) / 16) * 2; }

// Masks of BI_RGB data: 5-5-5 for 16 bits, 8-8-8 for 32 bits.
void default_masks(int bits_per_pixel, uint32_t masks[3]);

uint32_t read_pixel(const uint8_t* row, int x, const PixelFormat& f);
void write_pixel(uint8_t* row, int x, const PixelFormat& f, uint32_t pixel);

DibLayout dib_layout_of(const Bitmap& b);
// Whole images: `pixels` are top row first, `width` per row.
void decode_dib_rows(const DibLayout& l, const uint8_t* bits, uint32_t* pixels);
void encode_dib_rows(const DibLayout& l, const uint32_t* pixels, uint8_t* bits);

// The format GetBitmapBits uses for a device-dependent bitmap of this depth:
// 1 bit (1 = white), 16 bits 5-6-5, 24 bits B G R, 32 bits B G R X.
PixelFormat ddb_format(int bits_per_pixel);

}  // namespace gdi
