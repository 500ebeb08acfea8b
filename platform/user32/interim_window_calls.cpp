// Plain forms of window calls that the input and painting code of the window
// layer provides in full. Each is weak, so the full form replaces it; these
// keep the controls working on the message core alone: the focus is per
// thread with WM_KILLFOCUS/WM_SETFOCUS, enabling flips WS_DISABLED with
// WM_ENABLE, no key is down, and repainting asks for nothing.
#include <windows.h>
#include <winuser.h>

#include "handles.h"
#include "state.h"
#include "window_tree.h"

namespace {

thread_local HWND t_focus = nullptr;

}  // namespace

using namespace user32;

extern "C" {

__attribute__((weak)) HWND WINAPI GetFocus(void) {
  if (t_focus && !IsWindow(t_focus)) t_focus = nullptr;
  return t_focus;
}

__attribute__((weak)) HWND WINAPI SetFocus(HWND hWnd) {
  HWND old = GetFocus();
  if (hWnd == old) return old;
  if (hWnd != nullptr) {
    tree::Info info;
    if (!tree::info(hWnd, &info)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    if (!info.own_thread) return k32::fail(ERROR_ACCESS_DENIED, HWND(nullptr));
    // A window inside a disabled or minimised window cannot take the focus.
    for (uint32_t h = info.handle; h != 0;) {
      tree::Info up;
      if (!tree::info(h, &up)) break;
      if (up.style & (WS_DISABLED | WS_MINIMIZE)) return nullptr;
      h = up.parent;
    }
  }
  t_focus = hWnd;
  if (old) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  if (hWnd && t_focus == hWnd) SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

__attribute__((weak)) BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  tree::Info info;
  if (!tree::info(hWnd, &info)) return FALSE;
  return (info.style & WS_DISABLED) ? FALSE : TRUE;
}

__attribute__((weak)) BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  tree::Info info;
  if (!tree::info(hWnd, &info)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  bool was_disabled = (info.style & WS_DISABLED) != 0;
  if (bEnable && was_disabled) {
    SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(info.style & ~static_cast<uint32_t>(WS_DISABLED)));
    SendMessageA(hWnd, WM_ENABLE, TRUE, 0);
  } else if (!bEnable && !was_disabled) {
    SendMessageA(hWnd, WM_CANCELMODE, 0, 0);
    SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(info.style | WS_DISABLED));
    HWND focus = GetFocus();
    if (focus && (focus == hWnd || tree::is_descendant(tree::value_of(focus), info.handle))) SetFocus(nullptr);
    SendMessageA(hWnd, WM_ENABLE, FALSE, 0);
  }
  return was_disabled ? TRUE : FALSE;
}

__attribute__((weak)) SHORT WINAPI GetKeyState(int) { return 0; }

__attribute__((weak)) BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL) {
  return hWnd == nullptr || IsWindow(hWnd) ? TRUE : k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
}

__attribute__((weak)) BOOL WINAPI UpdateWindow(HWND hWnd) { return IsWindow(hWnd); }


}  // extern "C"

namespace {

// The classic frame: 3-pixel dialog frames, 4-pixel sizing frames, 1-pixel
// borders, 2-pixel client edges, an 18-pixel caption over its 1-pixel line
// and a 19-pixel menu bar.
RECT frame_of(DWORD style, BOOL menu, DWORD ex_style) {
  int side = 0;
  if (style & WS_THICKFRAME)
    side = 4;
  else if ((ex_style & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME))
    side = 3;
  else if (style & WS_BORDER)
    side = 1;
  if (ex_style & WS_EX_CLIENTEDGE) side += 2;
  if (ex_style & WS_EX_STATICEDGE) side += 1;
  int top = side;
  if ((style & WS_CAPTION) == WS_CAPTION) top += 19;
  if (menu) top += 19;
  return RECT{side, top, side, side};
}

}  // namespace

