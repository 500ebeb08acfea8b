/*
 * Keeps GDI objects behind numeric handles, builds the stock objects, and gives bitmaps and device
 * contexts their pixels, clipping and coordinate mapping. insert stores an object in a
 * mutex-guarded table and makes its handle, which lookup and remove accept only while the slot's
 * object still carries it. reset_state fills a DC's state from the stock objects. Drawing code
 * gets its pixels from Dc::target, and the rectangles it may touch from Dc::clip_rects, in the
 * same surface coordinates.
 */
#include "objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "dib_format.h"

namespace gdi {
namespace {

struct Slot {
  std::shared_ptr<Object> object;
  // Outlives the object: the count carries over when the slot is reused.
  uint8_t generation = 0;
};

struct Table {
  std::mutex mutex;
  std::vector<Slot> slots = std::vector<Slot>(1);  // index 0 is never used
  std::vector<uint32_t> free;
  size_t live = 0;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: objects may be released from atexit paths
  return *t;
}

// The highest index that fits the low 16 bits of a handle.
constexpr uint32_t kMaxSlots = 0xFFFF;

// A handle wider than 32 bits cannot come from insert; it becomes 0, which lookup and remove
// refuse.
uint32_t value_of(HGDIOBJ h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  return v > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(v);
}

// Rounds to nearest with halves away from zero, so 7 / 2 gives 4 and -7 / 2 gives -4, and mirrored
// coordinates round alike. `den` must not be 0.
long long div_round(long long num, long long den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

}  // namespace

HGDIOBJ insert(std::shared_ptr<Object> object) {
  if (!object) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  uint32_t index;
  if (!t.free.empty()) {
    // The slot freed last is reused first, so an index can come back at once; the generation tells
    // the new handle from the old.
    index = t.free.back();
    t.free.pop_back();
  } else {
    if (t.slots.size() > kMaxSlots) return nullptr;
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& s = t.slots[index];
  s.generation = static_cast<uint8_t>(s.generation + 1);
  // Kind in the top byte, generation in the next, index in the low word: generation 1 in slot 5
  // ends in 0x010005.
  uint32_t value = (static_cast<uint32_t>(object->kind) << 24) | (static_cast<uint32_t>(s.generation) << 16) | index;
  auto handle = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(value));
  // lookup compares against this copy, so it is set under the lock, before the handle gets out.
  object->handle = handle;
  s.object = std::move(object);
  ++t.live;
  return handle;
}

// The returned reference keeps the object alive for the caller even if another thread removes the
// handle meanwhile.
std::shared_ptr<Object> lookup(HGDIOBJ handle) {
  uint32_t v = value_of(handle);
  uint32_t index = v & 0xFFFF;
  if (!v || !index) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[index];
  // Comparing the whole handle rejects one whose slot is now empty or holds a later object.
  if (!s.object || s.object->handle != handle) return nullptr;
  return s.object;
}

bool remove(HGDIOBJ handle) {
  uint32_t v = value_of(handle);
  uint32_t index = v & 0xFFFF;
  if (!v || !index) return false;
  // The last reference may go here and run a destructor; one that used the table would deadlock on
  // its non-recursive mutex if the lock were still held.
  std::shared_ptr<Object> doomed;  // released outside the lock
  Table& t = table();
  {
    std::lock_guard lock(t.mutex);
    if (index >= t.slots.size()) return false;
    Slot& s = t.slots[index];
    if (!s.object || s.object->handle != handle) return false;
    // Only the table's reference is dropped: an object still held elsewhere lives on without a
    // valid handle.
    doomed = std::move(s.object);
    t.free.push_back(index);
    --t.live;
  }
  return true;
}

size_t object_count() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // Includes the stock objects once they have been created.
  return t.live;
}

// ---- stock objects ----

namespace {

std::shared_ptr<Object> make_stock_brush(UINT style, COLORREF c) {
  auto b = std::make_shared<Brush>();
  b->style = style;
  b->color = c;
  return b;
}
std::shared_ptr<Object> make_stock_pen(UINT style, COLORREF c) {
  auto p = std::make_shared<Pen>();
  p->style = style;
  p->color = c;
  return p;
}
std::shared_ptr<Object> make_stock_font(int height, int weight, BYTE pitch, const char* face) {
  auto f = std::make_shared<Font>();
  f->log.lfHeight = height;
  f->log.lfWeight = weight;
  f->log.lfCharSet = ANSI_CHARSET;
  f->log.lfPitchAndFamily = pitch;
  std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

struct Stock {
  std::shared_ptr<Object> objects[DC_PEN + 1];
  std::shared_ptr<Bitmap> bitmap;
};

// Built once, on first use. It calls insert, which takes the table's mutex, so it must not be
// entered with that mutex held.
Stock& stock_table() {
  static Stock* s = [] {
    auto* st = new Stock;
    st->objects[WHITE_BRUSH] = make_stock_brush(BS_SOLID, 0xFFFFFF);
    st->objects[LTGRAY_BRUSH] = make_stock_brush(BS_SOLID, 0xC0C0C0);
    st->objects[GRAY_BRUSH] = make_stock_brush(BS_SOLID, 0x808080);
    st->objects[DKGRAY_BRUSH] = make_stock_brush(BS_SOLID, 0x404040);
    st->objects[BLACK_BRUSH] = make_stock_brush(BS_SOLID, 0x000000);
    st->objects[NULL_BRUSH] = make_stock_brush(BS_NULL, 0);
    st->objects[WHITE_PEN] = make_stock_pen(PS_SOLID, 0xFFFFFF);
    st->objects[BLACK_PEN] = make_stock_pen(PS_SOLID, 0x000000);
    st->objects[NULL_PEN] = make_stock_pen(PS_NULL, 0);
    st->objects[OEM_FIXED_FONT] = make_stock_font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
    st->objects[ANSI_FIXED_FONT] = make_stock_font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
    st->objects[ANSI_VAR_FONT] = make_stock_font(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    st->objects[SYSTEM_FONT] = make_stock_font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    st->objects[DEVICE_DEFAULT_FONT] = make_stock_font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    st->objects[SYSTEM_FIXED_FONT] = make_stock_font(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
    // The negative height is an em of 11 pixels, for which realize_font gives this face a 13-pixel
    // cell.
    st->objects[DEFAULT_GUI_FONT] = make_stock_font(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    st->objects[DC_BRUSH] = make_stock_brush(BS_SOLID, 0xFFFFFF);
    st->objects[DC_PEN] = make_stock_pen(PS_SOLID, 0x000000);
    for (auto& o : st->objects) {
      // Some stock numbers, such as DEFAULT_PALETTE, have no object here; stock returns null for
      // them.
      if (!o) continue;
      o->stock = true;
      insert(o);
    }
    // The 1 x 1 monochrome bitmap that GDI gives a new memory DC.
    st->bitmap = std::make_shared<Bitmap>();
    st->bitmap->width = st->bitmap->height = 1;
    st->bitmap->bits_per_pixel = 1;
    st->bitmap->pixels.assign(1, 0);
    st->bitmap->stock = true;
    insert(st->bitmap);
    return st;
  }();
  return *s;
}

}  // namespace

std::shared_ptr<Object> stock(int index) {
  if (index < 0 || index > DC_PEN) return nullptr;
  return stock_table().objects[index];
}

std::shared_ptr<Bitmap> default_bitmap() { return stock_table().bitmap; }

void reset_state(DcState& s) {
  // Whatever is not set again below goes back to its default, so a caller must restore anything it
  // wants to keep.
  s = DcState{};
  s.pen = std::static_pointer_cast<Pen>(stock(BLACK_PEN));
  s.brush = std::static_pointer_cast<Brush>(stock(WHITE_BRUSH));
  s.font = std::static_pointer_cast<Font>(stock(SYSTEM_FONT));
}

// ---- bitmaps ----

Bitmap::~Bitmap() { std::free(dib_bits); }

// Rows are padded to 16 bits: 17 pixels at 1 bit take two words, 4 bytes.
int Bitmap::width_bytes() const {
  int bits = width * bits_per_pixel;
  return ((bits + 15) / 16) * 2;
}

// The result points into this bitmap's storage, so it must not outlive the bitmap or a
// reallocation of its pixels.
Surface Bitmap::surface() {
  Surface s;
  s.width = width;
  s.height = height;
  s.mono = mono();
  if (!dib) s.pixel_mask = pixel_mask_of(bits_per_pixel);
  if (direct_dib()) {
    auto* bits = reinterpret_cast<uint32_t*>(dib_bits);
    if (dib_top_down) {
      s.base = bits;
      s.stride = width;
    } else {
      // A bottom-up DIB starts with its lowest row. Base is set to the last row in memory and the
      // stride is negative, so y = 0 is the top: at 4 x 3, row 0 is at pixel 8 and row 1 at pixel
      // 4.
      s.base = bits + static_cast<ptrdiff_t>(height - 1) * width;
      s.stride = -static_cast<ptrdiff_t>(width);
    }
  } else {
    s.base = pixels.data();
    s.stride = width;
  }
  return s;
}

// Brings what the program wrote into the DIB's bits over to `pixels`, where drawing happens; it
// belongs before drawing. Direct DIBs are drawn in place and need no copy.
void Bitmap::sync_in() {
  if (!dib || direct_dib()) return;
  DibLayout layout = dib_layout_of(*this);
  decode_dib_rows(layout, dib_bits, pixels.data());
}

// The reverse copy, for after drawing: without it the program would not see the result, and the
// next sync_in would overwrite it.
void Bitmap::sync_out() {
  if (!dib || direct_dib()) return;
  DibLayout layout = dib_layout_of(*this);
  encode_dib_rows(layout, pixels.data(), dib_bits);
}

// ---- device contexts ----

Dc::~Dc() {
  // The bitmap can outlive this DC, so its back pointer is cleared, but only if it still names
  // this DC.
  if (state.bitmap && state.bitmap->selected_into == this) state.bitmap->selected_into = nullptr;
}

Surface Dc::target() {
  if (memory) {
    // Without a bitmap the surface is empty, so clip_rects has nothing to draw in.
    if (!state.bitmap) return {};
    return state.bitmap->surface();
  }
  Surface s;
  s.base = surface_pixels;
  s.width = surface_width;
  s.height = surface_height;
  s.stride = surface_stride;
  s.pixel_mask = surface_mask;
  return s;
}

const std::vector<RECT>& Dc::clip_rects() {
  // A change to the target, the origin or either clip must clear clip_valid_, or the old
  // rectangles stay in use. The returned reference shows the new contents after the next rebuild.
  if (clip_valid_) return clip_cache_;
  Surface t = target();
  // Starting from the whole surface keeps every later intersection inside the pixels.
  Region r(RECT{0, 0, t.width, t.height});
  if (has_system_clip) {
    // Copied because offset works in place; the stored clip stays in device coordinates and only
    // the copy moves to surface coordinates.
    Region sys = system_clip;
    sys.offset(origin.x, origin.y);
    r = Region::combine(r, sys, RGN_AND);
  }
  if (state.has_clip) {
    Region app = state.clip;
    app.offset(origin.x, origin.y);
    r = Region::combine(r, app, RGN_AND);
  }
  clip_cache_ = r.rects();
  clip_valid_ = true;
  return clip_cache_;
}

// Equal window and viewport extents mean a scale of 1; in MM_TEXT the extents are ignored.
bool Dc::identity_mapping() const {
  const DcState& s = state;
  return s.window_org.x == 0 && s.window_org.y == 0 && s.viewport_org.x == 0 && s.viewport_org.y == 0 &&
         (s.map_mode == MM_TEXT || (s.window_ext.cx == s.viewport_ext.cx && s.window_ext.cy == s.viewport_ext.cy));
}

POINT Dc::to_device(POINT p) const {
  // Device coordinates are kept within 27 bits, as GDI does, so that sums of
  // coordinates and sizes never overflow.
  constexpr long long kLimit = 1 << 27;
  const DcState& s = state;
  long long x, y;
  if (s.map_mode == MM_TEXT) {
    x = static_cast<long long>(p.x) - s.window_org.x + s.viewport_org.x;
    y = static_cast<long long>(p.y) - s.window_org.y + s.viewport_org.y;
  } else {
    // Multiplies in 64 bits before dividing, so the fraction is lost only once. With a window
    // extent of 100 and a viewport extent of 50, x = 5 gives 2.5, rounded to 3.
    x = div_round((static_cast<long long>(p.x) - s.window_org.x) * s.viewport_ext.cx, s.window_ext.cx) + s.viewport_org.x;
    y = div_round((static_cast<long long>(p.y) - s.window_org.y) * s.viewport_ext.cy, s.window_ext.cy) + s.viewport_org.y;
  }
  return POINT{static_cast<LONG>(std::clamp(x, -kLimit, kLimit)), static_cast<LONG>(std::clamp(y, -kLimit, kLimit))};
}

// The inverse of to_device, except for rounding: with extents of 100 and 50, logical 5 maps to
// device 3, which comes back as 6.
POINT Dc::to_logical(POINT p) const {
  const DcState& s = state;
  if (s.map_mode == MM_TEXT)
    return POINT{p.x - s.viewport_org.x + s.window_org.x, p.y - s.viewport_org.y + s.window_org.y};
  long long x = div_round(static_cast<long long>(p.x - s.viewport_org.x) * s.window_ext.cx, s.viewport_ext.cx);
  long long y = div_round(static_cast<long long>(p.y - s.viewport_org.y) * s.window_ext.cy, s.viewport_ext.cy);
  return POINT{static_cast<LONG>(x + s.window_org.x), static_cast<LONG>(y + s.window_org.y)};
}

double Dc::scale_x() const {
  if (state.map_mode == MM_TEXT) return 1.0;
  // Extents of opposite sign flip the axis; the absolute value leaves a pure size factor, as
  // realize_font takes any scale that is not positive for 1.
  return std::abs(static_cast<double>(state.viewport_ext.cx) / state.window_ext.cx);
}

double Dc::scale_y() const {
  if (state.map_mode == MM_TEXT) return 1.0;
  return std::abs(static_cast<double>(state.viewport_ext.cy) / state.window_ext.cy);
}

}  // namespace gdi
