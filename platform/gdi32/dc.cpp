// Device contexts: creation, selection of objects, saved states, attributes,
// mapping modes, clipping and device capabilities.
#include <machine.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "objects.h"
#include "surface_dc.h"

namespace gdi {

// Reads the settings again on each call, so callers hold a copy and not a shared object.
ScreenSettings screen_settings() {
  ScreenSettings s;
  try {
    const machine::Ini& ini = machine::settings();
    auto get = [&](const char* key, int fallback, int lo, int hi) {
      long long v = ini.get_int("screen", key, fallback);
      // An out-of-range value falls back to the default instead of being clamped: a width of 200
      // gives the default width, not 320. The check runs on the wide value, before it is narrowed
      // to int.
      return (v < lo || v > hi) ? fallback : static_cast<int>(v);
    };
    s.width = get("width", s.width, 320, 16384);
    s.height = get("height", s.height, 200, 16384);
    s.bits_per_pixel = get("bpp", s.bits_per_pixel, 1, 32);
    // The range above lets through depths such as 8 that are not offered here; they become 32.
    if (s.bits_per_pixel != 16 && s.bits_per_pixel != 24 && s.bits_per_pixel != 32) s.bits_per_pixel = 32;
    s.dpi = get("dpi", s.dpi, 48, 480);
  } catch (const std::exception&) {
    // A machine.ini that cannot be read leaves the defaults.
  }
  return s;
}

namespace {

// Keeps the bitmap's selected_into pointer in step with the DC's state. The old bitmap is released
// only if it still points to this DC, and stock bitmaps are never marked, so several DCs can hold
// the same one. A null b only releases. The clip is invalidated because the drawing target may
// have changed size.
void select_bitmap(Dc& dc, const std::shared_ptr<Bitmap>& b) {
  if (dc.state.bitmap && dc.state.bitmap->selected_into == &dc) dc.state.bitmap->selected_into = nullptr;
  dc.state.bitmap = b;
  if (b && !b->stock) b->selected_into = &dc;
  dc.invalidate_clip();
}

// A memory DC starts with the default bitmap selected; for a surface DC the caller must fill in
// the surface fields afterwards.
std::shared_ptr<Dc> new_dc(bool memory) {
  auto dc = std::make_shared<Dc>();
  dc->memory = memory;
  reset_state(dc->state);
  if (memory) select_bitmap(*dc, default_bitmap());
  return dc;
}

// The device-coordinate rectangle the DC can draw on at most.
RECT device_bounds(Dc& dc) {
  // Device coordinates are surface coordinates less the origin: a surface 100 wide with origin 10
  // spans -10 to 90.
  Surface t = dc.target();
  RECT r{-dc.origin.x, -dc.origin.y, t.width - dc.origin.x, t.height - dc.origin.y};
  if (dc.has_system_clip) r = rect_intersect(r, dc.system_clip.box());
  return r;
}

// The corners can swap when an axis is mirrored by the mapping, as in the metric modes, hence the
// normalizing.
RECT logical_to_device_rect(Dc& dc, int l, int t, int r, int b) {
  POINT a = dc.to_device(POINT{l, t}), c = dc.to_device(POINT{r, b});
  return rect_normalized(RECT{a.x, a.y, c.x, c.y});
}

// Ends each clip change: drops the cached clip and reports the type of the selected clip region
// itself, not of the area left visible on the surface.
int clip_result(Dc& dc) {
  dc.invalidate_clip();
  return dc.state.clip.type();
}

// Isotropic mapping keeps one scale for both axes: the viewport extent shrinks
// along the axis that would otherwise scale more.
void fix_isotropic(DcState& s) {
  // The scales vx/wx and vy/wy are compared by cross-multiplying, without fractions. With window
  // 100 x 100 and viewport 200 x 100, 20000 > 10000, so the viewport width becomes (100 * 100 +
  // 50) / 100 = 100. Adding half the divisor rounds to nearest, and the sign is put back so that a
  // mirrored axis stays mirrored.
  if (s.map_mode != MM_ISOTROPIC) return;
  long long wx = std::llabs(s.window_ext.cx), wy = std::llabs(s.window_ext.cy);
  long long vx = std::llabs(s.viewport_ext.cx), vy = std::llabs(s.viewport_ext.cy);
  // A zero extent has no scale to compare and would end up as a divisor below.
  if (!wx || !wy || !vx || !vy) return;
  if (vx * wy > vy * wx) {
    long long nx = (vy * wx + wy / 2) / wy;
    s.viewport_ext.cx = static_cast<LONG>(s.viewport_ext.cx < 0 ? -nx : nx);
  } else if (vx * wy < vy * wx) {
    long long ny = (vx * wy + wx / 2) / wx;
    s.viewport_ext.cy = static_cast<LONG>(s.viewport_ext.cy < 0 ? -ny : ny);
  }
}

// Fixed scales of the metric and English modes, from the screen's size in millimetres.
void set_fixed_mapping(DcState& s) {
  // A screen 1024 pixels wide at 96 dpi is 271 mm wide, so MM_LOMETRIC maps 2710 logical units
  // onto 1024 pixels.
  ScreenSettings scr = screen_settings();
  int mm_x = static_cast<int>(std::lround(scr.width * 25.4 / scr.dpi));
  int mm_y = static_cast<int>(std::lround(scr.height * 25.4 / scr.dpi));
  double per_mm = 1.0;
  switch (s.map_mode) {
    case MM_LOMETRIC: per_mm = 10; break;
    case MM_HIMETRIC: per_mm = 100; break;
    case MM_LOENGLISH: per_mm = 100 / 25.4; break;
    case MM_HIENGLISH: per_mm = 1000 / 25.4; break;
    case MM_TWIPS: per_mm = 1440 / 25.4; break;
  }
  s.window_ext = SIZE{static_cast<LONG>(std::lround(mm_x * per_mm)), static_cast<LONG>(std::lround(mm_y * per_mm))};
  // The negative height makes y grow upwards in these modes.
  s.viewport_ext = SIZE{scr.width, -scr.height};
}

// SetWindowExtEx and SetViewportExtEx: only the isotropic and anisotropic
// modes take a new extent; the fixed modes keep theirs and succeed.
BOOL set_extent(HDC hdc, SIZE DcState::*extent, int x, int y, LPSIZE lpsz) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  DcState& s = dc->state;
  // The old extent is handed out before the checks, so the caller gets it even when the mode
  // ignores the new one or a zero extent is refused.
  if (lpsz) *lpsz = s.*extent;
  if (s.map_mode != MM_ISOTROPIC && s.map_mode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return fail(ERROR_INVALID_PARAMETER, FALSE);
  s.*extent = SIZE{x, y};
  // Runs after a change of either extent, so in MM_ISOTROPIC the viewport extent kept can differ
  // from the one last asked for.
  fix_isotropic(s);
  return TRUE;
}

// OffsetWindowOrgEx and OffsetViewportOrgEx.
BOOL offset_origin(HDC hdc, POINT DcState::*origin, int x, int y, LPPOINT lppt) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  // A reference into the state, so the old value has to be copied out before the sums change it.
  POINT& o = dc->state.*origin;
  if (lppt) *lppt = o;
  o.x += x;
  o.y += y;
  return TRUE;
}

// LPtoDP and DPtoLP: converts c points in place.
BOOL map_points(HDC hdc, LPPOINT lppt, int c, POINT (Dc::*convert)(POINT) const) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  // Zero points succeed even with a null array.
  if (c < 0 || (c > 0 && !lppt)) return fail(ERROR_INVALID_PARAMETER, FALSE);
  for (int i = 0; i < c; ++i) lppt[i] = ((*dc).*convert)(lppt[i]);
  return TRUE;
}

}  // namespace

