/*
 * Turns the bytes of an icon or cursor file into pictures and writes a picture back as such a
 * file. Decoding checks the directory first, then each image's place in the file, and passes the
 * colour part to the general BMP decoder while reading the mask bits itself. Files store rows from
 * the bottom up and IconImage from the top down, so both directions flip them. One bad image fails
 * the whole file, with the reason in the caller's string if there is one.
 */
#include "icon_format.h"

#include <cstdlib>
#include <cstring>

#include "bitmap_io.h"

namespace resources {
namespace {

// Numbers in these files are little-endian. The readers check no bounds, so a caller has to know
// that 2 or 4 bytes are there.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
  // The top byte is widened to unsigned first; shifting a value of 0x80 or more into the sign bit
  // of an int would not be portable.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Lets a failure be reported and returned in one statement: T is false in decode_image and an
// empty optional in decode_icon. A null error just drops the reason.
template <class T>
T bad(std::string* error, const std::string& why, T result) {
  if (error) *error = why;
  return result;
}

// One image: a BITMAPINFOHEADER whose height counts both the colours and the
// mask, the colour table, the colour bits, then the mask bits.
bool decode_image(const uint8_t* p, size_t n, IconImage& out, std::string* error) {
  if (n >= 8 && std::memcmp(p, "\x89PNG", 4) == 0) return bad(error, "PNG images in icons are not supported", false);
  if (n < 40 || u32(p) != 40) return bad(error, "an icon image needs a 40-byte bitmap header", false);
  int32_t width = static_cast<int32_t>(u32(p + 4));
  int32_t both = static_cast<int32_t>(u32(p + 8));
  int bpp = u16(p + 14);
  uint32_t compression = u32(p + 16);
  uint32_t colors_used = u32(p + 32);
  if (width <= 0 || width > kMaxIconSide || both <= 0 || both % 2 != 0 || both / 2 > kMaxIconSide)
    return bad(error, "icon image of a bad size", false);
  if (compression != BI_RGB) return bad(error, "compressed icon images are not supported", false);
  int height = both / 2;
  size_t palette = 0;
  // A count of 0 means the full table for the depth: 4 bits give 16 entries of 4 bytes, 64 in all.
  // Above 8 bits no table is counted.
  if (bpp <= 8) palette = 4 * static_cast<size_t>(colors_used ? colors_used : (1u << bpp));
  if (palette > 4 * 256) return bad(error, "icon colour table too large", false);
  // Rows are padded to 4 bytes. At width 33 and 24 bits, 792 bits round up to 25 words or 100
  // bytes, and the mask row takes 8 bytes.
  size_t color_stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  size_t mask_stride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  size_t bits_at = 40 + palette;
  size_t mask_at = bits_at + color_stride * height;
  // For 32 x 32 at 4 bits the colours start at 104, the mask starts at 104 + 16 * 32 = 616, and
  // 744 bytes are needed. Nothing past the header is read before this test.
  if (mask_at + mask_stride * height > n) return bad(error, "truncated icon image", false);

  // The decoder gets a copy that ends where the mask begins, and its header height is halved to
  // match. With the doubled height it would look for twice the rows.
  std::vector<uint8_t> dib(p, p + mask_at);
  int32_t h = height;
  std::memcpy(dib.data() + 8, &h, 4);  // the colour part alone
  gdi::Image image;
  std::string why;
  if (!gdi::decode_bmp(dib.data(), dib.size(), image, &why)) return bad(error, "icon image: " + why, false);
  out.width = width;
  out.height = height;
  out.color = std::move(image.pixels);
  out.mask.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
    const uint8_t* row = p + mask_at + mask_stride * (height - 1 - y);  // bottom-up
    for (int x = 0; x < width; ++x) out.mask[static_cast<size_t>(y) * width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
  }
  return true;
}

}  // namespace

// Needs at least one image, which decode_icon guarantees. The distance is the sum of the width and
// height differences, and a tie keeps the earlier image: for 24 x 24, images of 16 and 32 are both
// 16 away, so the first listed wins.
const IconImage& IconFile::best(int width, int height) const {
  const IconImage* pick = &images.front();
  if (width <= 0 || height <= 0) return *pick;
  long best = -1;
  for (const IconImage& i : images) {
    long d = std::labs(i.width - width) + std::labs(i.height - height);
    if (best < 0 || d < best) {
      best = d;
      pick = &i;
    }
  }
  return *pick;
}

std::optional<IconFile> decode_icon(std::span<const uint8_t> data, std::string* error) {
  using R = std::optional<IconFile>;
  if (data.size() < 6) return bad(error, "truncated icon directory", R{});
  const uint8_t* p = data.data();
  uint16_t type = u16(p + 2), count = u16(p + 4);
  if (u16(p) != 0 || (type != 1 && type != 2)) return bad(error, "not an icon or cursor file", R{});
  if (count == 0 || count > kMaxIconImages) return bad(error, "icon file with " + std::to_string(count) + " images", R{});
  if (data.size() < 6 + 16u * count) return bad(error, "truncated icon directory", R{});
  IconFile file;
  file.cursor = type == 2;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + 16 * i;
    size_t size = u32(e + 8), at = u32(e + 12);
    // Comparing at first keeps the subtraction from wrapping, and no sum of two values from the
    // file is formed that could overflow.
    if (at > data.size() || size > data.size() - at) return bad(error, "icon image outside the file", R{});
    IconImage image;
    if (!decode_image(p + at, size, image, error)) return R{};
    if (file.cursor) {
      // Only a cursor's entry holds a hot spot in these two fields; an icon has planes and bit
      // depth there. They are read unsigned, so an upper limit is enough.
      image.hotspot = POINT{u16(e + 4), u16(e + 6)};
      if (image.hotspot.x >= image.width || image.hotspot.y >= image.height)
        return bad(error, "cursor hot spot outside its image", R{});
    }
    file.images.push_back(std::move(image));
  }
  return file;
}

