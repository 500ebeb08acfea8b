// The non-client area in the classic look: the frame (a raised edge and the
// border colour), the caption with its colour gradient, small icon, bold
// title and the minimize, maximize and close buttons, the menu bar's place,
// and client and static edges. Its hit testing, the caption buttons and
// moving a window by its caption, and the system commands they lead to.
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <algorithm>
#include <string>

#include "handles.h"
#include "menu.h"
#include "metrics.h"
#include "state.h"
#include "window_layer.h"

namespace user32::layer {

// The menu code draws the menu bar and answers the menu commands; without
// it the bar is a plain strip and the commands do nothing.
__attribute__((weak)) void paint_menu_bar(HWND hwnd, HDC window_dc, const RECT& bar) {
  FillRect(window_dc, &bar, GetSysColorBrush(COLOR_MENU));
}
__attribute__((weak)) LRESULT menu_command(HWND hwnd, WPARAM command, LPARAM lparam) { return 0; }

namespace {

// Where the parts of the non-client area lie, in window coordinates.
struct Layout {
  // These rectangles share the window's own coordinates, with 0, 0 at its top left corner.
  // hit_test turns a screen point into them by subtracting the window rectangle's origin, and
  // draw_frame uses them unchanged on the window DC.
  RECT window{};  // 0, 0, width, height
  RECT client{};
  int side = 0;
  int frame = 0;  // 0 none, 1 border, 3 dialog frame, 4 sizing frame
  bool caption = false;
  RECT bar{};     // the caption bar, without its line
  bool sysmenu = false, min_box = false, max_box = false, tool = false, icon = false;
  // A part the window lacks keeps its empty rectangle. Drawing skips buttons whose right is not
  // beyond their left, and inside() finds no point in them, so no separate "present" flag is
  // needed.
  RECT close{}, max{}, min{}, icon_rect{};
  RECT menu{};
  uint32_t style = 0, ex_style = 0;
  bool minimized = false, maximized = false;
};

// Right and bottom edges are outside: from 4 to 22 holds 21 but not 22. Neighbouring rectangles
// thus never claim the same pixel, and an empty one claims none.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Copies what it needs from the window record under the lock, so callers can draw or wait for
// messages afterwards without holding it. It sets frame, bar and the button rectangles only when
// the styles ask for them and never clears them, so pass a freshly constructed Layout. False means
// that the window does not exist.
bool layout_of(uint32_t hwnd, Layout* l) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr) return false;
  int cx = w->window_rect.right - w->window_rect.left, cy = w->window_rect.bottom - w->window_rect.top;
  l->window = RECT{0, 0, cx, cy};
  l->client = w->client_rect;
  l->style = w->style;
  l->ex_style = w->ex_style;
  l->minimized = (w->style & WS_MINIMIZE) != 0;
  l->maximized = (w->style & WS_MAXIMIZE) != 0;
  // The order matters because WS_CAPTION is WS_BORDER and WS_DLGFRAME together. A captioned window
  // without a sizing frame must stop at the dialog frame (3) and not reach the plain border (1).
  if (w->style & WS_THICKFRAME)
    l->frame = 4;
  else if ((w->style & WS_DLGFRAME) || (w->ex_style & WS_EX_DLGMODALFRAME))
    l->frame = 3;
  else if (w->style & WS_BORDER)
    l->frame = 1;
  l->side = l->frame == 4 ? metrics::get(SM_CXFRAME) : l->frame == 3 ? metrics::get(SM_CXDLGFRAME) : l->frame;
  // Comparing with the whole mask is needed: a window with only WS_BORDER shares one of the two
  // bits and would otherwise pass as captioned.
  l->caption = (w->style & WS_CAPTION) == WS_CAPTION;
  l->tool = (w->ex_style & WS_EX_TOOLWINDOW) != 0;
  int dpi = metrics::screen().dpi;
  int bar = l->tool ? metrics::small_caption_bar(dpi) : metrics::caption_bar(dpi);
  int top = l->side;
  if (l->caption) {
    l->bar = RECT{l->side, l->side, cx - l->side, l->side + bar};
    // The extra pixel is the line under the bar, which draw_caption paints and hit_test counts as
    // caption. With a sizing frame at 96 DPI the bar runs from 4 to 22 and top becomes 23.
    top += bar + 1;
    l->sysmenu = (w->style & WS_SYSMENU) != 0;
    l->min_box = (w->style & WS_MINIMIZEBOX) != 0;
    l->max_box = (w->style & WS_MAXIMIZEBOX) != 0;
    // Tool windows and windows with a dialog modal frame show no icon even with a system menu;
    // their title then starts at the left of the bar.
    l->icon = l->sysmenu && !l->tool && !(w->ex_style & WS_EX_DLGMODALFRAME);
    if (l->sysmenu) {
      int bw = (l->tool ? metrics::get(SM_CXSMSIZE) : bar) - 2, bh = bar - 4;
      int by = l->bar.top + 2;
      // The buttons are laid out from the right. For a 300 pixel wide sizing window at 96 DPI,
      // bar.right is 296 and a button is 16 by 14, so close spans 278 to 294, max 260 to 276 and
      // min 244 to 260. Close stands 2 pixels apart, while min and max touch.
      l->close = RECT{l->bar.right - 2 - bw, by, l->bar.right - 2, by + bh};
      // One of the two styles is enough to make room for both buttons. The one whose style is
      // missing is still drawn, but button_enabled reports it disabled.
      if ((l->min_box || l->max_box) && !l->tool) {
        l->max = RECT{l->close.left - 2 - bw, by, l->close.left - 2, by + bh};
        l->min = RECT{l->max.left - bw, by, l->max.left, by + bh};
      }
      if (l->icon) {
        int is = metrics::get(SM_CXSMICON);
        l->icon_rect = RECT{l->bar.left + 2, l->bar.top + (bar - is) / 2, l->bar.left + 2 + is, l->bar.top + (bar - is) / 2 + is};
      }
    }
  }
  // The menu bar's height is not stored; it is what remains between the caption and the client
  // area once the edges are taken off. With top at 23, a client edge of 2 and client.top at 44,
  // that is 44 - 23 - 2 = 19. A child window has no menu bar, so it starts from 0 and the strip
  // stays empty.
  int menu_height = (w->flags & kWindowChild) ? 0 : l->client.top - top;
  int edge = 0;
  if (w->ex_style & WS_EX_CLIENTEDGE) edge += metrics::get(SM_CXEDGE);
  if (w->ex_style & WS_EX_STATICEDGE) edge += metrics::get(SM_CXBORDER);
  menu_height -= edge;
  if (menu_height > 0) l->menu = RECT{l->side, top, cx - l->side, top + menu_height};
  return true;
}