// ---- surface DCs ----

HDC create_surface_dc(uint32_t* pixels, int width, int height, int stride_pixels, POINT origin, const RECT* clip) {
  // Only the pointer to the pixels is stored here, so they must stay valid while the DC can draw
  // on them, or be replaced through set_surface_pixels. The stride counts pixels and may exceed
  // the width.
  if (!pixels || width <= 0 || height <= 0 || stride_pixels < width) return fail(ERROR_INVALID_PARAMETER, HDC(nullptr));
  auto dc = new_dc(false);
  dc->surface_pixels = pixels;
  dc->surface_width = width;
  dc->surface_height = height;
  dc->surface_stride = stride_pixels;
  // Taken from the screen depth at creation; set_surface_pixels does not refresh it.
  dc->surface_mask = pixel_mask_of(screen_settings().bits_per_pixel);
  dc->origin = origin;
  if (clip) {
    dc->has_system_clip = true;
    // The system clip is held apart from the clip the program selects, so resetting or restoring
    // the state leaves it alone.
    dc->system_clip = Region(rect_normalized(*clip));
  }
  HGDIOBJ h = insert(dc);
  if (!h) return fail(ERROR_NOT_ENOUGH_MEMORY, HDC(nullptr));
  return static_cast<HDC>(h);
}