std::vector<uint8_t> encode_icon(const IconImage& image, bool cursor) {
  int w = image.width, h = image.height;
  size_t mask_stride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  std::vector<uint8_t> dib;
  put32(dib, 40);
  put32(dib, static_cast<uint32_t>(w));
  // The height covers colours and mask together, as decode_image expects.
  put32(dib, static_cast<uint32_t>(2 * h));
  put16(dib, 1);
  put16(dib, 32);
  // These 24 bytes complete the 40 of the header. The first four are the compression, where 0 is
  // BI_RGB.
  for (int i = 0; i < 6; ++i) put32(dib, 0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      size_t k = static_cast<size_t>(y) * w + x;
      // A colour or mask array shorter than the picture is read as 0 past its end, not out of
      // bounds.
      uint32_t c = k < image.color.size() ? image.color[k] : 0;
      put32(dib, c & 0x00FFFFFF);
    }
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(mask_stride, 0);
    for (int x = 0; x < w; ++x) {
      size_t k = static_cast<size_t>(y) * w + x;
      if (k < image.mask.size() && image.mask[k]) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, cursor ? 2 : 1);
  put16(out, 1);
  // The directory has one byte per side, so 256 is written as 0.
  out.push_back(static_cast<uint8_t>(w >= 256 ? 0 : w));
  out.push_back(static_cast<uint8_t>(h >= 256 ? 0 : h));
  out.push_back(0);
  out.push_back(0);
  put16(out, static_cast<uint16_t>(cursor ? image.hotspot.x : 1));
  put16(out, static_cast<uint16_t>(cursor ? image.hotspot.y : 32));
  put32(out, static_cast<uint32_t>(dib.size()));
  // The single image follows the 6-byte header and one 16-byte entry, at offset 22.
  put32(out, 6 + 16);
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

}  // namespace resources
