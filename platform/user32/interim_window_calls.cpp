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

__attribute__((weak)) BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!IsWindow(hWnd)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  SIZE s = tree::client_size(hWnd);
  *lpRect = RECT{0, 0, s.cx, s.cy};
  return TRUE;
}

}  // extern "C"
