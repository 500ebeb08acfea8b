// Drawing the standard controls in the classic look: the frames of push
// buttons, check boxes and radio buttons, grey text, and painting a control
// on WM_PAINT or into the DC WM_PRINTCLIENT gives.
#pragma once

#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <functional>
#include <string>

#ifndef WM_PRINT
#define WM_PRINT 0x0317
#endif
#ifndef WM_PRINTCLIENT
#define WM_PRINTCLIENT 0x0318
#endif

namespace user32::paint {

// Handles WM_PAINT and WM_PRINTCLIENT by calling `draw` with a DC on the
// control's client area (with its font selected and the DC's state put back
// afterwards). Other messages are not this function's.
LRESULT paint_message(HWND hwnd, UINT msg, WPARAM wp, HFONT font, const std::function<void(HDC)>& draw);

inline void inset(RECT* r, int by) {
  r->left += by;
  r->top += by;
  r->right -= by;
  r->bottom -= by;
}
inline bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void fill(HDC dc, const RECT& r, int sys_color);
void fill(HDC dc, const RECT& r, HBRUSH brush);

// A push button's frame; the rectangle comes back as the area inside it.
void push_frame(HDC dc, RECT* r, bool is_default, bool pushed);
// The 13-pixel box of a check box, checked, grey (indeterminate) or empty.
void check_box(HDC dc, int x, int y, UINT check, bool pushed, bool disabled);
// The 12-pixel circle of a radio button.
void radio_circle(HDC dc, int x, int y, bool checked, bool pushed, bool disabled);

// Text with the '&' prefixes underlined, in `colour`, or embossed grey when
// `disabled`; `format` is DrawText's.
void text(HDC dc, const std::string& s, RECT r, UINT format, bool disabled, COLORREF colour);

// The height of a line of the DC's current font.
int line_height(HDC dc);

}  // namespace user32::paint
