// Bitmaps from BMP data (files, or packed DIBs as resources hold them) and
// PNG pictures of bitmaps and framebuffers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gdi {

// A decoded picture: 0x00RRGGBB pixels, top row first.
struct Image {
  int width = 0;
  int height = 0;
  bool mono = false;  // a 1-bit picture whose two colours are black and white
  std::vector<uint32_t> pixels;
};

inline constexpr int kMaxImageSide = 16384;

// Decodes BMP data: a file (starting with "BM") or a packed DIB (a
// BITMAPINFOHEADER or BITMAPCOREHEADER, its colours, then the bits).
// Formats: 1, 4, 8, 16, 24 and 32 bits, bottom-up or top-down, BI_RGB,
// BI_BITFIELDS, BI_RLE8 and BI_RLE4. Damaged, truncated or absurd data
// (a side of 0 or above 16384) gives false and the reason in `error`.
bool decode_bmp(const void* data, size_t size, Image& out, std::string* error = nullptr);

// A device-dependent bitmap of the picture, in the display's format, or
// monochrome for a black-and-white 1-bit picture (as LoadBitmap makes them).
// Null with ERROR_INVALID_DATA (and `error`) for data that does not decode.
HBITMAP load_bitmap(const void* data, size_t size, std::string* error = nullptr);
HBITMAP load_bitmap_file(const std::filesystem::path& file, std::string* error = nullptr);
HBITMAP bitmap_from_image(const Image& image);

// Writes pixels (0x00RRGGBB, `stride_pixels` per row) as an RGB PNG file.
bool write_png(const std::filesystem::path& file, const uint32_t* pixels, int width, int height, int stride_pixels,
               std::string* error = nullptr);
bool save_bitmap_png(HBITMAP bitmap, const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace gdi