// Swaps the pixels under a living handle, for instance after a resize, while attributes, origin
// and system clip stay. The cached clip depends on the surface size and must be dropped.
BOOL set_surface_pixels(HDC hdc, uint32_t* pixels, int width, int height, int stride_pixels) {
  auto dc = lookup_dc(hdc);
  if (!dc || dc->memory) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!pixels || width <= 0 || height <= 0 || stride_pixels < width) return fail(ERROR_INVALID_PARAMETER, FALSE);
  dc->surface_pixels = pixels;
  dc->surface_width = width;
  dc->surface_height = height;
  dc->surface_stride = stride_pixels;
  dc->invalidate_clip();
  return TRUE;
}

BOOL set_surface_origin(HDC hdc, POINT origin) {
  auto dc = lookup_dc(hdc);
  if (!dc || dc->memory) return fail(ERROR_INVALID_HANDLE, FALSE);
  dc->origin = origin;
  dc->invalidate_clip();
  return TRUE;
}

BOOL set_surface_clip(HDC hdc, const RECT* rects, int count) {
  auto dc = lookup_dc(hdc);
  if (!dc || dc->memory) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (count < 0 || (count > 0 && !rects)) return fail(ERROR_INVALID_PARAMETER, FALSE);
  // An empty list removes the system clip; it does not hide the whole surface.
  if (!rects || count == 0) {
    dc->has_system_clip = false;
    dc->system_clip = Region();
  } else {
    std::vector<RECT> list;
    for (int i = 0; i < count; ++i) list.push_back(rect_normalized(rects[i]));
    dc->has_system_clip = true;
    dc->system_clip = Region::from_rects(list);
  }
  dc->invalidate_clip();
  return TRUE;
}

BOOL reset_dc(HDC hdc) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  // The bitmap belongs to the state about to be reset, so it is held here and selected again for a
  // memory DC. The surface, its origin and the system clip lie outside the state and survive.
  std::shared_ptr<Bitmap> keep = dc->state.bitmap;
  reset_state(dc->state);
  dc->saved.clear();
  if (dc->memory) select_bitmap(*dc, keep ? keep : default_bitmap());
  dc->invalidate_clip();
  return TRUE;
}

// False for a handle that is not a DC as well as for a memory DC.
bool is_surface_dc(HDC hdc) {
  auto dc = lookup_dc(hdc);
  return dc && !dc->memory;
}

}  // namespace gdi

using namespace gdi;

extern "C" {

// ---- creation, saved states ----

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  // The given DC is only checked; the new one takes nothing from it, and null is accepted.
  if (hdc && !lookup_dc(hdc)) return fail(ERROR_INVALID_HANDLE, HDC(nullptr));
  HGDIOBJ h = insert(new_dc(true));
  if (!h) return fail(ERROR_NOT_ENOUGH_MEMORY, HDC(nullptr));
  return static_cast<HDC>(h);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  // Letting go of the bitmap allows it to be deleted or selected elsewhere. The saved states are
  // searched too, since selected_into is a plain pointer that would otherwise outlive this DC.
  select_bitmap(*dc, nullptr);
  for (DcState& s : dc->saved)
    if (s.bitmap && s.bitmap->selected_into == dc.get()) s.bitmap->selected_into = nullptr;
  remove(hdc);
  return TRUE;
}

