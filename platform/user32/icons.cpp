// Icons and cursors: the system's (IDI_ and IDC_ pictures drawn here in the
// classic style), those of a module's resources, and drawing them (the AND
// mask, then the XOR image, with black and white as the mask's colours
// whatever the DC's text and background colours are).
//
// Icons and cursors a module's resources give are shared, as LoadIconA and
// LoadCursorA give them on Windows: loading one again gives the same handle,
// and destroying a shared one does nothing.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "bitmap_io.h"
#include "handles.h"
#include "icon_format.h"
#include "icons.h"
#include "input_state.h"
#include "machine.h"
#include "module_resources.h"
#include "paths.h"

namespace user32::icons {
namespace {

// Handle values fall into ranges that never meet. System icons run from 0x17F00 (0x10000 + 32512),
// system cursors sit 0x1000 higher from 0x18F00, and loaded ones start at 0xA00000. system_id
// depends on this, since it recognises a system cursor by its value alone.
constexpr uint32_t kSystemBase = 0x00010000;  // system icons and cursors: this plus their IDI_/IDC_ number
constexpr uint32_t kLoadedBase = 0x00A00000;  // the others: this plus a serial
constexpr int kSide = 32;

// One record of the table, copied by value. The two bitmaps belong to the table's entry and a copy
// carries the same handles, so code holding a copy must not delete them.
struct Icon {
  bool cursor = false;
  // DestroyIcon leaves such an icon in place, because other callers may hold the same handle.
  bool shared = false;
  int width = 0, height = 0;
  POINT hotspot{0, 0};
  HBITMAP color = nullptr;
  HBITMAP mask = nullptr;  // monochrome: white where the screen shows through
};

// The mutex guards every other member. It is not recursive, so a function that takes it must not
// be called with it held.
struct Table {
  std::mutex mutex;
  std::unordered_map<uint32_t, Icon> icons;
  // The size is cx * 65536 + cy as asked for, not as found. A request for 0 x 0 has key 0 and one
  // for 32 x 32 has 2097184, so they get separate handles even though both pick the same image.
  std::map<std::tuple<std::string, std::string, bool, int>, uint32_t> shared;  // module, name, cursor, size
  uint32_t next = kLoadedBase;
};

Table& table() {
  static Table* t = new Table;  // never destroyed, like the system's icons
  return *t;
}

// Keeps the low 32 bits, which hold every value the table gives out; handle_of is the way back.
uint32_t value_of(HICON h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
HICON handle_of(uint32_t v) { return reinterpret_cast<HICON>(static_cast<uintptr_t>(v)); }

// A picture drawn with GDI on a white 32 x 32 surface: its colour image and
// mask come from drawing it twice (in colour on black, in black on white).
struct Painter {
  virtual ~Painter() = default;
  // Called once for each bitmap. With `mask` set it must blacken every pixel it colours in the
  // image, or the XOR step would mix that colour with the screen.
  virtual void paint(HDC dc, bool mask) const = 0;
};

// Runs the painter on a fresh surface and gives the bitmap to the caller, who owns it.
HBITMAP draw_bitmap(const Painter& p, bool mask) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The colour bitmap is made from the screen's DC: a new memory DC holds a 1 x 1 monochrome
  // bitmap, so one compatible with it would be monochrome too.
  HBITMAP b = mask ? CreateBitmap(kSide, kSide, 1, 1, nullptr) : CreateCompatibleBitmap(screen, kSide, kSide);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, b);
  RECT all{0, 0, kSide, kSide};
  // The untouched background must leave the screen alone when drawn: white keeps it under AND,
  // black keeps it under XOR.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(mask ? WHITE_BRUSH : BLACK_BRUSH)));
  p.paint(dc, mask);
  // The bitmap has to leave this DC before it is returned, since GDI lets a bitmap be selected
  // into only one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

// The pens and brushes of a picture: its own colours for the image, black for the mask.
HBRUSH fill(COLORREF c, bool mask) { return CreateSolidBrush(mask ? RGB(0, 0, 0) : c); }
HPEN outline(COLORREF c, bool mask) { return CreatePen(PS_SOLID, 1, mask ? RGB(0, 0, 0) : c); }

// Runs `draw` with the brush and pen selected, so both passes share one geometry and differ only
// in colour. The old objects go back first because a pen or brush still selected in a DC must not
// be deleted.
void shape(HDC dc, COLORREF face, COLORREF edge, bool mask, auto draw) {
  HBRUSH b = fill(face, mask);
  HPEN p = outline(edge, mask);
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
  draw();
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(p);
}

void mark(HDC dc, const char* text, COLORREF color, int height, bool mask) {
  if (mask) return;  // the mark lies inside the shape, which the mask already covers
  HFONT f = CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Arial");
  HGDIOBJ old = SelectObject(dc, f);
  // Without this the text would get a filled box behind it, which would show as a white patch on
  // the yellow triangle.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  RECT r{0, 0, kSide, kSide};
  DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
  DeleteObject(f);
}

struct Application : Painter {
  void paint(HDC dc, bool mask) const override {
    shape(dc, RGB(255, 255, 255), RGB(0, 0, 0), mask, [&] { Rectangle(dc, 2, 4, 30, 28); });
    // The title bar needs no mask of its own. Rectangle leaves out its right and bottom edges and
    // so covers x 2 to 29 and y 4 to 27, while the bar fills x 3 to 28 and y 5 to 8.
    if (!mask) {
      RECT title{3, 5, 29, 9};
      HBRUSH b = CreateSolidBrush(RGB(0, 0, 128));
      FillRect(dc, &title, b);
      DeleteObject(b);
    }
  }
};

struct Hand : Painter {
  void paint(HDC dc, bool mask) const override {
    shape(dc, RGB(255, 0, 0), RGB(128, 0, 0), mask, [&] { Ellipse(dc, 1, 1, 31, 31); });
    if (!mask) {
      HPEN p = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
      HGDIOBJ old = SelectObject(dc, p);
      MoveToEx(dc, 10, 10, nullptr);
      LineTo(dc, 21, 21);
      MoveToEx(dc, 21, 10, nullptr);
      LineTo(dc, 10, 21);
      SelectObject(dc, old);
      DeleteObject(p);
    }
  }
};

struct Balloon : Painter {
  // Kept as a pointer, not copied, so the text must outlive the painter; system_icon passes string
  // literals.
  const char* text;
  explicit Balloon(const char* t) : text(t) {}
  void paint(HDC dc, bool mask) const override {
    shape(dc, RGB(255, 255, 255), RGB(0, 0, 0), mask, [&] { Ellipse(dc, 1, 1, 31, 31); });
    mark(dc, text, RGB(0, 0, 255), 22, mask);
  }
};

struct Exclamation : Painter {
  void paint(HDC dc, bool mask) const override {
    const POINT tri[] = {{15, 1}, {30, 29}, {1, 29}};
    shape(dc, RGB(255, 255, 0), RGB(0, 0, 0), mask, [&] { Polygon(dc, tri, 3); });
    mark(dc, "!", RGB(0, 0, 0), 20, mask);
  }
};

struct Arrow : Painter {
  void paint(HDC dc, bool mask) const override {
    // The tip is at (0, 0), which matches the hotspot system_icon leaves at its default.
    const POINT arrow[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}};
    shape(dc, RGB(255, 255, 255), RGB(0, 0, 0), mask, [&] { Polygon(dc, arrow, 7); });
  }
};

// Enters the icon under the next serial, and the table takes over its bitmaps. It locks the table
// itself.
uint32_t make_icon(Icon icon) {
  Table& t = table();
  std::lock_guard guard(t.mutex);
  uint32_t v = t.next++;
  t.icons[v] = icon;
  return v;
}

bool is_system_icon(uint32_t id) { return id >= 32512 && id <= 32517; }
// Two separate runs of numbers: 32600, say, lies between them and is no system cursor, so load
// refuses it for a null instance.
bool is_system_cursor(uint32_t id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651); }

