// The Static class: text labels (left, centred, right, single line), filled
// and framed rectangles, etched lines and frames, sunken borders, and
// pictures (SS_BITMAP with STM_SETIMAGE). With SS_NOTIFY a click sends
// STN_CLICKED and a double click STN_DBLCLK; without it a static lets the
// mouse through to the window under it.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include "control.h"
#include "control_paint.h"

#ifndef HTTRANSPARENT
#define HTTRANSPARENT (-1)
#endif

namespace user32 {
namespace {

using controls::notify_command;
using controls::style_of;

// State of one static window. `image_type` says which kind of handle `image` holds, so the two
// change together; draw() casts `image` only after checking it.
struct Static {
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT image_type = IMAGE_BITMAP;
};

void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The type is a number in the low style bits, not a set of flags, so it must be masked out and
// compared whole. SS_BITMAP (14), for one, contains the bit of SS_RIGHT (2).
UINT type_of(HWND hwnd) { return style_of(hwnd) & SS_TYPEMASK; }
bool is_picture(UINT type) { return type == SS_BITMAP || type == SS_ICON || type == SS_ENHMETAFILE; }

// Copies the bitmap at its own size, without scaling. A null handle, or one GetObjectA can't
// describe as a bitmap, draws nothing and leaves the background the caller has filled.
void draw_bitmap(HDC dc, HBITMAP bitmap, const RECT& client, bool centre) {
  BITMAP bm{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof bm, &bm) == 0) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  int x = 0, y = 0;
  if (centre) {
    // A 40-pixel bitmap in a 100-pixel client starts at x = 30; a 140-pixel one starts at -20,
    // losing the same amount on both sides.
    x = (client.right - bm.bmWidth) / 2;
    y = (client.bottom - bm.bmHeight) / 2;
  }
  BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory DC before that DC is deleted, since a bitmap can be
  // selected into only one DC at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void draw(HWND hwnd, const Static& s, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = style_of(hwnd);
  UINT type = style & SS_TYPEMASK;
  bool disabled = (style & WS_DISABLED) != 0;
  // Asked for before anything is drawn; the text case later reads the text colour from this same
  // DC.
  HBRUSH brush = controls::control_brush(hwnd, dc, WM_CTLCOLORSTATIC);
  switch (type) {
    case SS_BLACKRECT:
      paint::fill(dc, client, COLOR_3DDKSHADOW);
      break;
    case SS_GRAYRECT:
      paint::fill(dc, client, COLOR_3DSHADOW);
      break;
    case SS_WHITERECT:
      paint::fill(dc, client, COLOR_3DHILIGHT);
      break;
    case SS_BLACKFRAME:
      FrameRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW));
      break;
    case SS_GRAYFRAME:
      FrameRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW));
      break;
    case SS_WHITEFRAME:
      FrameRect(dc, &client, GetSysColorBrush(COLOR_3DHILIGHT));
      break;
    case SS_ETCHEDHORZ: {
      // DrawEdge takes a writable rectangle, so it gets a copy and `client` stays whole for the
      // sunken border at the end.
      RECT r = client;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
      break;
    }
    case SS_ETCHEDVERT: {
      RECT r = client;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
      break;
    }
    case SS_ETCHEDFRAME: {
      RECT r = client;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
      break;
    }
    case SS_BITMAP:
      paint::fill(dc, client, brush);
      if (s.image_type == IMAGE_BITMAP) draw_bitmap(dc, static_cast<HBITMAP>(s.image), client, style & SS_CENTERIMAGE);
      break;
    case SS_ICON:
      paint::fill(dc, client, brush);
      // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
      if (s.image && s.image_type == IMAGE_ICON)
        DrawIconEx(dc, 0, 0, static_cast<HICON>(s.image), 0, 0, 0, nullptr, 3 /* DI_NORMAL */);
      break;
    case SS_ENHMETAFILE:
    case SS_OWNERDRAW:
    case SS_USERITEM:
      paint::fill(dc, client, brush);
      break;
    default: {  // the text kinds
      paint::fill(dc, client, brush);
      UINT format = DT_EXPANDTABS;
      if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
      else if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
      else if (type == SS_LEFT) format |= DT_WORDBREAK;
      else format |= DT_SINGLELINE;  // SS_SIMPLE, SS_LEFTNOWORDWRAP
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
      // DrawText honours DT_VCENTER only together with DT_SINGLELINE.
      if ((style & SS_CENTERIMAGE) && (format & DT_SINGLELINE)) format |= DT_VCENTER;
      if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
      paint::text(dc, controls::window_text(hwnd), client, format, disabled, GetTextColor(dc));
      break;
    }
  }
  // Drawn after the switch so that the background fill can't cover the border.
  if (style & SS_SUNKEN) {
    RECT r = client;
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  }
}

// A picture static made with a resource name for its text shows that picture.
void load_picture(HWND hwnd, Static& s, const char* name) {
  UINT type = type_of(hwnd);
  if ((type != SS_BITMAP && type != SS_ICON) || name == nullptr || name[0] == 0) return;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWL_HINSTANCE));
  if (type == SS_BITMAP) {
    s.image = LoadBitmapA(instance, name);
    s.image_type = IMAGE_BITMAP;
  } else {
    s.image = LoadIconA(instance, name);
    s.image_type = IMAGE_ICON;
  }
}

LRESULT static_proc(HWND hwnd, Static& s, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      load_picture(hwnd, s, reinterpret_cast<CREATESTRUCTA*>(lp)->lpszName);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // HTTRANSPARENT sends the hit test on to the windows beneath in the same thread.
      if (!(style_of(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_LBUTTONDOWN:
      if (style_of(hwnd) & SS_NOTIFY) notify_command(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style_of(hwnd) & SS_NOTIFY) notify_command(hwnd, STN_DBLCLK);
      return 0;
    // Repaints with or without SS_NOTIFY, because text is drawn differently while disabled.
    case WM_ENABLE:
      if (style_of(hwnd) & SS_NOTIFY) notify_command(hwnd, wp ? STN_ENABLE : STN_DISABLE);
      redraw(hwnd);
      return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
      // STM_SETICON carries its handle in wParam and implies the type; STM_SETIMAGE has the type
      // in wParam and the handle in lParam. An unknown type returns 0 and keeps the current
      // picture.
      UINT type = msg == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wp);
      if (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR && type != 3 /* IMAGE_ENHMETAFILE */)
        return 0;
      HANDLE image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : lp);
      HANDLE old = s.image;
      s.image = image;
      s.image_type = type;
      redraw(hwnd);
      // The previous handle goes back to the caller and isn't destroyed here; 0 means there was
      // none.
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
      return wp == s.image_type ? reinterpret_cast<LRESULT>(s.image) : 0;
    case STM_GETICON:
      return s.image_type == IMAGE_ICON ? reinterpret_cast<LRESULT>(s.image) : 0;
    case WM_SETTEXT: {
      // The default procedure stores the new text first, so the repaint shows it. Pictures skip
      // the repaint because their drawing doesn't use the text.
      LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      if (!is_picture(type_of(hwnd))) redraw(hwnd);
      return r;
    }
    default:
      return controls::common_messages(hwnd, msg, wp, lp, s.font, [&](HDC dc) { draw(hwnd, s, dc); });
  }
}

}  // namespace

void register_static_class() {
  // Without CS_DBLCLKS the window would never receive WM_LBUTTONDBLCLK, and STN_DBLCLK would not
  // be sent.
  controls::register_class("Static", controls::window_proc<Static, static_proc>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace user32