int WINAPI SaveDC(HDC hdc) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, 0);
  // The copy shares ownership of the selected objects, so they live on while the state is saved.
  // The first save returns 1.
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int level) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, FALSE);
  int count = static_cast<int>(dc->saved.size());
  // Negative levels count back from the latest: with 3 saved states, -1 gives 3 and -3 gives 1,
  // while -4 gives 0 and is refused.
  int target = level < 0 ? count + level + 1 : level;  // the state that SaveDC numbered `target`
  if (level == 0 || target < 1 || target > count) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DcState restored = dc->saved[target - 1];
  // Drops the restored state and all those saved after it, so a level can be restored only once.
  dc->saved.resize(target - 1);
  std::shared_ptr<Bitmap> bitmap = restored.bitmap;
  // The saved bitmap may have been selected into another DC since; in that case the current one
  // stays, as a bitmap belongs to one DC at a time.
  if (dc->memory && bitmap && bitmap->selected_into && bitmap->selected_into != dc.get()) bitmap = dc->state.bitmap;
  // The current bitmap stays in the state until select_bitmap runs. If the saved one were put in
  // directly, the current one would never be released.
  restored.bitmap = dc->state.bitmap;
  dc->state = restored;
  if (dc->memory) select_bitmap(*dc, bitmap);
  dc->invalidate_clip();
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, 0);
  // The DC is only checked: the answers describe the screen, even for a memory DC with a bitmap of
  // another depth.
  ScreenSettings s = screen_settings();
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Same rounding as in set_fixed_mapping, so the reported millimetres agree with the metric
    // modes.
    case HORZSIZE: return static_cast<int>(std::lround(s.width * 25.4 / s.dpi));
    case VERTSIZE: return static_cast<int>(std::lround(s.height * 25.4 / s.dpi));
    case HORZRES:
    case DESKTOPHORZRES: return s.width;
    case VERTRES:
    case DESKTOPVERTRES: return s.height;
    case BITSPIXEL: return s.bits_per_pixel;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    // -1 stands for more than can be counted; the depth is at least 16 bits.
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the two aspects above: the square root of 36 * 36 + 36 * 36 is about 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return s.dpi;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
  }
}

// ---- objects ----

HGDIOBJ WINAPI GetStockObject(int i) {
  auto o = stock(i);
  if (!o) return nullptr;
  return o->handle;
}

// Returns the handle of the object replaced, so that the caller can select it back. It is read
// before the assignment, which may drop the last reference to the old object. A region is the
// exception: it returns a region type.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, HGDIOBJ(nullptr));
  auto o = lookup(h);
  if (!o) return fail(ERROR_INVALID_HANDLE, HGDIOBJ(nullptr));
  DcState& s = dc->state;
  switch (o->kind) {
    case Kind::pen: {
      HGDIOBJ old = s.pen->handle;
      s.pen = std::static_pointer_cast<Pen>(o);
      return old;
    }
    case Kind::brush: {
      HGDIOBJ old = s.brush->handle;
      s.brush = std::static_pointer_cast<Brush>(o);
      return old;
    }
    case Kind::font: {
      HGDIOBJ old = s.font->handle;
      s.font = std::static_pointer_cast<Font>(o);
      return old;
    }
    case Kind::bitmap: {
      auto b = std::static_pointer_cast<Bitmap>(o);
      if (!dc->memory) return fail(ERROR_INVALID_PARAMETER, HGDIOBJ(nullptr));
      // Selecting a bitmap again into the DC that already holds it is allowed; a second DC is
      // refused.
      if (b->selected_into && b->selected_into != dc.get()) return fail(ERROR_INVALID_PARAMETER, HGDIOBJ(nullptr));
      HGDIOBJ old = s.bitmap ? s.bitmap->handle : nullptr;
      select_bitmap(*dc, b);
      return old;
    }
    case Kind::region: {
      // SelectClipRgn copies the region, so its handle is not held by the DC and there is no old
      // handle to return.
      int type = SelectClipRgn(hdc, static_cast<HRGN>(h));
      return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(type));
    }
    default:
      return fail(ERROR_INVALID_HANDLE, HGDIOBJ(nullptr));
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, HGDIOBJ(nullptr));
  switch (type) {
    case OBJ_PEN: return dc->state.pen->handle;
    case OBJ_BRUSH: return dc->state.brush->handle;
    case OBJ_FONT: return dc->state.font->handle;
    // A surface DC starts without a bitmap, so null here is an answer and not a failure.
    case OBJ_BITMAP: return dc->state.bitmap ? dc->state.bitmap->handle : nullptr;
    default: return fail(ERROR_INVALID_PARAMETER, HGDIOBJ(nullptr));
  }
}