// Draws a system picture the first time it is asked for and afterwards returns the same handle.
HICON system_icon(uint32_t id, bool cursor) {
  // The extra 0x1000 keeps an icon and a cursor of the same number apart: 32512 gives 0x17F00 as
  // an icon and 0x18F00 as a cursor.
  uint32_t v = kSystemBase + id + (cursor ? 0x1000 : 0);
  Table& t = table();
  {
    // This block must end before the drawing, as the same mutex is locked again below to store the
    // result.
    std::lock_guard guard(t.mutex);
    if (t.icons.count(v)) return handle_of(v);
  }
  Application app;
  Hand hand;
  Balloon question("?"), info("i");
  Exclamation warning;
  Arrow arrow;
  // The application picture also serves the icon numbers without a branch below, 32512 and 32517.
  const Painter* p = &app;
  // Every system cursor is drawn as the arrow. The handles still differ by number, so system_id
  // can tell which one was meant.
  if (cursor) p = &arrow;
  else if (id == 32513) p = &hand;
  else if (id == 32514) p = &question;
  else if (id == 32515) p = &warning;
  else if (id == 32516) p = &info;
  Icon icon;
  icon.cursor = cursor;
  icon.shared = true;
  icon.width = icon.height = kSide;
  icon.color = draw_bitmap(*p, false);
  icon.mask = draw_bitmap(*p, true);
  std::lock_guard guard(t.mutex);
  t.icons.emplace(v, icon);
  return handle_of(v);
}

