/*
 * Gives the built-in controls their shared plumbing: registering a class, default message
 * handling, and talking to the parent. A message a control leaves over goes through
 * common_messages for font and enabling, then paint_messages for drawing, and at last to
 * DefWindowProcA. Notifications and colour requests all find their receiver through parent_of, so
 * a window without WS_CHILD sends none.
 */
#include "control.h"

#include "control_paint.h"

#include <cctype>
#include <vector>

namespace user32::controls {

void register_class(const char* name, WNDPROC proc, UINT style, int) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = kStateExtra;
  wc.lpszClassName = name;
  RegisterClassExA(&wc);
}

LRESULT paint_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, HFONT font, const std::function<void(HDC)>& draw) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Claims the background as erased, so the default erase does not run before the control
      // draws itself.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return paint::paint_message(hwnd, msg, wp, font, draw);
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

LRESULT common_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, HFONT& font,
                        const std::function<void(HDC)>& draw) {
  switch (msg) {
    case WM_SETFONT:
      font = reinterpret_cast<HFONT>(wp);
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font);
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return paint_messages(hwnd, msg, wp, lp, font, draw);
  }
}

int control_id(HWND hwnd) { return static_cast<int>(GetWindowLongPtrA(hwnd, GWL_ID)); }

HWND parent_of(HWND hwnd) {
  // For a popup GetParent would give the owner, which must not get a control's notifications.
  if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
  return GetParent(hwnd);
}

DWORD style_of(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

void notify_command(HWND hwnd, int code) {
  HWND parent = parent_of(hwnd);
  if (parent == nullptr) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(control_id(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT notify(HWND hwnd, NMHDR* header, UINT code) {
  HWND parent = parent_of(hwnd);
  if (parent == nullptr) return 0;
  // Fills the caller's header in place; it may be the start of a larger structure, whose other
  // fields stay as set.
  header->hwndFrom = hwnd;
  header->idFrom = static_cast<UINT_PTR>(control_id(hwnd));
  header->code = code;
  return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

HBRUSH control_brush(HWND hwnd, HDC hdc, UINT msg) {
  bool window_colours = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  // The default colours go in before the parent is asked, so that whatever it sets in the DC
  // stays.
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(hdc, GetSysColor(window_colours ? COLOR_WINDOW : COLOR_3DFACE));
  HWND parent = parent_of(hwnd);
  if (parent != nullptr) {
    auto answer = reinterpret_cast<HBRUSH>(
        SendMessageA(parent, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
    // The answer comes from the program, so anything but a live brush gives way to the system one.
    if (answer != nullptr && GetObjectType(answer) == OBJ_BRUSH) return answer;
  }
  if (msg == WM_CTLCOLORSCROLLBAR) return GetSysColorBrush(COLOR_SCROLLBAR);
  return GetSysColorBrush(window_colours ? COLOR_WINDOW : COLOR_3DFACE);
}

HFONT font_or_default(HFONT font) {
  if (font != nullptr && GetObjectType(font) == OBJ_FONT) return font;
  return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

std::string window_text(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  if (n <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  int got = GetWindowTextA(hwnd, buffer.data(), n + 1);
  return std::string(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

bool has_focus(HWND hwnd) { return hwnd != nullptr && GetFocus() == hwnd; }

char mnemonic_of(const std::string& text) {
  // Stops one short of the end, so a trailing ampersand marks nothing. A doubled one is a literal
  // and is skipped: "Save && &Exit" gives 'e'.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

}  // namespace user32::controls
