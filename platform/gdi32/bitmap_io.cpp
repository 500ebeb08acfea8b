/*
 * Turns BMP bytes, with or without the 14-byte file header, into an Image of 0x00RRGGBB pixels
 * stored top row first, then into a bitmap handle; in the other direction it writes 32-bit pixels
 * as an RGB PNG. Loading runs in layers: the file loader reads the bytes, the memory loader
 * decodes them, and the decoded Image is copied into a new bitmap. The decoder checks each length
 * before it reads, so the order of its checks matters. The reason for a decoding or writing
 * failure goes into a string the caller may leave out.
 */
#include "bitmap_io.h"

#include <png.h>

#include <cstring>
#include <fstream>

#include "dib_format.h"
#include "objects.h"
#include "raster.h"
#include "surface_dc.h"

namespace gdi {
namespace {

// Lets a check record its reason and return false in one statement; a null error means the caller
// does not want the text.
bool bad(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Built byte by byte, low byte first, so the fields can be read at any alignment: 0x28 0x00 gives
// 40.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned before the shift, because shifting an int by 24 could reach
// its sign bit.
uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Run-length encoded 8- or 4-bit bits into palette indices (top row first).
bool decode_rle(const uint8_t* p, size_t n, int bits, int width, int height, std::vector<uint8_t>& index,
                std::string* error) {
  // Pixels the data skips, through a delta, a short line or an early end mark, keep index 0.
  index.assign(static_cast<size_t>(width) * height, 0);
  long x = 0, y = 0;  // y counts from the bottom row
  // Pixels outside the picture are dropped, yet x still advances. Rows are flipped here: with
  // height 10, y 0 writes to row 9 of the index.
  auto put = [&](uint8_t v) {
    if (x < width && y < height) index[static_cast<size_t>(height - 1 - y) * width + x] = v;
    ++x;
  };
  size_t i = 0;
  while (true) {
    // Only the end-of-bitmap mark ends the loop with success, so data that just stops is refused
    // even when every row is filled.
    if (i + 2 > n) return bad(error, "RLE data ends without an end-of-bitmap mark");
    uint8_t count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of value, high half first: count 5 with value 0x12
      // gives 1, 2, 1, 2, 1.
      for (int k = 0; k < count; ++k)
        put(bits == 8 ? value : static_cast<uint8_t>((k & 1) ? value & 0xF : value >> 4));
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return true;
      case 2:  // delta
        if (i + 2 > n) return bad(error, "truncated RLE delta");
        // Both moves are unsigned, so a delta goes only right and, since y counts from the bottom,
        // up the picture.
        x += p[i];
        y += p[i + 1];
        i += 2;
        break;
      default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
        // Two 4-bit pixels share a byte: 5 pixels take (5 + 1) / 2 = 3 bytes, and the padding
        // below makes that 4.
        size_t bytes = bits == 8 ? value : (value + 1u) / 2;
        if (i + bytes > n) return bad(error, "truncated RLE run");
        for (int k = 0; k < value; ++k)
          put(bits == 8 ? p[i + k] : static_cast<uint8_t>((k & 1) ? p[i + k / 2] & 0xF : p[i + k / 2] >> 4));
        i += bytes + (bytes & 1);
        break;
      }
    }
    // y equal to height is allowed, because an end-of-line mark after the last row leaves it there
    // before the end mark comes.
    if (y > height) return bad(error, "RLE data runs past the last row");
  }
}

}  // namespace

