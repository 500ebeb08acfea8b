// Bitmaps: device-dependent bitmaps, DIB sections and their bits.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dib_format.h"
#include "objects.h"
#include "raster.h"
#include "surface_dc.h"

namespace gdi {

// Makes an unpublished bitmap with one 32-bit value per pixel, whatever its nominal depth, all
// zero at first. On failure it returns null with the last error set. The depth is not checked
// here, so callers must pass a valid one.
std::shared_ptr<Bitmap> make_bitmap(int width, int height, int bits_per_pixel) {
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
    return fail(ERROR_INVALID_PARAMETER, std::shared_ptr<Bitmap>());
  // Two sides within their own limit can still give too large an area. The product is taken in 64
  // bits so that it cannot overflow before the comparison.
  if (static_cast<long long>(width) * height > kMaxBitmapPixels)
    return fail(ERROR_NOT_ENOUGH_MEMORY, std::shared_ptr<Bitmap>());
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  b->bits_per_pixel = bits_per_pixel;
  b->pixels.assign(static_cast<size_t>(width) * height, 0);
  return b;
}

namespace {

// Turns a bitmap into a handle. A null bitmap passes straight through, which keeps the last error
// that make_bitmap has set.
HBITMAP publish(std::shared_ptr<Bitmap> b) {
  if (!b) return nullptr;
  HGDIOBJ h = insert(std::move(b));
  if (!h) return fail(ERROR_NOT_ENOUGH_MEMORY, HBITMAP(nullptr));
  return static_cast<HBITMAP>(h);
}

// The format in which GetBitmapBits/SetBitmapBits exchange a bitmap's rows.
PixelFormat bits_format(const Bitmap& b) {
  // A DIB section carries its own palette and masks; other bitmaps get a fixed format that follows
  // from their depth.
  if (b.dib) {
    PixelFormat f;
    f.bits_per_pixel = b.bits_per_pixel;
    f.palette = b.palette;
    for (int i = 0; i < 3; ++i) f.masks[i] = b.masks[i];
    return f;
  }
  return ddb_format(b.bits_per_pixel);
}

bool valid_ddb_depth(UINT bits) { return bits == 1 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace
}  // namespace gdi

using namespace gdi;

extern "C" {

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, HBITMAP(nullptr));
  if (cx < 0 || cy < 0) return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  // An empty size is no error: it yields the shared default bitmap, and nothing new is made.
  if (cx == 0 || cy == 0) return static_cast<HBITMAP>(default_bitmap()->handle);
  // A memory DC that holds a monochrome bitmap makes monochrome bitmaps.
  int bits = dc->target_mono() ? 1 : screen_settings().bits_per_pixel;
  return publish(make_bitmap(cx, cy, bits));
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, CONST VOID* bits) {
  if (width < 0 || height < 0 || planes != 1) return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  // Tested before the depth, so a bitmap without width or height gives the default bitmap even
  // when its depth is not a valid one.
  if (width == 0 || height == 0) return static_cast<HBITMAP>(default_bitmap()->handle);
  if (!valid_ddb_depth(bits_per_pixel)) return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  auto b = make_bitmap(width, height, static_cast<int>(bits_per_pixel));
  if (!b) return nullptr;
  if (bits) {
    PixelFormat f = ddb_format(b->bits_per_pixel);
    // The caller's rows lie ddb_stride bytes apart, which includes their padding, while b->pixels
    // is packed without any.
    int stride = ddb_stride(width, b->bits_per_pixel);
    const auto* src = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        b->pixels[static_cast<size_t>(y) * width + x] = read_pixel(src + static_cast<size_t>(y) * stride, x, f);
  }
  return publish(b);
}

HBITMAP WINAPI CreateBitmapIndirect(CONST BITMAP* pbm) {
  if (!pbm) return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  // bmWidthBytes is not used: CreateBitmap works out the row length from width and depth. It also
  // makes the remaining checks.
  return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, CONST BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection,
                                DWORD offset) {
  // Cleared first, so that every failing return below leaves the caller with a null pointer.
  if (ppvBits) *ppvBits = nullptr;
  // A null hdc is allowed; a handle that is given must be a valid one.
  if (hdc && !lookup_dc(hdc)) return fail(ERROR_INVALID_HANDLE, HBITMAP(nullptr));
  if (!pbmi || usage != DIB_RGB_COLORS || hSection) return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1) return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  bool bitfields = h.biCompression == BI_BITFIELDS;
  if (h.biCompression != BI_RGB && !(bitfields && (bpp == 16 || bpp == 32)))
    return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  LONG width = h.biWidth;
  // A negative height marks a top-down DIB. The sign is kept in dib_top_down and the size used
  // from here on is positive.
  LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
    return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  if (static_cast<long long>(width) * height > kMaxBitmapPixels) return fail(ERROR_NOT_ENOUGH_MEMORY, HBITMAP(nullptr));

