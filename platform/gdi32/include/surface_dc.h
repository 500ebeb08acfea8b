// What the window manager needs of GDI beyond the Windows calls: device
// contexts over a window's framebuffer, and the screen the machine describes.
#pragma once

#include <windows.h>

#include <cstdint>

namespace gdi {

// The screen of the machine ([screen] width, height, bpp, dpi in machine.ini;
// 1024 x 768, 32 bits, 96 dpi when not given).
struct ScreenSettings {
  int width = 1024;
  int height = 768;
  int bits_per_pixel = 32;
  int dpi = 96;
};
ScreenSettings screen_settings();

// A DC that draws into `pixels` (0x00RRGGBB, `stride_pixels` per row), whose
// device point (0, 0) lies at `origin` on the surface. `clip`, when given, is
// the rectangle the window may paint (device coordinates, relative to origin);
// drawing never leaves the surface either way. The DC starts with the default
// objects and attributes. Release it with DeleteDC (or ReleaseDC, which the
// window manager implements on top of it). Null for a bad surface.
HDC create_surface_dc(uint32_t* pixels, int width, int height, int stride_pixels, POINT origin, const RECT* clip);
// Points the DC at other pixels (a framebuffer that was resized).
BOOL set_surface_pixels(HDC hdc, uint32_t* pixels, int width, int height, int stride_pixels);
BOOL set_surface_origin(HDC hdc, POINT origin);
// The system clip: `count` rectangles in device coordinates (an update region
// or the visible part of a window); null or 0 lifts it. The application's own
// clip (SelectClipRgn, IntersectClipRect) applies on top.
BOOL set_surface_clip(HDC hdc, const RECT* rects, int count);
// Puts back the default objects and attributes and drops the saved states and
// the application clip, as a fresh DC of a window has them.
BOOL reset_dc(HDC hdc);
bool is_surface_dc(HDC hdc);

}  // namespace gdi