HBITMAP mask_bitmap(const resources::IconImage& image) {
  gdi::Image m;
  m.width = image.width;
  m.height = image.height;
  m.mono = true;
  m.pixels.resize(image.mask.size());
  // Any nonzero mask entry becomes white, where the screen shows through; zero becomes black.
  for (size_t i = 0; i < image.mask.size(); ++i) m.pixels[i] = image.mask[i] ? 0xFFFFFF : 0;
  return gdi::bitmap_from_image(m);
}

// Decodes icon or cursor data, makes bitmaps of the image that fits best and enters them in the
// table. Data of the other kind, such as a cursor when an icon is wanted, fails like damaged data
// with ERROR_INVALID_DATA.
HICON from_file_bytes(std::span<const uint8_t> bytes, bool cursor, int cx, int cy, bool shared) {
  std::string why;
  auto file = resources::decode_icon(bytes, &why);
  if (!file || file->cursor != cursor) return k32::fail(ERROR_INVALID_DATA, HICON(nullptr));
  // Each zero is replaced on its own, so 48 x 0 asks for 48 x 32. The icon then keeps the chosen
  // image's size; scaling waits until DrawIconEx.
  const resources::IconImage& image = file->best(cx ? cx : kSide, cy ? cy : kSide);
  Icon icon;
  icon.cursor = cursor;
  icon.shared = shared;
  icon.width = image.width;
  icon.height = image.height;
  icon.hotspot = image.hotspot;
  gdi::Image color;
  color.width = image.width;
  color.height = image.height;
  color.pixels = image.color;
  icon.color = gdi::bitmap_from_image(color);
  icon.mask = mask_bitmap(image);
  // Either bitmap may have failed alone, so the one that was made is freed here; no table entry
  // exists yet to own it.
  if (icon.color == nullptr || icon.mask == nullptr) {
    if (icon.color) DeleteObject(icon.color);
    if (icon.mask) DeleteObject(icon.mask);
    return k32::fail(ERROR_NOT_ENOUGH_MEMORY, HICON(nullptr));
  }
  return handle_of(make_icon(icon));
}

// Shared icons are keyed by the module's file path rather than its handle; load also puts this
// path in its log line.
std::string module_key(HINSTANCE instance) {
  char name[MAX_PATH + 1] = {};
  GetModuleFileNameA(instance, name, sizeof name);
  return name;
}

// A copy of the icon's record, taken under the table's lock;
// ERROR_INVALID_CURSOR_HANDLE when the handle names none.
bool copy_icon(HICON handle, Icon* out) {
  // The lock ends on return, so callers draw without holding it, using bitmaps that remain the
  // table's.
  Table& t = table();
  std::lock_guard guard(t.mutex);
  auto it = t.icons.find(value_of(handle));
  if (it == t.icons.end()) return k32::fail(ERROR_INVALID_CURSOR_HANDLE, false);
  *out = it->second;
  return true;
}

}  // namespace