// On failure out is left as an empty Image: it is cleared first, and the two failures that can
// follow the allocation clear it again.
bool decode_bmp(const void* data, size_t size, Image& out, std::string* error) {
  out = Image{};
  if (!data) return bad(error, "no data");
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t header_at = 0;
  size_t bits_at = 0;
  // Bare bitmap data cannot be mistaken for a file: "BM" read as the low half of a header size is
  // 0x4D42, far above the largest size accepted below.
  bool file = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  if (file) {
    // 14 bytes of file header plus 12 for the smallest bitmap header.
    if (size < 14 + 12) return bad(error, "truncated file header");
    bits_at = u32(bytes + 10);
    header_at = 14;
  }
  if (size < header_at + 4) return bad(error, "truncated bitmap header");
  const uint8_t* h = bytes + header_at;
  uint32_t header_size = u32(h);
  if (header_size != 12 && header_size != 40 && header_size != 52 && header_size != 56 && header_size != 64 &&
      header_size != 108 && header_size != 124)
    return bad(error, "unknown bitmap header size " + std::to_string(header_size));
  if (size < header_at + header_size) return bad(error, "truncated bitmap header");

  bool core = header_size == 12;
  // Wider than the stored 32 bits, so that negating a height of -2147483648 below does not
  // overflow.
  long long width, height;
  int planes, bpp;
  uint32_t compression = BI_RGB, colors_used = 0;
  if (core) {
    width = u16(h + 4);
    height = static_cast<int16_t>(u16(h + 6));
    planes = u16(h + 8);
    bpp = u16(h + 10);
  } else {
    width = static_cast<int32_t>(u32(h + 4));
    height = static_cast<int32_t>(u32(h + 8));
    planes = u16(h + 12);
    bpp = u16(h + 14);
    compression = u32(h + 16);
    colors_used = u32(h + 32);
  }
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0) return bad(error, "bitmap has no pixels");
  // Both sides are bounded before they are multiplied into buffer sizes.
  if (width > kMaxImageSide || height > kMaxImageSide) return bad(error, "bitmap is larger than 16384 pixels");
  if (planes != 1) return bad(error, "bitmap has more than one plane");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return bad(error, "unsupported depth of " + std::to_string(bpp) + " bits");
  bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  if (compression == BI_RLE8 && bpp != 8) return bad(error, "RLE8 data that is not 8 bits deep");
  if (compression == BI_RLE4 && bpp != 4) return bad(error, "RLE4 data that is not 4 bits deep");
  if (compression == BI_BITFIELDS && bpp != 16 && bpp != 32) return bad(error, "bit fields on a depth without them");
  if (compression > BI_BITFIELDS) return bad(error, "unsupported compression " + std::to_string(compression));
  if (rle && top_down) return bad(error, "RLE data cannot be top-down");

  size_t pos = header_at + header_size;
  PixelFormat format;
  format.bits_per_pixel = bpp;
  if (compression == BI_BITFIELDS) {
    // Only the 40-byte header has its masks behind it, which moves the rest on by 12 bytes. Longer
    // headers are read at offset 40, and the smallest of them, 52 bytes, just covers three masks.
    const uint8_t* m = h + 40;
    if (header_size == 40) {
      if (size < pos + 12) return bad(error, "truncated bit field masks");
      m = bytes + pos;
      pos += 12;
    }
    for (int i = 0; i < 3; ++i) format.masks[i] = u32(m + 4 * i);
    if (!format.masks[0] || !format.masks[1] || !format.masks[2]) return bad(error, "empty bit field mask");
  } else {
    default_masks(bpp, format.masks);
  }
  if (bpp <= 8) {
    uint32_t max = 1u << bpp;
    // A count of zero means the full table, 16 entries at 4 bits.
    uint32_t count = colors_used ? colors_used : max;
    if (count > 256) return bad(error, "colour table larger than 256 entries");
    if (count > max) count = max;
    size_t entry = core ? 3 : 4;
    if (size < pos + count * entry) return bad(error, "truncated colour table");
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* q = bytes + pos + i * entry;
      format.palette.push_back(RGBQUAD{q[0], q[1], q[2], 0});
    }
    pos += count * entry;
  }
  // Without a file header nothing gives the pixel offset, so the pixels start right after the
  // masks and colour table.
  if (!file) bits_at = pos;
  if (file && bits_at < header_at + header_size) return bad(error, "pixel data overlaps the headers");
  if (bits_at >= size) return bad(error, "no pixel data");
  const uint8_t* bits = bytes + bits_at;
  size_t available = size - bits_at;

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.assign(static_cast<size_t>(width) * height, 0);
  if (rle) {
    std::vector<uint8_t> index;
    if (!decode_rle(bits, available, bpp, out.width, out.height, index, error)) {
      out = Image{};
      return false;
    }
    for (size_t i = 0; i < index.size(); ++i) {
      uint8_t v = index[i];
      // A colour table may be shorter than the depth allows; an index beyond it becomes black.
      const RGBQUAD q = v < format.palette.size() ? format.palette[v] : RGBQUAD{0, 0, 0, 0};
      out.pixels[i] = (static_cast<uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    }
  } else {
    // Five 24-bit pixels use 15 bytes of a 16-byte row, so two such rows need 16 + 15 = 31 bytes,
    // not 32.
    size_t stride = static_cast<size_t>(dib_stride(out.width, bpp));
    // The last row need not carry its padding.
    size_t needed = stride * (out.height - 1) + (static_cast<size_t>(out.width) * bpp + 7) / 8;
    if (available < needed) {
      out = Image{};
      return bad(error, "truncated pixel data");
    }
    for (int y = 0; y < out.height; ++y) {
      const uint8_t* row = bits + stride * (top_down ? y : out.height - 1 - y);
      uint32_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.width;
      for (int x = 0; x < out.width; ++x) dst[x] = read_pixel(row, x, format);
    }
  }
  // Only a table of black then white counts as mono. Any other 1-bit image, white then black
  // included, becomes a bitmap of the screen's depth.
  if (bpp == 1 && format.palette.size() == 2) {
    auto is = [](const RGBQUAD& q, uint8_t v) { return q.rgbRed == v && q.rgbGreen == v && q.rgbBlue == v; };
    out.mono = is(format.palette[0], 0) && is(format.palette[1], 255);
  }
  return true;
}

