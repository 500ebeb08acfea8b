// The GDI objects of a process (bitmaps, pens, brushes, fonts, regions and
// device contexts) and the table that gives them their 32-bit handles.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "region.h"
#include "surface.h"

namespace gdi {

enum class Kind : uint8_t {
  pen = OBJ_PEN,
  brush = OBJ_BRUSH,
  dc = OBJ_DC,
  font = OBJ_FONT,
  bitmap = OBJ_BITMAP,
  region = OBJ_REGION,
};

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  const Kind kind;
  bool stock = false;        // stock objects ignore DeleteObject
  HGDIOBJ handle = nullptr;  // set when the object enters the table
};

struct Dc;

// A bitmap keeps its pixels as 0x00RRGGBB words, top row first; `bits_per_pixel`
// is the format it reports and converts to in GetBitmapBits/SetBitmapBits.
// Monochrome pixels are 0x000000 or 0xFFFFFF. A DIB section of 32 bits draws in
// the caller's memory directly; other DIB formats keep a shadow of 32-bit
// pixels that is refreshed from the caller's bits before each use and written
// back after each change.
struct Bitmap : Object {
  Bitmap() : Object(Kind::bitmap) {}
  ~Bitmap() override;
  int width = 0;
  int height = 0;
  int bits_per_pixel = 32;
  std::vector<uint32_t> pixels;
  Dc* selected_into = nullptr;  // the memory DC it is selected into

  // DIB sections
  bool dib = false;
  BITMAPINFOHEADER dib_header{};
  std::vector<RGBQUAD> palette;
  uint32_t masks[3] = {0, 0, 0};  // 16/32-bit channel masks (red, green, blue)
  uint8_t* dib_bits = nullptr;
  size_t dib_size = 0;
  int dib_stride = 0;  // bytes per row
  bool dib_top_down = false;

  bool mono() const { return bits_per_pixel == 1 && !dib; }
  Surface surface();
  void sync_in();   // DIB bits -> drawing pixels
  void sync_out();  // drawing pixels -> DIB bits
  bool direct_dib() const { return dib && bits_per_pixel == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF; }
  int width_bytes() const;  // GetBitmapBits row size (2-byte aligned)
};

struct Pen : Object {
  Pen() : Object(Kind::pen) {}
  UINT style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct Brush : Object {
  Brush() : Object(Kind::brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<Bitmap> pattern;  // a private copy of the bitmap given
};

struct Font : Object {
  Font() : Object(Kind::font) {}
  LOGFONTA log{};
};

struct RegionObject : Object {
  RegionObject() : Object(Kind::region) {}
  Region region;
};

// The selectable state of a device context: what SaveDC keeps.
struct DcState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Bitmap> bitmap;  // memory DCs only
  COLORREF text_color = 0x000000;
  COLORREF bk_color = 0xFFFFFF;
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretch_mode = BLACKONWHITE;
  int poly_fill_mode = ALTERNATE;
  UINT text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int map_mode = MM_TEXT;
  POINT window_org{0, 0};
  POINT viewport_org{0, 0};
  SIZE window_ext{1, 1};
  SIZE viewport_ext{1, 1};
  POINT position{0, 0};
  POINT brush_org{0, 0};
  bool has_clip = false;
  Region clip;  // the application's clip, in device coordinates
};

// A device context: a memory DC over its selected bitmap, or a surface DC
// over pixels that belong to someone else (a window's framebuffer).
struct Dc : Object {
  Dc() : Object(Kind::dc) {}
  ~Dc() override;
  bool memory = true;
  DcState state;
  std::vector<DcState> saved;

  // surface DCs
  uint32_t* surface_pixels = nullptr;
  int surface_width = 0;
  int surface_height = 0;
  int surface_stride = 0;
  uint32_t surface_mask = kPixelMask;  // the screen's depth
  POINT origin{0, 0};        // where device (0, 0) lies on the surface
  bool has_system_clip = false;
  Region system_clip;        // device coordinates

