/*
 * Draws the pieces the standard controls share and runs their paint messages. A control hands
 * WM_PAINT or WM_PRINTCLIENT to paint_message, which finds the DC, selects the font and calls the
 * control's own drawing; that drawing uses the helpers here on the same DC. System colours are
 * read at each draw, so a change of them shows at the next paint.
 */
#include "control_paint.h"

#include "control.h"

namespace user32::paint {

namespace {

void pixel_rows(HDC dc, int x, int y, const char* const* rows, int count) {
  // '.': nothing; 'w' highlight, 'l' light, 's' shadow, 'd' dark shadow, 'i' the interior, 'k' the mark.
  for (int r = 0; r < count; ++r)
    for (int c = 0; rows[r][c]; ++c) {
      int colour;
      switch (rows[r][c]) {
        case 'w': colour = COLOR_3DHILIGHT; break;
        case 'l': colour = COLOR_3DLIGHT; break;
        case 's': colour = COLOR_3DSHADOW; break;
        case 'd': colour = COLOR_3DDKSHADOW; break;
        // This continues the loop over the columns, so any other character leaves its pixel as it
        // was.
        default: continue;
      }
      SetPixelV(dc, x + c, y + r, GetSysColor(colour));
    }
}

}  // namespace

LRESULT paint_message(HWND hwnd, UINT msg, WPARAM wp, HFONT font, const std::function<void(HDC)>& draw) {
  if (msg != WM_PRINTCLIENT && msg != WM_PAINT) return 0;
  auto paint_into = [&](HDC dc) {
    // The font, colours and modes that `draw` sets are undone afterwards. The DC may be the
    // program's, and a font still selected in it could not be deleted.
    int saved = SaveDC(dc);
    SelectObject(dc, controls::font_or_default(font));
    draw(dc);
    RestoreDC(dc, saved);
  };
  if (msg == WM_PRINTCLIENT) {
    if (wp) paint_into(reinterpret_cast<HDC>(wp));
    return 0;
  }
  // WM_PAINT with a DC of its own (the program's, as WM_PAINT may carry one) or BeginPaint's.
  if (wp) {
    paint_into(reinterpret_cast<HDC>(wp));
    return 0;
  }
  PAINTSTRUCT ps;
  // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) paint_into(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

// The system owns these brushes, so they are not deleted.
void fill(HDC dc, const RECT& r, int sys_color) { FillRect(dc, &r, GetSysColorBrush(sys_color)); }
void fill(HDC dc, const RECT& r, HBRUSH brush) { FillRect(dc, &r, brush); }

// Leaves in `r` what lies inside the frame. A raised or sunken edge takes two pixels a side: 0, 0,
// 16, 18 becomes 2, 2, 14, 16.
void push_frame(HDC dc, RECT* r, bool is_default, bool pushed) {
  if (is_default) {
    FrameRect(dc, r, GetSysColorBrush(COLOR_WINDOWFRAME));
    inset(r, 1);
  }
  if (pushed && is_default) {
    FrameRect(dc, r, GetSysColorBrush(COLOR_3DSHADOW));
    inset(r, 1);
  } else if (pushed) {
    DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else {
    DrawEdge(dc, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  }
}

void check_box(HDC dc, int x, int y, UINT check, bool pushed, bool disabled) {
  // The edge takes two pixels a side of the 13, leaving 9 by 9; the tick fills 7 by 7 in its
  // middle.
  RECT box{x, y, x + 13, y + 13};
  DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  fill(dc, box, (pushed || disabled || check == BST_INDETERMINATE) ? COLOR_3DFACE : COLOR_WINDOW);
  if (check == BST_UNCHECKED) return;
  COLORREF mark = GetSysColor(disabled || check == BST_INDETERMINATE ? COLOR_3DSHADOW : COLOR_WINDOWTEXT);
  // The classic tick: seven columns, three pixels high each.
  static const int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
  // Column 2 starts lowest: its top of 4 gives the pixels 5, 6 and 7 below the box's inner edge.
  for (int c = 0; c < 7; ++c)
    for (int k = 0; k < 3; ++k) SetPixelV(dc, box.left + 1 + c, box.top + 1 + kTop[c] + k, mark);
}

void radio_circle(HDC dc, int x, int y, bool checked, bool pushed, bool disabled) {
  static const char* const kRing[] = {
      "....ssss....",  //
      "..ssddddss..",  //
      ".sdd....ddw.",  //
      ".sd......lw.",  //
      "sd........lw",  //
      "sd........lw",  //
      "sd........lw",  //
      "sd........lw",  //
      ".sd......lw.",  //
      ".sll....llw.",  //
      "..wwllllww..",  //
      "....wwww....",  //
  };
  // The interior is what lies between the ring's two sides on each row.
  COLORREF inside = GetSysColor((pushed || disabled) ? COLOR_3DFACE : COLOR_WINDOW);
  // Only these rows have a gap in the ring. In row 2 the ring runs from column 1 to 10, and the
  // dots at 4 to 7 are filled; the dots outside it stay untouched.
  for (int r = 2; r < 10; ++r) {
    std::string row = kRing[r];
    size_t first = row.find_first_not_of('.'), last = row.find_last_not_of('.');
    for (size_t c = first; c < last; ++c)
      if (row[c] == '.') SetPixelV(dc, x + static_cast<int>(c), y + r, inside);
  }
  pixel_rows(dc, x, y, kRing, 12);
  if (!checked) return;
  COLORREF dot = GetSysColor(disabled ? COLOR_3DSHADOW : COLOR_WINDOWTEXT);
  static const char* const kDot[] = {".xx.", "xxxx", "xxxx", ".xx."};
  // Columns and rows 4 to 7 of 12, the centre of the circle.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (kDot[r][c] == 'x') SetPixelV(dc, x + 4 + c, y + 4 + r, dot);
}

void text(HDC dc, const std::string& s, RECT r, UINT format, bool disabled, COLORREF colour) {
  int mode = SetBkMode(dc, TRANSPARENT);
  if (disabled) {
    // The light copy goes first, one pixel right and down, so the grey text drawn over it looks
    // engraved.
    RECT shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
  } else {
    SetTextColor(dc, colour);
  }
  DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &r, format);
  SetBkMode(dc, mode);
}

int line_height(HDC dc) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // `tm` starts as zeros, so a failed call gives 13 and callers never get a height of 0.
  return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

}  // namespace user32::paint