// ---- drawing ----

using Glyph = const char* const*;
// The caption button pictures, as the classic symbol font draws them at 8 points.
const char* const kCloseGlyph[] = {"xx    xx", " xx  xx ", "  xxxx  ", "   xx   ", "  xxxx  ", " xx  xx ", "xx    xx",
                                   nullptr};
// The blank rows count in glyph_size, so centring the 9 row picture puts the bar near the bottom
// of the button instead of its middle.
const char* const kMinGlyph[] = {"      ", "      ", "      ", "      ", "      ", "      ", "      ", "xxxxxx",
                                 "xxxxxx", nullptr};
const char* const kMaxGlyph[] = {"xxxxxxxxx", "xxxxxxxxx", "x       x", "x       x", "x       x",
                                 "x       x", "x       x", "x       x", "xxxxxxxxx", nullptr};
const char* const kRestoreGlyph[] = {"  xxxxxx", "  xxxxxx", "  x    x", "xxxxxx x", "xxxxxx x", "x    xxx",
                                     "x    x  ", "x    x  ", "xxxxxx  ", nullptr};

// The tables end with nullptr, which stops the row count. The width is that of the longest row.
SIZE glyph_size(Glyph g) {
  int h = 0, w = 0;
  for (; g[h]; ++h) w = std::max<int>(w, static_cast<int>(std::char_traits<char>::length(g[h])));
  return SIZE{w, h};
}