HBITMAP bitmap_from_image(const Image& image) {
  auto b = make_bitmap(image.width, image.height, image.mono ? 1 : screen_settings().bits_per_pixel);
  if (!b) return nullptr;
  b->pixels = image.pixels;
  // Colour pixels are cut to the bits the bitmap's depth keeps; mono pixels are left as they are.
  uint32_t keep = pixel_mask_of(b->bits_per_pixel);
  if (!b->mono()) mask_row(b->pixels.data(), static_cast<int>(b->pixels.size()), keep);
  HGDIOBJ h = insert(b);
  if (!h) return fail(ERROR_NOT_ENOUGH_MEMORY, HBITMAP(nullptr));
  return static_cast<HBITMAP>(h);
}

HBITMAP load_bitmap(const void* data, size_t size, std::string* error) {
  Image image;
  if (!decode_bmp(data, size, image, error)) return fail(ERROR_INVALID_DATA, HBITMAP(nullptr));
  return bitmap_from_image(image);
}

HBITMAP load_bitmap_file(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + file.string();
    return fail(ERROR_FILE_NOT_FOUND, HBITMAP(nullptr));
  }
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  // The reason is collected locally so that the file name can be put in front of it.
  HBITMAP b = load_bitmap(data.data(), data.size(), &why);
  if (!b && error) *error = file.string() + ": " + why;
  return b;
}

// The stride counts pixels, not bytes, and rows are taken top first.
bool write_png(const std::filesystem::path& file, const uint32_t* pixels, int width, int height, int stride_pixels,
               std::string* error) {
  if (!pixels || width <= 0 || height <= 0 || stride_pixels < width) return bad(error, "no pixels to write");
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * stride_pixels;
    uint8_t* out = rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      out[3 * x] = static_cast<uint8_t>(row[x] >> 16);
      out[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
      out[3 * x + 2] = static_cast<uint8_t>(row[x]);
    }
  }
  png_image image;
  // libpng's simplified interface expects a zeroed structure with its version set before the call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr)) {
    // The message is copied before the image structure is freed.
    std::string why = image.message[0] ? image.message : "cannot write";
    png_image_free(&image);
    return bad(error, file.string() + ": " + why);
  }
  return true;
}

bool save_bitmap_png(HBITMAP bitmap, const std::filesystem::path& file, std::string* error) {
  auto b = lookup_bitmap(bitmap);
  if (!b) return bad(error, "not a bitmap");
  b->sync_in();
  Surface s = b->surface();
  // A bottom-up surface has a negative stride, which write_png refuses, so its rows are first
  // copied into top-down order.
  if (s.stride > 0) return write_png(file, s.base, s.width, s.height, static_cast<int>(s.stride), error);
  std::vector<uint32_t> copy(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) std::memcpy(&copy[static_cast<size_t>(y) * s.width], s.row(y), 4 * s.width);
  return write_png(file, copy.data(), s.width, s.height, s.width, error);
}

}  // namespace gdi
