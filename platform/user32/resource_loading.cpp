// Bitmaps, strings and images from the resources a module carries (or from
// files of the machine), in the forms Windows gives them: LoadBitmapA makes a
// bitmap in the display's format, LoadStringA copies a string of the string
// table, LoadImageA loads any of the three kinds.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "bitmap_io.h"
#include "handles.h"
#include "icons.h"
#include "machine.h"
#include "module_resources.h"
#include "paths.h"

namespace {

// String `id` of the module's string table, put into `buffer` (of `size`
// characters) by `copy`, which is given the UTF-8 text and the room left
// before the terminating 0 and answers how many characters it wrote.
template <class Char, class Copy>
int load_string(HINSTANCE instance, UINT id, Char* buffer, int size, Copy copy) {
  if (buffer == nullptr || size <= 0) return k32::fail(ERROR_INVALID_PARAMETER, 0);
  buffer[0] = 0;
  if (id == 0 || id > 0xFFFF) return k32::fail(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
  DWORD error = 0;
  auto data = resources::find(reinterpret_cast<HMODULE>(instance), resources::kString,
                              resources::Name::id(static_cast<uint16_t>(id)), &error);
  if (!data) return k32::fail(error, 0);
  size_t n = copy(*data, static_cast<size_t>(size - 1));
  buffer[n] = 0;
  return static_cast<int>(n);
}

HBITMAP bitmap_resource(HINSTANCE instance, LPCSTR name) {
  // A null instance names the system's bitmaps (OBM_...), which this system does not draw.
  if (instance == nullptr) return k32::fail(ERROR_RESOURCE_NAME_NOT_FOUND, HBITMAP(nullptr));
  auto n = resources::name_from(name);
  if (!n) return k32::fail(ERROR_RESOURCE_NAME_NOT_FOUND, HBITMAP(nullptr));
  DWORD error = 0;
  auto data = resources::find(reinterpret_cast<HMODULE>(instance), resources::kBitmap, *n, &error);
  if (!data) return k32::fail(error, HBITMAP(nullptr));
  std::string why;
  HBITMAP b = gdi::load_bitmap(data->data(), data->size(), &why);
  if (b == nullptr) machine::log("user32", "bitmap " + n->describe() + " is damaged: " + why);
  return b;
}

HBITMAP bitmap_file(LPCSTR windows_path) {
  if (windows_path == nullptr || IS_INTRESOURCE(windows_path)) return k32::fail(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  DWORD error = ERROR_FILE_NOT_FOUND;
  auto host = k32::host_path(windows_path, &error);
  if (!host) return k32::fail(error, HBITMAP(nullptr));
  return gdi::load_bitmap_file(*host);
}

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string utf16_from_utf8(const char* text, size_t size) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < size;) {
    uint32_t c = s[i];
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    if (extra == 4 || i + extra >= size + (extra == 0)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    c &= extra == 0 ? 0x7F : (0x3F >> extra);
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= size || (s[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = c << 6 | (s[i + k] & 0x3F);
    }
    if (!ok || c > 0x10FFFF) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (c >> 10));
      out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace


extern "C" {

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) { return bitmap_resource(hInstance, lpBitmapName); }

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  return load_string(hInstance, uID, lpBuffer, cchBufferMax, [&](std::span<const uint8_t> text, size_t room) {
    size_t n = std::min(text.size(), room);
    std::memcpy(lpBuffer, text.data(), n);
    return n;
  });
}

// The string table holds UTF-8; the wide form hands it out as UTF-16, cut to
// the buffer between whole characters.
int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  return load_string(hInstance, uID, lpBuffer, cchBufferMax, [&](std::span<const uint8_t> text, size_t room) {
    std::u16string wide = utf16_from_utf8(reinterpret_cast<const char*>(text.data()), text.size());
    size_t n = std::min(wide.size(), room);
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] < 0xDC00) --n;  // no half pair
    wide.copy(lpBuffer, n);
    return n;
  });
}

HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  bool file = (fuLoad & LR_LOADFROMFILE) != 0;
  if (cx < 0 || cy < 0) return k32::fail(ERROR_INVALID_PARAMETER, HANDLE(nullptr));
  if (fuLoad & LR_DEFAULTSIZE) {
    if (cx == 0) cx = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CXCURSOR : SM_CXICON);
    if (cy == 0) cy = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CYCURSOR : SM_CYICON);
  }
  switch (type) {
    case IMAGE_BITMAP:
      return file ? bitmap_file(name) : bitmap_resource(hInst, name);
    case IMAGE_ICON:
    case IMAGE_CURSOR:
      return file ? user32::icons::load_file(name, type == IMAGE_CURSOR, cx, cy)
                  : user32::icons::load(hInst, name, type == IMAGE_CURSOR, cx, cy);
    default:
      return k32::fail(ERROR_INVALID_PARAMETER, HANDLE(nullptr));
  }
}

}  // extern "C"