void draw_glyph(HDC hdc, Glyph g, int x, int y, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  for (int row = 0; g[row]; ++row)
    for (int col = 0; g[row][col]; ++col)
      if (g[row][col] == 'x') {
        RECT px{x + col, y + row, x + col + 1, y + row + 1};
        FillRect(hdc, &px, brush);
      }
  DeleteObject(brush);
}

enum class Button { kClose, kMin, kMax };

// The picture is centred in the button and moves one pixel right and down while pushed. In a 16 by
// 14 close button the 8 by 7 cross starts 4 pixels from the left and 3 from the top.
void draw_button(HDC hdc, const RECT& r, Glyph g, bool enabled, bool pushed) {
  RECT face = r;
  FillRect(hdc, &face, GetSysColorBrush(COLOR_3DFACE));
  DrawEdge(hdc, &face, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  SIZE s = glyph_size(g);
  int x = r.left + (r.right - r.left - s.cx) / 2 + (pushed ? 1 : 0);
  int y = r.top + (r.bottom - r.top - s.cy) / 2 + (pushed ? 1 : 0);
  if (enabled) {
    draw_glyph(hdc, g, x, y, GetSysColor(COLOR_BTNTEXT));
  } else {
    // The highlight copy goes first, one pixel off, and the shadow copy over it, which gives the
    // engraved look of a disabled button. In the other order the highlight would cover parts of
    // the shadow.
    draw_glyph(hdc, g, x + 1, y + 1, GetSysColor(COLOR_3DHILIGHT));
    draw_glyph(hdc, g, x, y, GetSysColor(COLOR_3DSHADOW));
  }
}

Glyph glyph_of(const Layout& l, Button b) {
  switch (b) {
    case Button::kClose: return kCloseGlyph;
    // Both buttons can show the restore picture, matching the SC_RESTORE that a press sends when
    // the window is minimized or maximized.
    case Button::kMin: return l.minimized ? kRestoreGlyph : kMinGlyph;
    default: return l.maximized ? kRestoreGlyph : kMaxGlyph;
  }
}

bool button_enabled(uint32_t hwnd, const Layout& l, Button b) {
  switch (b) {
    case Button::kClose: {
      {
        // The inner block ends the lock before the menu is queried.
        Lock lock;
        WindowRecord* w = find_window(hwnd);
        if (!w || (w->class_style & CS_NOCLOSE)) return false;
      }
      // A greyed or disabled Close in the system menu greys the close box.
      HMENU sys = menus::existing_system_menu(hwnd);
      // With no system menu the state is 0 and Close is enabled. GetMenuState returns -1 for an
      // item that is not in the menu; all its bits are set, so without the explicit test below it
      // would look greyed.
      UINT state = sys ? GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) : 0;
      return state == static_cast<UINT>(-1) || !(state & (MF_GRAYED | MF_DISABLED));
    }
    case Button::kMin: return l.min_box;
    default: return l.max_box;
  }
}

const RECT& rect_of(const Layout& l, Button b) { return b == Button::kClose ? l.close : b == Button::kMin ? l.min : l.max; }

// The class's and the window's icons: the small one for the caption.
HICON caption_icon(uint32_t hwnd) {
  // The search goes from the window's small icon to its big one, then the class's small and big
  // ones, and last the stock application icon. The window record and the class table have separate
  // locks, taken one after the other and not nested.
  uint32_t small = 0, big = 0;
  {
    Lock lock;
    if (WindowRecord* w = find_window(hwnd)) {
      small = w->icon_small;
      big = w->icon_big;
    }
  }
  if (small) return reinterpret_cast<HICON>(static_cast<uintptr_t>(small));
  if (big) return reinterpret_cast<HICON>(static_cast<uintptr_t>(big));
  ProcessState& ps = ProcessState::get();
  {
    // A window that is not in this process's table, or whose class is not found, falls through to
    // the stock icon.
    std::lock_guard local(ps.mutex);
    auto it = ps.windows.find(hwnd);
    if (it != ps.windows.end())
      if (const WindowClass* c = find_class(ps, MAKEINTATOM(it->second.class_atom))) {
        if (c->info.hIconSm) return c->info.hIconSm;
        if (c->info.hIcon) return c->info.hIcon;
      }
  }
  return LoadIconA(nullptr, IDI_APPLICATION);
}

