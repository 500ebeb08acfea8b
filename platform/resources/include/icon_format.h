// Icon (.ico) and cursor (.cur) files: a directory of images of one picture
// in several sizes, each a DIB of the colours followed by a 1-bit AND mask.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace resources {

struct IconImage {
  int width = 0;
  int height = 0;
  POINT hotspot{0, 0};            // cursors only
  std::vector<uint32_t> color;    // 0x00RRGGBB, top row first
  std::vector<uint8_t> mask;      // 1 where the screen shows through, top row first
};

struct IconFile {
  bool cursor = false;
  std::vector<IconImage> images;
  // The image nearest `width` x `height` (the first for 0 x 0).
  const IconImage& best(int width, int height) const;
};

inline constexpr int kMaxIconSide = 256;
inline constexpr size_t kMaxIconImages = 64;

// Nullopt, with the reason in `error`, for a damaged or truncated file, an
// image of a side of 0 or above 256, or an image stored as PNG.
std::optional<IconFile> decode_icon(std::span<const uint8_t> data, std::string* error = nullptr);

// An icon or cursor file with one 32-bit image (the compiler turns a BMP into
// an icon with it, tests make damaged ones from it).
std::vector<uint8_t> encode_icon(const IconImage& image, bool cursor);

}  // namespace resources