extern "C" {

__attribute__((weak)) BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (lpRect == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  RECT f = frame_of(dwStyle, bMenu, dwExStyle);
  lpRect->left -= f.left;
  lpRect->top -= f.top;
  lpRect->right += f.right;
  lpRect->bottom += f.bottom;
  return TRUE;
}

// The client area is the window less its frame (and its menu bar).
__attribute__((weak)) BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  RECT r;
  DWORD style, ex;
  bool child;
  {
    Lock lock;
    WindowRecord* w = find_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    r = w->window_rect;
    style = w->style;
    ex = w->ex_style;
    child = (w->flags & kWindowChild) != 0;
  }
  RECT f = frame_of(style, !child && GetMenu(hWnd) != nullptr, ex);
  LONG cx = (r.right - r.left) - f.left - f.right, cy = (r.bottom - r.top) - f.top - f.bottom;
  *lpRect = RECT{0, 0, cx > 0 ? cx : 0, cy > 0 ? cy : 0};
  return TRUE;
}

__attribute__((weak)) BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  RECT r;
  {
    Lock lock;
    WindowRecord* w = find_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    r = w->window_rect;
    if (!(w->flags & kWindowChild)) {
      *lpRect = r;
      return TRUE;
    }
  }
  POINT p{0, 0};
  ClientToScreen(GetParent(hWnd), &p);
  *lpRect = RECT{r.left + p.x, r.top + p.y, r.right + p.x, r.bottom + p.y};
  return TRUE;
}

__attribute__((weak)) BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  if (lpPoint == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  for (int steps = 0; steps < 64; ++steps) {
    RECT r;
    DWORD style, ex;
    bool child;
    HMENU menu;
    {
      Lock lock;
      WindowRecord* w = find_window(hWnd);
      if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
      r = w->window_rect;
      style = w->style;
      ex = w->ex_style;
      child = (w->flags & kWindowChild) != 0;
    }
    menu = child ? nullptr : GetMenu(hWnd);
    RECT f = frame_of(style, menu != nullptr, ex);
    lpPoint->x += r.left + f.left;
    lpPoint->y += r.top + f.top;
    if (!child) return TRUE;
    hWnd = GetParent(hWnd);
  }
  return FALSE;
}

}  // extern "C"

extern "C" {

// Moves and sizes the window in the table (the client area is the whole
// window here) and tells it with WM_MOVE and WM_SIZE.
__attribute__((weak)) BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
  RECT r;
  bool moved = false, sized = false;
  {
    Lock lock;
    WindowRecord* w = find_window(hWnd);
    if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    r = w->window_rect;
    if (!(uFlags & SWP_NOMOVE) && (X != r.left || Y != r.top)) {
      r = RECT{X, Y, X + (r.right - r.left), Y + (r.bottom - r.top)};
      moved = true;
    }
    if (!(uFlags & SWP_NOSIZE) && (cx != r.right - r.left || cy != r.bottom - r.top)) {
      r.right = r.left + (cx < 0 ? 0 : cx);
      r.bottom = r.top + (cy < 0 ? 0 : cy);
      sized = true;
    }
    w->window_rect = r;
    w->client_rect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
  }
  if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOWNA);
  if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  if (moved) SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  if (sized) SendMessageA(hWnd, WM_SIZE, 0, MAKELPARAM(r.right - r.left, r.bottom - r.top));
  return TRUE;
}

__attribute__((weak)) BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // extern "C"

extern "C" {

__attribute__((weak)) HBITMAP WINAPI LoadBitmapA(HINSTANCE, LPCSTR) {
  return k32::fail(ERROR_RESOURCE_NAME_NOT_FOUND, HBITMAP(nullptr));
}

__attribute__((weak)) HICON WINAPI LoadIconA(HINSTANCE, LPCSTR) {
  return k32::fail(ERROR_RESOURCE_NAME_NOT_FOUND, HICON(nullptr));
}

__attribute__((weak)) BOOL WINAPI DrawIconEx(HDC, int, int, HICON, int, int, UINT, HBRUSH, UINT) { return FALSE; }

}  // extern "C"