HFONT caption_font(bool tool) {
  // Both fonts are created on the first call and kept for the life of the process, so callers must
  // not delete them. The negative height asks for a character height of 11 pixels, which is 8
  // points at 96 DPI.
  static HFONT normal = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Tahoma");
  static HFONT small = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Tahoma");
  return tool ? small : normal;
}

// The caption's colour runs from the caption colour at the left to its
// gradient colour at the right.
void draw_gradient(HDC hdc, const RECT& r, COLORREF from, COLORREF to) {
  int w = r.right - r.left;
  for (int i = 0; i < w; ++i) {
    // Dividing by w - 1 makes the last column exactly the end colour: over 5 columns, a channel
    // going from 0 to 100 takes 0, 25, 50, 75, 100. A single column keeps the start colour, as it
    // would divide by zero.
    auto mix = [&](int a, int b) { return w > 1 ? a + (b - a) * i / (w - 1) : a; };
    COLORREF c = RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                     mix(GetBValue(from), GetBValue(to)));
    HBRUSH b = CreateSolidBrush(c);
    RECT col{r.left + i, r.top, r.left + i + 1, r.bottom};
    FillRect(hdc, &col, b);
    DeleteObject(b);
  }
}

void draw_caption(uint32_t hwnd, HDC hdc, const Layout& l, bool active, int pushed_button) {
  draw_gradient(hdc, l.bar, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION),
                GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION));
  RECT line{l.bar.left, l.bar.bottom, l.bar.right, l.bar.bottom + 1};
  FillRect(hdc, &line, GetSysColorBrush(COLOR_3DFACE));
  int text_left = l.bar.left + 2;
  if (l.icon) {
    if (HICON icon = caption_icon(hwnd))
      DrawIconEx(hdc, l.icon_rect.left, l.icon_rect.top, icon, l.icon_rect.right - l.icon_rect.left,
                 l.icon_rect.bottom - l.icon_rect.top, 0, nullptr, DI_NORMAL);
    text_left = l.icon_rect.right + 2;
  }
  int text_right = l.bar.right - 2;
  // The title stops 2 pixels before the leftmost button, which is min when that rectangle exists
  // and close otherwise. In the 300 pixel example it may run from 24, right of the icon, to 242.
  if (l.sysmenu) text_right = (l.min.right > l.min.left ? l.min.left : l.close.left) - 2;
  char title[kTitleMax];
  int n = get_window_title(hwnd, title, sizeof title);
  // A window too narrow for its buttons can leave text_right at or before text_left; the title is
  // then left out.
  if (n > 0 && text_right > text_left) {
    RECT tr{text_left, l.bar.top, text_right, l.bar.bottom};
    HGDIOBJ old_font = SelectObject(hdc, caption_font(l.tool));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    DrawTextA(hdc, title, n, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The font is shared by later captions, so it must not stay selected in a DC that is about to
    // be released.
    SelectObject(hdc, old_font);
  }
  if (l.sysmenu) {
    for (Button b : {Button::kClose, Button::kMin, Button::kMax}) {
      const RECT& r = rect_of(l, b);
      if (r.right <= r.left) continue;
      // pushed_button holds a Button value as an int. The values start at 0, so the default of -1
      // matches no button and draws them all raised.
      draw_button(hdc, r, glyph_of(l, b), button_enabled(hwnd, l, b), pushed_button == static_cast<int>(b));
    }
  }
}

