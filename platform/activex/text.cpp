// The text read-out: its caption (the window's text), centred, in its text
// colour on its back colour, in a sunken frame.
#include <windows.h>
#include <wingdi.h>

#include "control.h"
#include "control_paint.h"
#include "hosted.h"

namespace activex {
namespace {

namespace paint = user32::paint;

// Keeps the two colours and the font of one read-out window, while the caption stays in the window
// itself as its text. text_proc gets each message along with that window's Text: property messages
// go to put and get, and painting goes to draw. A change does not paint directly but invalidates
// the window, so draw later reads the current state. Creation properties pass through put as well,
// so they follow the same rules as later changes.
struct Text {
  COLORREF back = 0xC0C0C0;
  COLORREF fore = 0x000000;
  HFONT font = nullptr;
};

BOOL put(HWND hwnd, Text& t, DISPID id, const AXPROPERTY& value) {
  LONG v = 0;
  switch (id) {
    case DISPID_CAPTION:
      if (value.vt == VT_BSTR) {
        SetWindowTextA(hwnd, value.pszVal ? value.pszVal : "");
      } else {
        if (!number_of(value, &v)) return FALSE;
        // A numeric caption is stored as decimal text, so 12 becomes "12". No InvalidateRect is
        // needed here: SetWindowTextA sends WM_SETTEXT, and text_proc redraws on that.
        SetWindowTextA(hwnd, std::to_string(v).c_str());
      }
      return TRUE;
    case AX_TEXT_BACKCOLOR:
    case AX_TEXT_FORECOLOR:
      // Only the low 24 bits of the number are kept as the colour, so -1 becomes 0xFFFFFF, white.
      if (!number_of(value, &v)) return FALSE;
      (id == AX_TEXT_BACKCOLOR ? t.back : t.fore) = static_cast<COLORREF>(v) & 0xFFFFFF;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL get(HWND hwnd, const Text& t, DISPID id, AXPROPERTY* out) {
  switch (id) {
    case DISPID_CAPTION:
      return answer_text(out, user32::controls::window_text(hwnd));
    case AX_TEXT_BACKCOLOR:
      return answer_number(out, VT_I4, static_cast<LONG>(t.back));
    case AX_TEXT_FORECOLOR:
      return answer_number(out, VT_I4, static_cast<LONG>(t.fore));
    default:
      return FALSE;
  }
}

void draw(HWND hwnd, const Text& t, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  HBRUSH back = CreateSolidBrush(t.back);
  paint::fill(dc, c, back);
  DeleteObject(back);
  RECT inner = c;
  // Drawn after the fill, which would otherwise cover the frame. BF_ADJUST shrinks inner to the
  // area within the edge, and the text is centred in that.
  DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, t.fore);
  std::string text = user32::controls::window_text(hwnd);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

LRESULT text_proc(HWND hwnd, Text& t, UINT msg, WPARAM wp, LPARAM lp) {
  // Registered window messages start at 0xC000, so the range test spares ordinary messages the
  // second comparison.
  if (msg >= 0xC000 && msg == user32::controls::state_lines_message()) {
    std::string lines;
    state_line(lines, DISPID_CAPTION, user32::controls::window_text(hwnd));
    state_line(lines, AX_TEXT_BACKCOLOR, hex_colour(t.back));
    state_line(lines, AX_TEXT_FORECOLOR, hex_colour(t.fore));
    return answer_state_lines(lines, wp, lp);
  }
  switch (msg) {
    case WM_CREATE:
      for (const auto& [id, text] : creation_properties(reinterpret_cast<const CREATESTRUCTA*>(lp))) {
        AXPROPERTY p{VT_BSTR, 0, const_cast<char*>(text.c_str()), 0};
        LONG n = 0;
        // The caption is never parsed, so "007" stays "007" instead of becoming 7. A colour that
        // does not parse goes to put as text.
        if (id != DISPID_CAPTION && parse_number(text, &n)) p = AXPROPERTY{VT_I4, n, nullptr, 0};
        put(hwnd, t, id, p);
      }
      return 0;
    case AXM_GETPROPERTY:
      return lp ? get(hwnd, t, static_cast<DISPID>(wp), reinterpret_cast<AXPROPERTY*>(lp)) : FALSE;
    case AXM_SETPROPERTY:
      return lp ? put(hwnd, t, static_cast<DISPID>(wp), *reinterpret_cast<const AXPROPERTY*>(lp)) : FALSE;
    case WM_SETFONT:
      t.font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t.font);
    case WM_SETTEXT: {
      // The default procedure stores the new text first; draw reads it back from the window.
      LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    default:
      return user32::controls::paint_messages(hwnd, msg, wp, lp, t.font, [&](HDC dc) { draw(hwnd, t, dc); });
  }
}

}  // namespace

void register_text() {
  user32::controls::register_class(AX_CLASS_TEXT, user32::controls::window_proc<Text, text_proc>, 0);
}

}  // namespace activex
