/*
 * Copies a window's pixels from its framebuffer into a Picture, and moves Pictures to and from PNG
 * files. For a capture, the window's screen record leads to a framebuffer view, which is cropped
 * to the client area on request and copied row by row. A Picture has no padding between rows,
 * while framebuffer rows lie a stride apart. Failures give an empty or false result, with the
 * reason in error when the caller passed one.
 */
#include "capture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "bitmap_io.h"
#include "framebuffer.h"
#include "screen_access.h"

namespace display {
namespace {

// T is deduced from result, so callers pass a typed empty value such as R{} and can report and
// return in one statement.
template <class T>
T fail(std::string* error, const std::string& why, T result) {
  if (error) *error = why;
  return result;
}

}  // namespace

std::optional<Picture> capture(HWND top, bool client_only, std::string* error) {
  using R = std::optional<Picture>;
  auto info = user32::screen::info(top);
  if (!info) return fail(error, "no such window", R{});
  if (info->framebuffer == 0) return fail(error, "the window has never been shown", R{});
  auto view = user32::fb::View::open(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(top)), info->framebuffer);
  if (!view) return fail(error, "the window's framebuffer cannot be read", R{});
  RECT area{0, 0, view->width(), view->height()};
  if (client_only) {
    if (info->minimized) return fail(error, "the window is minimized: it shows no client area", R{});
    // Subtracting the window's origin turns screen positions into framebuffer ones: a window at
    // 100 with its client area at 104 starts copying at column 4.
    area = RECT{info->client.left - info->window.left, info->client.top - info->window.top,
                info->client.right - info->window.left, info->client.bottom - info->window.top};
    // The rectangles need not match the framebuffer's size, and the copy must stay inside it.
    // Using the clamped left as the lower bound for right keeps the width from going negative; an
    // area wholly outside becomes empty and is refused below.
    area.left = std::clamp<LONG>(area.left, 0, view->width());
    area.right = std::clamp<LONG>(area.right, area.left, view->width());
    area.top = std::clamp<LONG>(area.top, 0, view->height());
    area.bottom = std::clamp<LONG>(area.bottom, area.top, view->height());
  }
  Picture p;
  p.width = area.right - area.left;
  p.height = area.bottom - area.top;
  if (p.width <= 0 || p.height <= 0) return fail(error, "the window has no pixels to show", R{});
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  const uint32_t* src = view->pixels();
  for (int y = 0; y < p.height; ++y)
    std::memcpy(p.pixels.data() + static_cast<size_t>(y) * p.width,
                src + static_cast<size_t>(area.top + y) * view->stride() + area.left, static_cast<size_t>(p.width) * 4);
  // Clears the top byte to keep the 0x00RRGGBB form: 0xFF112233 becomes 0x00112233.
  for (uint32_t& px : p.pixels) px &= 0x00FFFFFF;
  return p;
}

bool write_png(const Picture& picture, const std::filesystem::path& file, std::string* error) {
  return gdi::write_png(file, picture.pixels.data(), picture.width, picture.height, picture.width, error);
}

std::optional<Picture> read_png(const std::filesystem::path& file, std::string* error) {
  using R = std::optional<Picture>;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return fail(error, "cannot open " + file.string(), R{});
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return fail(error, "out of memory", R{});
  }
  Picture p;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> data;
  // A libpng error in the calls below jumps back here with a nonzero value, so the structs and the
  // file are released in this branch.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return fail(error, file.string() + " is not a readable PNG", R{});
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Together these bring every colour type and depth to three 8-bit channels, which the 3 * x step
  // below relies on.
  png_set_strip_16(png);
  png_set_palette_to_rgb(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_set_expand(png);
  // Must come before the row size is asked for, so that png_get_rowbytes counts the converted rows
  // and not the stored ones.
  png_read_update_info(png, info);
  p.width = static_cast<int>(png_get_image_width(png, info));
  p.height = static_cast<int>(png_get_image_height(png, info));
  size_t stride = png_get_rowbytes(png, info);
  data.resize(stride * p.height);
  rows.resize(p.height);
  for (int y = 0; y < p.height; ++y) rows[y] = data.data() + stride * y;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* px = rows[y] + 3 * x;
      // The bytes FF 80 00 become 0x00FF8000.
      p.pixels[static_cast<size_t>(y) * p.width + x] = (px[0] << 16) | (px[1] << 8) | px[2];
    }
  return p;
}

}  // namespace display