void draw_frame(uint32_t hwnd, bool active, int pushed_button = -1) {
  Layout l;
  if (!layout_of(hwnd, &l)) return;
  HWND h = to_hwnd(hwnd);
  HDC hdc = GetWindowDC(h);
  if (hdc == nullptr) return;
  // Keeps the window's own content intact: without it the frame, edges and scroll bar painting
  // could reach into the client area. This must come before the first drawing call.
  ExcludeClipRect(hdc, l.client.left, l.client.top, l.client.right, l.client.bottom);
  RECT r = l.window;
  if (l.frame == 1) {
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  } else if (l.frame >= 3) {
    // BF_ADJUST shrinks r past the 2 pixels of the raised edge. The loop then fills the rest of
    // the frame in one pixel rings: two for a sizing frame of 4, one for a dialog frame of 3.
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    HBRUSH border = GetSysColorBrush(l.frame == 4 ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_3DFACE);
    for (int i = 2; i < l.side; ++i) {
      FrameRect(hdc, &r, border);
      InflateRect(&r, -1, -1);
    }
  }
  if (l.caption) draw_caption(hwnd, hdc, l, active, pushed_button);
  if (l.menu.bottom > l.menu.top) paint_menu_bar(h, hdc, l.menu);
  // The scroll bars lie outside the client rectangle but inside the sunken edges, so the rectangle
  // grows over them before the edges are drawn around both.
  RECT edge = l.client;
  if (l.style & WS_VSCROLL) edge.right += metrics::get(SM_CXVSCROLL);
  if (l.style & WS_HSCROLL) edge.bottom += metrics::get(SM_CYHSCROLL);
  paint_scroll_bars(hwnd, hdc);
  if ((l.style & WS_VSCROLL) && (l.style & WS_HSCROLL)) {
    // The square where the two bars meet lies outside both of their boxes and has to be filled
    // separately.
    RECT corner{l.client.right, l.client.bottom, edge.right, edge.bottom};
    FillRect(hdc, &corner, GetSysColorBrush(COLOR_3DFACE));
  }
  if (l.ex_style & WS_EX_STATICEDGE) {
    InflateRect(&edge, 1, 1);
    DrawEdge(hdc, &edge, BDR_SUNKENOUTER, BF_RECT);
  }
  if (l.ex_style & WS_EX_CLIENTEDGE) {
    // With both styles set, edge has already grown by the static edge's 1 pixel, so the client
    // edge lies outside it and the two take 3 pixels, the same sum layout_of subtracts.
    InflateRect(&edge, 2, 2);
    DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
  }
  ReleaseDC(h, hdc);
}

bool frame_active(uint32_t hwnd) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  return w && (w->paint_flags & kPaintActive);
}

// Only records the look; the caller draws. Later WM_NCPAINT messages read the flag through
// frame_active.
void set_frame_active(uint32_t hwnd, bool active) {
  Lock lock;
  if (WindowRecord* w = find_window(hwnd)) {
    if (active)
      w->paint_flags |= kPaintActive;
    else
      w->paint_flags &= ~kPaintActive;
  }
}

// ---- the mouse on the non-client area ----

// Follows the mouse with the button pressed on a caption button; true when
// it was let go over the button.
bool track_button(uint32_t hwnd, const Layout& l, Button b) {
  HWND h = to_hwnd(hwnd);
  // Capture brings the mouse messages here even when the pointer leaves the window, so that the
  // release is not missed.
  SetCapture(h);
  bool pressed = true;
  bool active = frame_active(hwnd);
  draw_frame(hwnd, active, static_cast<int>(b));
  MSG m;
  bool released_inside = false;
  // GetMessage returns -1 on an error, so the test is for more than 0. However the loop ends, only
  // a release over the button yields true.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // Something else took the capture, so the press is abandoned.
    if (GetCapture() != h) break;
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      // m.pt is in screen coordinates whichever window the message names. The window rectangle is
      // read again each time because messages dispatched below may move the window.
      POINT p = m.pt;
      RECT wr;
      GetWindowRect(h, &wr);
      POINT in{p.x - wr.left, p.y - wr.top};
      bool over = inside(rect_of(l, b), in);
      if (m.message == WM_LBUTTONUP) {
        released_inside = over;
        break;
      }
      // Redraws only when the pointer crosses the button's edge, not on each mouse move.
      if (over != pressed) {
        pressed = over;
        draw_frame(hwnd, active, pressed ? static_cast<int>(b) : -1);
      }
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (GetCapture() == h) ReleaseCapture();
  // Dispatched messages may have destroyed the window or changed its activation, so both are
  // checked afresh instead of using the state from the start.
  if (IsWindow(h)) draw_frame(hwnd, frame_active(hwnd));
  return released_inside;
}