BOOL WINAPI DeleteObject(HGDIOBJ h) {
  auto o = lookup(h);
  if (!o) return fail(ERROR_INVALID_HANDLE, FALSE);
  // Deleting a stock object reports success and leaves it in place.
  if (o->stock) return TRUE;
  // DeleteDC also releases the selected bitmaps, which a bare remove would leave marked as in use.
  if (o->kind == Kind::dc) return DeleteDC(static_cast<HDC>(h));
  // A bitmap stays while a DC draws on it; pens, brushes and fonts that are
  // still selected live on with the DC that holds them.
  if (o->kind == Kind::bitmap && std::static_pointer_cast<Bitmap>(o)->selected_into) return FALSE;
  remove(h);
  return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  auto o = lookup(h);
  if (!o) return fail(ERROR_INVALID_HANDLE, DWORD(0));
  if (o->kind == Kind::dc) return std::static_pointer_cast<Dc>(o)->memory ? OBJ_MEMDC : OBJ_DC;
  // Relies on the values of Kind being equal to the OBJ_ constants for everything but DCs; a new
  // kind must keep to that.
  return static_cast<DWORD>(o->kind);
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  auto o = lookup(h);
  if (!o) return fail(ERROR_INVALID_HANDLE, 0);
  if (c < 0) return fail(ERROR_INVALID_PARAMETER, 0);
  // A null buffer asks for the size needed. A short one gets the first c bytes, and the return
  // value is the number copied.
  auto give = [&](const void* data, int size) -> int {
    if (!pv) return size;
    int n = std::min(c, size);
    std::memcpy(pv, data, n);
    return n;
  };
  switch (o->kind) {
    case Kind::bitmap: {
      auto b = std::static_pointer_cast<Bitmap>(o);
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = b->width;
      ds.dsBm.bmHeight = b->height;
      ds.dsBm.bmWidthBytes = b->dib ? b->dib_stride : b->width_bytes();
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bits_per_pixel);
      // Only a DIB section exposes its bits; other bitmaps report null.
      ds.dsBm.bmBits = b->dib ? b->dib_bits : nullptr;
      // A DIB section gives the full DIBSECTION for a size query or a buffer large enough for it;
      // any smaller buffer gets just the leading BITMAP.
      if (b->dib && (!pv || c >= static_cast<int>(sizeof(DIBSECTION)))) {
        ds.dsBmih = b->dib_header;
        for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = b->masks[i];
        return give(&ds, sizeof(DIBSECTION));
      }
      return give(&ds.dsBm, sizeof(BITMAP));
    }
    case Kind::pen: {
      auto p = std::static_pointer_cast<Pen>(o);
      // A LOGPEN carries the width in the x of its point; y is unused.
      LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
      return give(&lp, sizeof lp);
    }
    case Kind::brush: {
      auto b = std::static_pointer_cast<Brush>(o);
      LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
      // A pattern brush has no colour or hatch to report, so both are cleared.
      if (b->style == BS_PATTERN) {
        lb.lbColor = 0;
        lb.lbHatch = 0;
      }
      return give(&lb, sizeof lb);
    }
    case Kind::font: {
      auto f = std::static_pointer_cast<Font>(o);
      return give(&f->log, sizeof(LOGFONTA));
    }
    default:
      return fail(ERROR_INVALID_HANDLE, 0);
  }
}