  // The pixels drawn on: the selected bitmap or the surface.
  Surface target();
  bool target_mono() const { return memory && state.bitmap && state.bitmap->mono(); }
  // Rectangles a drawing may touch, in surface coordinates.
  const std::vector<RECT>& clip_rects();
  void invalidate_clip() { clip_valid_ = false; }

  // Logical <-> device coordinates.
  POINT to_device(POINT p) const;
  POINT to_logical(POINT p) const;
  // Device size of a logical length along x or y (absolute).
  double scale_x() const;
  double scale_y() const;
  bool identity_mapping() const;

 private:
  std::vector<RECT> clip_cache_;
  bool clip_valid_ = false;
};

// Handle table. Values carry the object kind in their top byte, like Windows.
HGDIOBJ insert(std::shared_ptr<Object> object);  // null when the table is full
std::shared_ptr<Object> lookup(HGDIOBJ handle);
bool remove(HGDIOBJ handle);
size_t object_count();

template <class T>
std::shared_ptr<T> lookup_as(HGDIOBJ handle, Kind kind) {
  auto o = lookup(handle);
  if (!o || o->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(o);
}
inline std::shared_ptr<Dc> lookup_dc(HDC h) { return lookup_as<Dc>(h, Kind::dc); }
inline std::shared_ptr<Bitmap> lookup_bitmap(HBITMAP h) { return lookup_as<Bitmap>(h, Kind::bitmap); }
inline std::shared_ptr<Brush> lookup_brush(HBRUSH h) { return lookup_as<Brush>(h, Kind::brush); }
inline std::shared_ptr<Pen> lookup_pen(HPEN h) { return lookup_as<Pen>(h, Kind::pen); }
inline std::shared_ptr<Font> lookup_font(HFONT h) { return lookup_as<Font>(h, Kind::font); }
inline std::shared_ptr<RegionObject> lookup_region(HRGN h) { return lookup_as<RegionObject>(h, Kind::region); }

// Stock objects (never deleted) and the 1 x 1 monochrome bitmap of a new memory DC.
std::shared_ptr<Object> stock(int index);
std::shared_ptr<Bitmap> default_bitmap();
void reset_state(DcState& s);  // the defaults of a new DC

// Limits on what a bitmap may be.
inline constexpr int kMaxBitmapSide = 32767;
inline constexpr long long kMaxBitmapPixels = 64ll * 1024 * 1024;

// Sets the last error and returns the value given.
template <class T>
T fail(DWORD error, T result) {
  SetLastError(error);
  return result;
}

// The calls that get or set one attribute of a DC's state. A handle that is
// not a DC fails with ERROR_INVALID_HANDLE and the call's `invalid` result.

// Returns the attribute.
template <class T>
T get_dc_attribute(HDC hdc, T DcState::*attribute, std::type_identity_t<T> invalid) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, invalid);
  return dc->state.*attribute;
}

// Sets the attribute and returns the value it replaces; a value the call does
// not take (`accepted` false) fails with ERROR_INVALID_PARAMETER and `invalid`.
template <class T>
T set_dc_attribute(HDC hdc, T DcState::*attribute, std::type_identity_t<T> value, std::type_identity_t<T> invalid,
                   bool accepted = true) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, invalid);
  if (!accepted) return fail(ERROR_INVALID_PARAMETER, invalid);
  return std::exchange(dc->state.*attribute, value);
}

// The forms that answer through a pointer and return a BOOL: the getter fails
// with ERROR_INVALID_PARAMETER for a null `out`; the setter stores the value
// it replaces in `old` where one is given.
template <class T>
BOOL get_dc_attribute_ex(HDC hdc, T DcState::*attribute, T* out) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!out) return fail(ERROR_INVALID_PARAMETER, FALSE);
  *out = dc->state.*attribute;
  return TRUE;
}

template <class T>
BOOL set_dc_attribute_ex(HDC hdc, T DcState::*attribute, std::type_identity_t<T> value, T* old) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (old) *old = dc->state.*attribute;
  dc->state.*attribute = value;
  return TRUE;
}

}  // namespace gdi
