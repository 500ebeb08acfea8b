// Dialog templates written in code for the tests of dialogs and controls:
// items, a dialog of them in the usual font, and its encoded bytes kept alive
// for the call that takes them.
#pragma once

#include <windows.h>
#include <winuser.h>

#include <string>
#include <vector>

#include "resource_templates.h"

namespace test_support {

namespace res = user32::res;

inline res::DialogItem item(const char* cls, const char* text, uint16_t id, DWORD style, int16_t x, int16_t y,
                            int16_t cx, int16_t cy, std::vector<std::string> list = {}) {
  res::DialogItem i;
  i.class_name = cls;
  i.text.text = text;
  i.id = id;
  i.style = style | WS_CHILD | WS_VISIBLE;
  i.x = x;
  i.y = y;
  i.cx = cx;
  i.cy = cy;
  i.list = std::move(list);
  return i;
}

// A 200 x 120 dialog at (10, 10) in 8-point MS Sans Serif; a style of 0 is a modal frame with a caption.
inline res::Dialog dialog(const char* title, std::vector<res::DialogItem> items, DWORD style = 0) {
  res::Dialog d;
  d.style = (style ? style : WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME) | DS_SETFONT;
  d.x = 10;
  d.y = 10;
  d.cx = 200;
  d.cy = 120;
  d.point_size = 8;
  d.face = "MS Sans Serif";
  d.title = title;
  d.items = std::move(items);
  return d;
}

// A template's bytes, alive as long as the object.
class Template {
 public:
  explicit Template(const res::Dialog& d) : bytes_(res::encode(d)) {}
  Template(const char* title, std::vector<res::DialogItem> items, DWORD style = 0)
      : Template(dialog(title, std::move(items), style)) {}
  LPCDLGTEMPLATEA get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(bytes_.data()); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace test_support