// Tries the system's numbers first for a null instance, then the shared icons already loaded, and
// only then reads and decodes the resource. Any other name with a null instance fails.
HICON load(HINSTANCE instance, LPCSTR name, bool cursor, int cx, int cy) {
  if (instance == nullptr && IS_INTRESOURCE(name)) {
    auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name));
    if (cursor ? is_system_cursor(id) : is_system_icon(id)) return system_icon(id, cursor);
  }
  if (instance == nullptr) return k32::fail(ERROR_RESOURCE_NAME_NOT_FOUND, HICON(nullptr));
  auto n = resources::name_from(name);
  if (!n) return k32::fail(ERROR_RESOURCE_NAME_NOT_FOUND, HICON(nullptr));
  auto key = std::make_tuple(module_key(instance), n->describe(), cursor, cx * 65536 + cy);
  Table& t = table();
  {
    std::lock_guard guard(t.mutex);
    auto it = t.shared.find(key);
    // A remembered handle counts only while its icon is still in the table.
    if (it != t.shared.end() && t.icons.count(it->second)) return handle_of(it->second);
  }
  DWORD error = 0;
  auto data = resources::find(reinterpret_cast<HMODULE>(instance), cursor ? resources::kCursor : resources::kIcon, *n,
                              &error);
  if (!data) return k32::fail(error, HICON(nullptr));
  HICON h = from_file_bytes(*data, cursor, cx, cy, true);
  if (h == nullptr) {
    machine::log("user32", "the " + std::string(cursor ? "cursor " : "icon ") + n->describe() + " of " +
                               std::get<0>(key) + " is damaged");
    return nullptr;
  }
  std::lock_guard guard(t.mutex);
  // Only a successful load is remembered, so a failed one is tried afresh next time.
  t.shared[key] = value_of(h);
  return h;
}

// Each call makes a new icon, even for the same path, and the caller ends it with DestroyIcon. An
// integer resource number in place of a path is refused before it could be read as a string.
HICON load_file(const char* windows_path, bool cursor, int cx, int cy) {
  if (windows_path == nullptr || IS_INTRESOURCE(windows_path)) return k32::fail(ERROR_INVALID_PARAMETER, HICON(nullptr));
  DWORD error = ERROR_FILE_NOT_FOUND;
  auto host = k32::host_path(windows_path, &error);
  if (!host) return k32::fail(error, HICON(nullptr));
  std::ifstream in(*host, std::ios::binary);
  if (!in) return k32::fail(ERROR_FILE_NOT_FOUND, HICON(nullptr));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return from_file_bytes(bytes, cursor, cx, cy, false);
}

// Undoes the sum in system_icon without looking in the table: 0x18F00 gives 32512. System icons
// lie below the range and loaded handles above it, so both give 0.
uint32_t system_id(HICON icon) {
  uint32_t v = value_of(icon);
  if (v >= kSystemBase + 0x1000 + 32512 && v <= kSystemBase + 0x1000 + 32651) return v - kSystemBase - 0x1000;
  return 0;
}

// A system icon or cursor counts only once it has been loaded, since its entry is made on first
// use.
bool exists(HICON icon) {
  Table& t = table();
  std::lock_guard guard(t.mutex);
  return t.icons.count(value_of(icon)) != 0;
}

}  // namespace user32::icons

namespace user32::input {
uint32_t system_cursor_id(HCURSOR cursor) { return icons::system_id(cursor); }
}  // namespace user32::input

using namespace user32;
using namespace user32::icons;

extern "C" {

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) { return load(hInstance, lpIconName, false, 0, 0); }

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  return load(hInstance, lpCursorName, true, 0, 0);
}

