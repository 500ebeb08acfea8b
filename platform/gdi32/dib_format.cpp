/*
 * Converts packed pixels to and from 0x00RRGGBB values, one pixel at a time. read_pixel and
 * write_pixel switch on the depth: up to 8 bits go through the palette, 16 and 32 bits through the
 * channel masks, and 24 bits are plain blue, green and red bytes. The whole-image functions add
 * the stride and row order around those two. No state is kept between calls; everything comes from
 * the PixelFormat or DibLayout passed in.
 */
#include "dib_format.h"

#include <bit>

#include "objects.h"

namespace gdi {
namespace {

// A channel of fewer than 8 bits becomes the high bits of its 8-bit value
// (5 bits of 31 are 248), and an 8-bit value keeps only its high bits, as
// Windows converts between 16-bit pixels and colours; a wider channel keeps
// its top 8 bits.
uint32_t expand(uint32_t v, uint32_t mask) {
  // An absent channel reads as 0; without this test the shift below would be by 32 bits, which is
  // undefined.
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  // The count of set bits is the channel's width only if the mask is one unbroken run.
  int bits = std::popcount(mask >> shift);
  uint32_t c = (v & mask) >> shift;
  return bits >= 8 ? (c >> (bits - 8)) & 0xFF : (c << (8 - bits)) & 0xFF;
}

// Reverse of expand: with mask 0x7C00, 200 becomes 200 >> 3 = 25, stored as 0x6400, and expand
// gives 200 again; 255 comes back as 248.
uint32_t pack(uint32_t c8, uint32_t mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask >> shift);
  uint32_t c = bits >= 8 ? c8 << (bits - 8) : c8 >> (8 - bits);
  return (c << shift) & mask;
}

// Smallest squared RGB distance wins, the lowest index on a tie. An empty palette gives 0.
uint32_t nearest_index(const std::vector<RGBQUAD>& palette, uint32_t pixel) {
  int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  uint32_t best = 0;
  int best_d = 1 << 30;
  for (size_t i = 0; i < palette.size(); ++i) {
    int dr = palette[i].rgbRed - r, dg = palette[i].rgbGreen - g, db = palette[i].rgbBlue - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < best_d) {
      best_d = d;
      best = static_cast<uint32_t>(i);
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t from_palette(const std::vector<RGBQUAD>& palette, uint32_t index) {
  // A palette may be shorter than the depth allows; indices past its end read as black.
  if (index >= palette.size()) return 0;
  const RGBQUAD& q = palette[index];
  return (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
}

}  // namespace

void default_masks(int bits_per_pixel, uint32_t masks[3]) {
  if (bits_per_pixel == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
  }
}

uint32_t read_pixel(const uint8_t* row, int x, const PixelFormat& f) {
  switch (f.bits_per_pixel) {
    case 1:
      // The leftmost pixel is the top bit: x = 10 is bit 5 of byte 1.
      return from_palette(f.palette, (row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4:
      return from_palette(f.palette, (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
    case 8:
      return from_palette(f.palette, row[x]);
    case 16: {
      uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
      return (expand(v, f.masks[0]) << 16) | (expand(v, f.masks[1]) << 8) | expand(v, f.masks[2]);
    }
    case 24:
      return (static_cast<uint32_t>(row[3 * x + 2]) << 16) | (row[3 * x + 1] << 8) | row[3 * x];
    case 32: {
      const uint8_t* p = row + 4 * x;
      // The cast keeps the top byte from being shifted into the sign bit of an int.
      uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
      return (expand(v, f.masks[0]) << 16) | (expand(v, f.masks[1]) << 8) | expand(v, f.masks[2]);
    }
  }
  return 0;
}

// Pixels that share a byte with pixel x keep their bits. An unsupported depth writes nothing.
void write_pixel(uint8_t* row, int x, const PixelFormat& f, uint32_t pixel) {
  uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  switch (f.bits_per_pixel) {
    case 1: {
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      // Index 0 clears the bit and any other sets it.
      if (nearest_index(f.palette, pixel))
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<uint8_t>(~bit);
      return;
    }
    case 4: {
      uint8_t v = static_cast<uint8_t>(nearest_index(f.palette, pixel));
      uint8_t& byte = row[x >> 1];
      byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | v) : static_cast<uint8_t>((byte & 0x0F) | (v << 4));
      return;
    }
    case 8:
      row[x] = static_cast<uint8_t>(nearest_index(f.palette, pixel));
      return;
    case 16: {
      uint32_t v = pack(r, f.masks[0]) | pack(g, f.masks[1]) | pack(b, f.masks[2]);
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      return;
    }
    case 24:
      row[3 * x] = static_cast<uint8_t>(b);
      row[3 * x + 1] = static_cast<uint8_t>(g);
      row[3 * x + 2] = static_cast<uint8_t>(r);
      return;
    case 32: {
      uint32_t v = pack(r, f.masks[0]) | pack(g, f.masks[1]) | pack(b, f.masks[2]);
      uint8_t* p = row + 4 * x;
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      p[3] = static_cast<uint8_t>(v >> 24);
      return;
    }
  }
}

DibLayout dib_layout_of(const Bitmap& b) {
  DibLayout l;
  l.format.bits_per_pixel = b.bits_per_pixel;
  // The layout holds its own copy of the palette.
  l.format.palette = b.palette;
  for (int i = 0; i < 3; ++i) l.format.masks[i] = b.masks[i];
  l.width = b.width;
  l.height = b.height;
  l.stride = b.dib_stride;
  l.top_down = b.dib_top_down;
  return l;
}

void decode_dib_rows(const DibLayout& l, const uint8_t* bits, uint32_t* pixels) {
  for (int y = 0; y < l.height; ++y) {
    // Bottom-up rows are mirrored: with height 3, y = 0 is stored row 2.
    const uint8_t* row = bits + static_cast<size_t>(l.top_down ? y : l.height - 1 - y) * l.stride;
    uint32_t* out = pixels + static_cast<size_t>(y) * l.width;
    for (int x = 0; x < l.width; ++x) out[x] = read_pixel(row, x, l.format);
  }
}

// Padding bytes after the last pixel of a row are left as they were.
void encode_dib_rows(const DibLayout& l, const uint32_t* pixels, uint8_t* bits) {
  for (int y = 0; y < l.height; ++y) {
    uint8_t* row = bits + static_cast<size_t>(l.top_down ? y : l.height - 1 - y) * l.stride;
    const uint32_t* in = pixels + static_cast<size_t>(y) * l.width;
    for (int x = 0; x < l.width; ++x) write_pixel(row, x, l.format, in[x]);
  }
}

PixelFormat ddb_format(int bits_per_pixel) {
  PixelFormat f;
  f.bits_per_pixel = bits_per_pixel;
  if (bits_per_pixel == 1) {
    // The order matters: read_pixel uses the bit as the index, so 1 must be the white entry.
    f.palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  } else if (bits_per_pixel == 16) {
    f.masks[0] = 0xF800;
    f.masks[1] = 0x07E0;
    f.masks[2] = 0x001F;
  } else {
    default_masks(32, f.masks);
  }
  return f;
}

}  // namespace gdi