// ---- attributes ----

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  // Clearing the top byte keeps a stored colour from ever being equal to CLR_INVALID, the failure
  // result.
  return set_dc_attribute(hdc, &DcState::text_color, color & 0x00FFFFFF, CLR_INVALID);
}

COLORREF WINAPI GetTextColor(HDC hdc) { return get_dc_attribute(hdc, &DcState::text_color, CLR_INVALID); }

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  return set_dc_attribute(hdc, &DcState::bk_color, color & 0x00FFFFFF, CLR_INVALID);
}

COLORREF WINAPI GetBkColor(HDC hdc) { return get_dc_attribute(hdc, &DcState::bk_color, CLR_INVALID); }

int WINAPI SetBkMode(HDC hdc, int mode) {
  // The last argument tells whether the mode is valid. No valid mode is 0, which leaves 0 free as
  // the failure result.
  return set_dc_attribute(hdc, &DcState::bk_mode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}

int WINAPI GetBkMode(HDC hdc) { return get_dc_attribute(hdc, &DcState::bk_mode, 0); }

int WINAPI SetROP2(HDC hdc, int rop2) {
  // The R2_ codes run without gaps from R2_BLACK to R2_WHITE, so a range test covers them; the
  // stretch modes below are tested in the same way.
  return set_dc_attribute(hdc, &DcState::rop2, rop2, 0, rop2 >= R2_BLACK && rop2 <= R2_WHITE);
}

int WINAPI GetROP2(HDC hdc) { return get_dc_attribute(hdc, &DcState::rop2, 0); }

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  return set_dc_attribute(hdc, &DcState::stretch_mode, mode, 0, mode >= BLACKONWHITE && mode <= HALFTONE);
}

int WINAPI GetStretchBltMode(HDC hdc) { return get_dc_attribute(hdc, &DcState::stretch_mode, 0); }

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  return set_dc_attribute(hdc, &DcState::poly_fill_mode, mode, 0, mode == ALTERNATE || mode == WINDING);
}

int WINAPI GetPolyFillMode(HDC hdc) { return get_dc_attribute(hdc, &DcState::poly_fill_mode, 0); }

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the mask keeps
  // all horizontal and vertical alignments and drops other flags.
  return set_dc_attribute(hdc, &DcState::text_align, align & (TA_UPDATECP | TA_CENTER | TA_BASELINE), 0xFFFFFFFF);
}

UINT WINAPI GetTextAlign(HDC hdc) { return get_dc_attribute(hdc, &DcState::text_align, 0xFFFFFFFF); }

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return set_dc_attribute_ex(hdc, &DcState::brush_org, POINT{x, y}, lppt);
}

BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) { return get_dc_attribute_ex(hdc, &DcState::brush_org, lppt); }

// ---- coordinate spaces ----

int WINAPI SetMapMode(HDC hdc, int mode) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, 0);
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return fail(ERROR_INVALID_PARAMETER, 0);
  DcState& s = dc->state;
  int old = s.map_mode;
  // Setting the current mode again must not disturb extents the program has chosen.
  if (mode == old) return old;
  s.map_mode = mode;
  if (mode == MM_TEXT) {
    // Equal extents give one pixel per logical unit. The window and viewport origins are not
    // touched by a mode change.
    s.window_ext = s.viewport_ext = SIZE{1, 1};
  } else if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
    // The extents of the previous mode stay until new ones are set.
    fix_isotropic(s);
  } else {
    set_fixed_mapping(s);
  }
  return old;
}

int WINAPI GetMapMode(HDC hdc) { return get_dc_attribute(hdc, &DcState::map_mode, 0); }

BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return set_extent(hdc, &DcState::window_ext, x, y, lpsz);
}

BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return set_extent(hdc, &DcState::viewport_ext, x, y, lpsz);
}

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return set_dc_attribute_ex(hdc, &DcState::window_org, POINT{x, y}, lppt);
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return set_dc_attribute_ex(hdc, &DcState::viewport_org, POINT{x, y}, lppt);
}

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return offset_origin(hdc, &DcState::viewport_org, x, y, lppt);
}

BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return offset_origin(hdc, &DcState::window_org, x, y, lppt);
}

BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) { return get_dc_attribute_ex(hdc, &DcState::window_ext, lpsize); }

BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) {
  return get_dc_attribute_ex(hdc, &DcState::viewport_ext, lpsize);
}

BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
  return get_dc_attribute_ex(hdc, &DcState::window_org, lppoint);
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
  return get_dc_attribute_ex(hdc, &DcState::viewport_org, lppoint);
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) { return map_points(hdc, lppt, c, &Dc::to_device); }

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) { return map_points(hdc, lppt, c, &Dc::to_logical); }

// ---- clipping ----

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, ERROR);
  // A null region removes the program's clip. The system clip still applies, as it is kept
  // elsewhere.
  if (!hrgn) {
    dc->state.has_clip = false;
    dc->state.clip = Region();
    dc->invalidate_clip();
    return SIMPLEREGION;
  }
  auto r = lookup_region(hrgn);
  if (!r) return fail(ERROR_INVALID_HANDLE, ERROR);
  // The region is taken as device coordinates without any mapping, while the rectangles given to
  // IntersectClipRect and ExcludeClipRect are logical.
  dc->state.has_clip = true;
  dc->state.clip = r->region;  // a copy: the region can be deleted afterwards
  return clip_result(*dc);
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, ERROR);
  Region rect(logical_to_device_rect(*dc, left, top, right, bottom));
  // Without a clip, everything is visible, so the rectangle itself becomes the clip.
  dc->state.clip = dc->state.has_clip ? Region::combine(dc->state.clip, rect, RGN_AND) : rect;
  dc->state.has_clip = true;
  return clip_result(*dc);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, ERROR);
  Region rect(logical_to_device_rect(*dc, left, top, right, bottom));
  // A difference needs something to cut from: without a clip, that is the whole area the DC can
  // draw on.
  Region base = dc->state.has_clip ? dc->state.clip : Region(device_bounds(*dc));
  dc->state.clip = Region::combine(base, rect, RGN_DIFF);
  dc->state.has_clip = true;
  return clip_result(*dc);
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, ERROR);
  if (!lprect) return fail(ERROR_INVALID_PARAMETER, ERROR);
  // These rectangles already combine the clips and are in surface coordinates, so the origin is
  // taken off below before the box is mapped back to logical units.
  const std::vector<RECT>& clips = dc->clip_rects();
  Region visible = Region::from_rects(clips);
  RECT box = visible.box();
  if (visible.empty()) {
    *lprect = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  box.left -= dc->origin.x;
  box.right -= dc->origin.x;
  box.top -= dc->origin.y;
  box.bottom -= dc->origin.y;
  // Mapping back can swap the corners when an axis is mirrored, so the result is normalized.
  POINT a = dc->to_logical(POINT{box.left, box.top}), b = dc->to_logical(POINT{box.right, box.bottom});
  *lprect = rect_normalized(RECT{a.x, a.y, b.x, b.y});
  return visible.type();
}

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  auto dc = lookup_dc(hdc);
  if (!dc) return fail(ERROR_INVALID_HANDLE, -1);
  auto r = lookup_region(hrgn);
  if (!r) return fail(ERROR_INVALID_HANDLE, -1);
  // 0 means no clip is selected and leaves hrgn unchanged; 1 means it received a copy in device
  // coordinates, without the system clip; -1 is failure.
  if (!dc->state.has_clip) return 0;
  r->region = dc->state.clip;
  return 1;
}

}  // extern "C"