// Where the mask is white, AND keeps the screen and XOR with black changes nothing. Where it is
// black, AND clears the pixel to 0 and XOR puts the image's colour there.
BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  Icon icon;
  if (!copy_icon(hIcon, &icon)) return FALSE;
  if (hdc == nullptr) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  // A zero width means the system's icon size with DI_DEFAULTSIZE, otherwise the icon's own width;
  // the height is settled separately in the same way.
  int cx = cxWidth ? cxWidth : (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icon.width;
  int cy = cyWidth ? cyWidth : (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icon.height;
  UINT parts = diFlags & DI_NORMAL;
  // Flags naming neither part draw both.
  if (parts == 0) parts = DI_NORMAL;
  HDC mem = CreateCompatibleDC(hdc);
  if (mem == nullptr) return FALSE;
  // A blit from a monochrome bitmap paints its 0 bits in the target's text colour and its 1 bits
  // in the background colour. Black and white make the mask work as one; the caller's colours are
  // put back at the end.
  COLORREF text = SetTextColor(hdc, RGB(0, 0, 0)), back = SetBkColor(hdc, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(mem, icon.mask);
  // A part drawn alone is copied as it is, since AND and XOR give the picture only when used
  // together.
  if (parts & DI_MASK)
    StretchBlt(hdc, xLeft, yTop, cx, cy, mem, 0, 0, icon.width, icon.height, parts == DI_MASK ? SRCCOPY : SRCAND);
  if (parts & DI_IMAGE) {
    SelectObject(mem, icon.color);
    StretchBlt(hdc, xLeft, yTop, cx, cy, mem, 0, 0, icon.width, icon.height, parts == DI_IMAGE ? SRCCOPY : SRCINVERT);
  }
  SelectObject(mem, old);
  SetTextColor(hdc, text);
  SetBkColor(hdc, back);
  DeleteDC(mem);
  return TRUE;
}

// Zero sizes with DI_DEFAULTSIZE draw at the system's icon size, so a 48 x 48 image is scaled to
// it.
BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// For an unshared icon this frees both bitmaps and the entry. Serials only count up, so a second
// call with the same handle finds nothing and fails.
BOOL WINAPI DestroyIcon(HICON hIcon) {
  Table& t = icons::table();
  std::lock_guard guard(t.mutex);
  auto it = t.icons.find(value_of(hIcon));
  if (it == t.icons.end()) return k32::fail(ERROR_INVALID_CURSOR_HANDLE, FALSE);
  if (it->second.shared) return TRUE;
  DeleteObject(it->second.color);
  DeleteObject(it->second.mask);
  t.icons.erase(it);
  return TRUE;
}

// Cursors live in the same table, so nothing differs between the two.
BOOL WINAPI DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
  if (piconinfo == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  Icon icon;
  if (!copy_icon(hIcon, &icon)) return FALSE;
  // The caller owns the bitmaps it is given: copies of the icon's.
  auto copy = [](HBITMAP from, int w, int h, bool mono) {
    HDC screen = GetDC(nullptr);
    // The colour copy is made from the screen's DC, as in draw_bitmap, so that it is not
    // monochrome.
    HBITMAP to = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(screen, w, h);
    HDC a = CreateCompatibleDC(screen), b = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oa = SelectObject(a, from), ob = SelectObject(b, to);
    BitBlt(b, 0, 0, w, h, a, 0, 0, SRCCOPY);
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteDC(a);
    DeleteDC(b);
    return to;
  };
  piconinfo->fIcon = icon.cursor ? FALSE : TRUE;
  // An icon has no hotspot of its own and reports its centre: 16 for a width of 32.
  piconinfo->xHotspot = icon.cursor ? static_cast<DWORD>(icon.hotspot.x) : static_cast<DWORD>(icon.width / 2);
  piconinfo->yHotspot = icon.cursor ? static_cast<DWORD>(icon.hotspot.y) : static_cast<DWORD>(icon.height / 2);
  // The caller must delete both copies; the icon's own bitmaps stay with the table.
  piconinfo->hbmMask = copy(icon.mask, icon.width, icon.height, true);
  piconinfo->hbmColor = copy(icon.color, icon.width, icon.height, false);
  return TRUE;
}

}  // extern "C"