// Moves the window with the mouse until the button is let go (SC_MOVE).
void move_loop(uint32_t hwnd, POINT start) {
  HWND h = to_hwnd(hwnd);
  RECT start_rect;
  GetWindowRect(h, &start_rect);
  // Leaves before WM_ENTERSIZEMOVE is sent, so a maximized window gets neither that message nor
  // its closing partner.
  if (GetWindowLongA(h, GWL_STYLE) & WS_MAXIMIZE) return;
  call_window_proc(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(h);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (GetCapture() != h) break;
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      // Each position is worked out from the starting rectangle, so rounding or skipped moves
      // cannot add up. With the window at 100 and the press at 150, a pointer at 170 puts it at
      // 120.
      int x = start_rect.left + m.pt.x - start.x, y = start_rect.top + m.pt.y - start.y;
      SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      // Checked after the move, so the window ends where the button was let go.
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (GetCapture() == h) ReleaseCapture();
  if (IsWindow(h)) call_window_proc(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

HWND top_window(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  return root ? root : hwnd;
}

}  // namespace

bool scroll_bar_box(uint32_t hwnd, int bar, RECT* box) {
  Layout l;
  if (!layout_of(hwnd, &l) || l.minimized) return false;
  RECT r{};
  if (bar == SB_VERT && (l.style & WS_VSCROLL))
    r = RECT{l.client.right, l.client.top, l.client.right + metrics::get(SM_CXVSCROLL), l.client.bottom};
  else if (bar == SB_HORZ && (l.style & WS_HSCROLL))
    r = RECT{l.client.left, l.client.bottom, l.client.right, l.client.bottom + metrics::get(SM_CYHSCROLL)};
  else
    return false;
  // A window too small for its bar keeps it inside its frame.
  RECT inner{l.side, l.side, l.window.right - l.side, l.window.bottom - l.side};
  // IntersectRect leaves an empty box when nothing of the bar fits. The result is still true,
  // because the window does have the bar.
  IntersectRect(box, &r, &inner);
  return true;
}

// The tests run from the most specific to the least, and the first match wins. A minimized window
// counts as caption throughout, so it can be dragged or restored from wherever it is pressed.
UINT hit_test(HWND hwnd, POINT screen) {
  Layout l;
  if (!layout_of(from_hwnd(hwnd), &l)) return HTNOWHERE;
  RECT wr;
  if (!GetWindowRect(hwnd, &wr)) return HTNOWHERE;
  POINT p{screen.x - wr.left, screen.y - wr.top};
  if (!inside(l.window, p)) return HTNOWHERE;
  if (l.minimized) return HTCAPTION;
  if (inside(l.client, p)) return HTCLIENT;
  if (l.frame == 4 && !l.maximized &&
      (p.x < l.side || p.y < l.side || p.x >= l.window.right - l.side || p.y >= l.window.bottom - l.side)) {
    // The corners reach further along the frame than its thickness, which makes them easier to
    // grab. At 96 DPI corner is 18: on the left frame, y = 10 gives HTTOPLEFT and y = 100 in a 200
    // pixel high window gives HTLEFT.
    int corner = metrics::get(SM_CXSIZE);
    bool left = p.x < corner, right = p.x >= l.window.right - corner;
    bool top = p.y < corner, bottom = p.y >= l.window.bottom - corner;
    if (p.y < l.side) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (p.y >= l.window.bottom - l.side) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (p.x < l.side) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  // Frames that cannot be dragged end here, including the sizing frame of a maximized window.
  if (l.frame > 0 &&
      (p.x < l.side || p.y < l.side || p.x >= l.window.right - l.side || p.y >= l.window.bottom - l.side))
    return HTBORDER;
  if (l.caption && inside(RECT{l.bar.left, l.bar.top, l.bar.right, l.bar.bottom + 1}, p)) {
    if (inside(l.close, p)) return HTCLOSE;
    if (inside(l.max, p)) return HTMAXBUTTON;
    if (inside(l.min, p)) return HTMINBUTTON;
    if (l.icon && p.x < l.icon_rect.right + 1) return HTSYSMENU;
    return HTCAPTION;
  }
  if (inside(l.menu, p)) return HTMENU;
  RECT bar;
  if (scroll_bar_box(from_hwnd(hwnd), SB_VERT, &bar) && inside(bar, p)) return HTVSCROLL;
  if (scroll_bar_box(from_hwnd(hwnd), SB_HORZ, &bar) && inside(bar, p)) return HTHSCROLL;
  return HTBORDER;
}

LRESULT default_nonclient(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) {
  uint32_t handle = from_hwnd(hwnd);
  *handled = true;
  switch (msg) {
    case WM_NCHITTEST:
      // The casts to SHORT keep the sign of the coordinates: a low word of 0xFFF6 means x = -10,
      // not 65526, for a point left of the screen.
      return hit_test(hwnd, POINT{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))});
    case WM_NCPAINT:
      draw_frame(handle, frame_active(handle));
      return 0;
    case WM_NCACTIVATE:
      // The state is stored even for a hidden window, which then skips the drawing but has the
      // right look when it is painted later.
      set_frame_active(handle, wparam != 0);
      {
        Lock lock;
        WindowRecord* w = find_window(handle);
        if (w && !is_shown(*w)) return TRUE;
      }
      draw_frame(handle, wparam != 0);
      return TRUE;
    case WM_NCCALCSIZE: {
      if (lparam == 0) return 0;
      // On entry the rectangle is the window's, on return the client area's. Either form of lparam
      // leads to one RECT that is changed in place.
      RECT* r = wparam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0] : reinterpret_cast<RECT*>(lparam);
      uint32_t style = 0, ex = 0;
      bool child = false, minimized = false;
      {
        Lock lock;
        WindowRecord* w = find_window(handle);
        if (w == nullptr) return 0;
        style = w->style;
        ex = w->ex_style;
        child = (w->flags & kWindowChild) != 0;
        minimized = (w->style & WS_MINIMIZE) != 0;
      }
      if (minimized) {
        r->right = r->left;
        r->bottom = r->top;
        return 0;
      }
      int menu_height = child ? 0 : menu_bar_height(handle, r->right - r->left);
      RECT in = nc_insets(style, ex, child, menu_height);
      r->left += in.left;
      r->top += in.top;
      // A window smaller than its insets gets an empty client area, not an inverted one. From 0 to
      // 5 with insets of 4 on both sides, left becomes 4 and right is raised from 1 to 4.
      r->right = std::max(r->left, r->right - in.right);
      r->bottom = std::max(r->top, r->bottom - in.bottom);
      return 0;
    }
    case WM_NCLBUTTONDOWN: {
      Layout l;
      if (!layout_of(handle, &l)) return 0;
      HWND top = top_window(hwnd);
      switch (wparam) {
        case HTCAPTION:
          // The low four bits of the command carry the hit code, and the SC_MOVE case below starts
          // move_loop only when they hold HTCAPTION. The message goes to the root window, so
          // pressing a child's caption moves the whole top-level window.
          SendMessageA(top, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lparam);
          return 0;
        case HTCLOSE:
        case HTMINBUTTON:
        case HTMAXBUTTON: {
          Button b = wparam == HTCLOSE ? Button::kClose : wparam == HTMINBUTTON ? Button::kMin : Button::kMax;
          if (!button_enabled(handle, l, b)) return 0;
          if (!track_button(handle, l, b)) return 0;
          // l was read before the press was tracked, so the command matches the picture the button
          // showed when it was pressed.
          WPARAM command = b == Button::kClose ? SC_CLOSE
                           : b == Button::kMin ? (l.minimized ? SC_RESTORE : SC_MINIMIZE)
                                               : (l.maximized ? SC_RESTORE : SC_MAXIMIZE);
          // Going through WM_SYSCOMMAND lets the window's procedure see and refuse the command
          // before the default handling acts on it.
          SendMessageA(hwnd, WM_SYSCOMMAND, command, lparam);
          return 0;
        }
        case HTSYSMENU:
        case HTMENU:
          SendMessageA(top, WM_SYSCOMMAND, SC_MOUSEMENU | wparam, lparam);
          return 0;
        case HTVSCROLL:
          SendMessageA(hwnd, WM_SYSCOMMAND, SC_VSCROLL | HTVSCROLL, lparam);
          return 0;
        case HTHSCROLL:
          SendMessageA(hwnd, WM_SYSCOMMAND, SC_HSCROLL | HTHSCROLL, lparam);
          return 0;
        default:
          return 0;
      }
    }
    case WM_NCLBUTTONDBLCLK: {
      // A second quick press on a scroll bar presses it again.
      if (wparam == HTVSCROLL || wparam == HTHSCROLL)
        return default_nonclient(hwnd, WM_NCLBUTTONDOWN, wparam, lparam, handled);
      Layout l;
      if (!layout_of(handle, &l)) return 0;
      if (wparam == HTSYSMENU) SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lparam);
      // A minimized window is restored even without a maximize box; otherwise the box is required.
      if (wparam == HTCAPTION && (l.max_box || l.minimized))
        SendMessageA(hwnd, WM_SYSCOMMAND, (l.minimized || l.maximized) ? SC_RESTORE : SC_MAXIMIZE, lparam);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The mask removes the low four bits, where the hit code travels.
      switch (wparam & 0xFFF0) {
        case SC_CLOSE:
          return SendMessageA(hwnd, WM_CLOSE, 0, 0);
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return 0;
        case SC_MOVE:
          if ((wparam & 0x000F) == HTCAPTION)
            move_loop(handle, POINT{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))});
          return 0;
        case SC_VSCROLL:
        case SC_HSCROLL:
          track_scroll_bar(handle, (wparam & 0xFFF0) == SC_VSCROLL ? SB_VERT : SB_HORZ,
                           POINT{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))});
          return 0;
        case SC_KEYMENU:
        case SC_MOUSEMENU:
          return menu_command(hwnd, wparam, lparam);
        default:
          return 0;
      }
    case WM_SETICON: {
      Lock lock;
      WindowRecord* w = find_window(handle);
      if (w == nullptr) return 0;
      // slot refers into the window record, so the lock must last until the new value is stored.
      uint32_t& slot = wparam == ICON_BIG ? w->icon_big : w->icon_small;
      uint32_t old = slot;
      slot = static_cast<uint32_t>(lparam);
      // Programs set the same icon again and again (on every paint): the caption changes only with a new one.
      if (old != slot && (wparam != ICON_BIG || w->icon_small == 0)) invalidate_frame(*w);
      return static_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Lock lock;
      WindowRecord* w = find_window(handle);
      if (w == nullptr) return 0;
      // A request for the small icon falls back to the big one; a request for the big icon does
      // not fall back.
      return static_cast<LRESULT>(wparam == ICON_BIG ? w->icon_big : (w->icon_small ? w->icon_small : w->icon_big));
    }
    default:
      *handled = false;
      return 0;
  }
}

void title_changed(uint32_t hwnd) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  if (w && (w->style & WS_CAPTION) == WS_CAPTION) invalidate_frame(*w);
}

}  // namespace user32::layer

using namespace user32;
using namespace user32::layer;

extern "C" {

// Draws the window's frame in the other look (bInvert) or back in the look
// of its real state, at once, through WM_NCACTIVATE. A window without a
// caption (a control) only has its frame drawn again. The look before the
// call is returned.
BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert) {
  bool was_active;
  {
    Lock lock;
    WindowRecord* w = find_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    was_active = (w->paint_flags & kPaintActive) != 0;
  }
  // Without bInvert the look is taken from the real activation, not from the stored flag, which an
  // earlier flash may have turned round.
  bool active = bInvert ? !was_active : (hWnd == GetActiveWindow() || hWnd == GetForegroundWindow());
  // Sent after the lock is released, since it runs the window's procedure. The default
  // WM_NCACTIVATE handling updates the flag and redraws, so calling again with bInvert set turns
  // the look back.
  SendMessageA(hWnd, WM_NCACTIVATE, active ? TRUE : FALSE, 0);
  return was_active ? TRUE : FALSE;
}

}  // extern "C"