  auto b = std::make_shared<Bitmap>();
  b->dib = true;
  b->width = width;
  b->height = height;
  b->bits_per_pixel = bpp;
  b->dib_header = h;
  // Only the basic header is kept, so its size is set to match even when the caller passed a
  // longer one.
  b->dib_header.biSize = sizeof(BITMAPINFOHEADER);
  b->dib_top_down = h.biHeight < 0;
  b->dib_stride = dib_stride(width, bpp);
  b->dib_header.biSizeImage = static_cast<DWORD>(static_cast<size_t>(b->dib_stride) * height);
  const auto* after_header = reinterpret_cast<const uint8_t*>(pbmi) + h.biSize;
  if (bpp <= 8) {
    // A biClrUsed of zero means a full table. Larger counts are cut to what the depth can address:
    // 20 colours at 4 bits become 16.
    DWORD count = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << bpp) : (1u << bpp);
    const auto* colors = reinterpret_cast<const RGBQUAD*>(after_header);
    b->palette.assign(colors, colors + count);
  } else if (bitfields) {
    std::memcpy(b->masks, after_header, sizeof b->masks);
    // A colour without a mask could not be read from or written to a pixel.
    if (!b->masks[0] || !b->masks[1] || !b->masks[2]) return fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  } else {
    default_masks(bpp, b->masks);
  }
  b->dib_size = static_cast<size_t>(b->dib_stride) * height;
  b->dib_bits = static_cast<uint8_t*>(std::calloc(1, b->dib_size));
  if (!b->dib_bits) return fail(ERROR_NOT_ENOUGH_MEMORY, HBITMAP(nullptr));
  // Bits that cannot serve as the drawing surface themselves get a separate 32-bit copy in pixels.
  // It is synchronised at once, since index 0 of the palette need not be black.
  if (!b->direct_dib()) {
    b->pixels.assign(static_cast<size_t>(width) * height, 0);
    b->sync_in();
  }
  uint8_t* bits = b->dib_bits;
  HBITMAP result = publish(b);
  // The pointer is handed out only with a valid handle.
  if (result && ppvBits) *ppvBits = bits;
  return result;
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID bits) {
  auto b = lookup_bitmap(hbit);
  if (!b) return fail(ERROR_INVALID_HANDLE, LONG(0));
  int stride = ddb_stride(b->width, b->bits_per_pixel);
  LONG total = static_cast<LONG>(static_cast<long long>(stride) * b->height);
  // A null buffer asks for the size needed.
  if (!bits) return total;
  if (cb <= 0) return 0;
  // Picks up what the program may have written through its DIB section pointer.
  b->sync_in();
  Surface s = b->surface();
  PixelFormat f = bits_format(*b);
  LONG size = std::min(cb, total);
  auto* out = static_cast<uint8_t*>(bits);
  std::vector<uint8_t> row(stride);
  // A short buffer may end inside a row. With a stride of 4 and cb of 10, rows start at 0, 4 and
  // 8, and the last copies 2 bytes. Going through a temporary row keeps write_pixel from writing
  // past the caller's buffer.
  for (int y = 0; y * static_cast<LONG>(stride) < size; ++y) {
    // Clears the padding too, so no bytes of the previous row reach the caller.
    std::fill(row.begin(), row.end(), 0);
    const uint32_t* px = s.row(y);
    for (int x = 0; x < b->width; ++x) write_pixel(row.data(), x, f, px[x]);
    LONG n = std::min<LONG>(stride, size - y * stride);
    std::memcpy(out + static_cast<size_t>(y) * stride, row.data(), n);
  }
  return size;
}

LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, CONST VOID* bits) {
  auto b = lookup_bitmap(hbm);
  if (!b) return fail(ERROR_INVALID_HANDLE, LONG(0));
  if (!bits) return fail(ERROR_INVALID_PARAMETER, LONG(0));
  int stride = ddb_stride(b->width, b->bits_per_pixel);
  size_t total = static_cast<size_t>(stride) * b->height;
  size_t size = std::min<size_t>(cb, total);
  // Needed although pixels are about to be overwritten: rows that the input does not reach must
  // hold their current content when sync_out writes back.
  b->sync_in();
  Surface s = b->surface();
  PixelFormat f = bits_format(*b);
  const auto* in = static_cast<const uint8_t*>(bits);
  // With a stride of 4 and cb of 10 this gives 2 rows, and the function returns 8.
  int rows = static_cast<int>(size / stride);  // only whole rows are taken
  for (int y = 0; y < rows; ++y) {
    uint32_t* px = s.row(y);
    for (int x = 0; x < b->width; ++x) px[x] = read_pixel(in + static_cast<size_t>(y) * stride, x, f);
  }
  b->sync_out();
  return static_cast<LONG>(static_cast<size_t>(rows) * stride);
}

BOOL WINAPI GdiFlush(void) { return TRUE; }

}  // extern "C"
