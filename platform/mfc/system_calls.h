// Window-manager calls that the library binds by name when first used, for
// the parts of the window manager that a build may not have. A call that is
// not there fails as Windows fails a call it does not implement
// (ERROR_CALL_NOT_IMPLEMENTED) and the library goes on without it.
#pragma once

#include <windows.h>

namespace afx_sys {

typedef INT_PTR(CALLBACK* DialogProc)(HWND, UINT, WPARAM, LPARAM);

// The address of an exported function of the process, or null.
void* find_symbol(const char* name);

template <class R>
inline R missing(R value) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return value;
}

// True when the window manager has the call.
bool has(const char* name);

}  // namespace afx_sys

#define AFX_SYS_CALL(R, name, params, args, failure)                          \
  namespace afx_sys {                                                         \
  inline R name params {                                                      \
    using Fn = R(*) params;                                                   \
    static const Fn fn = reinterpret_cast<Fn>(find_symbol(#name));            \
    if (fn == nullptr) return missing<R>(failure);                            \
    return fn args;                                                           \
  }                                                                           \
  }

// Windows geometry and painting.
AFX_SYS_CALL(BOOL, ScreenToClient, (HWND hWnd, LPPOINT lpPoint), (hWnd, lpPoint), FALSE)
AFX_SYS_CALL(BOOL, ValidateRect, (HWND hWnd, const RECT* lpRect), (hWnd, lpRect), FALSE)
AFX_SYS_CALL(HDC, BeginPaint, (HWND hWnd, void* lpPaint), (hWnd, lpPaint), nullptr)
AFX_SYS_CALL(BOOL, EndPaint, (HWND hWnd, const void* lpPaint), (hWnd, lpPaint), FALSE)
AFX_SYS_CALL(HDC, GetDC, (HWND hWnd), (hWnd), nullptr)
AFX_SYS_CALL(HDC, GetWindowDC, (HWND hWnd), (hWnd), nullptr)
AFX_SYS_CALL(int, ReleaseDC, (HWND hWnd, HDC hDC), (hWnd, hDC), 0)
AFX_SYS_CALL(int, GetSystemMetrics, (int nIndex), (nIndex), 0)

// Windows state and relations.
AFX_SYS_CALL(HWND, SetActiveWindow, (HWND hWnd), (hWnd), nullptr)
AFX_SYS_CALL(HWND, GetActiveWindow, (), (), nullptr)
AFX_SYS_CALL(HWND, SetCapture, (HWND hWnd), (hWnd), nullptr)
AFX_SYS_CALL(BOOL, ReleaseCapture, (), (), FALSE)
AFX_SYS_CALL(HWND, GetCapture, (), (), nullptr)
AFX_SYS_CALL(BOOL, IsIconic, (HWND hWnd), (hWnd), FALSE)
AFX_SYS_CALL(BOOL, IsZoomed, (HWND hWnd), (hWnd), FALSE)
AFX_SYS_CALL(BOOL, IsChild, (HWND hWndParent, HWND hWnd), (hWndParent, hWnd), FALSE)
AFX_SYS_CALL(HWND, GetWindow, (HWND hWnd, UINT uCmd), (hWnd, uCmd), nullptr)
AFX_SYS_CALL(HWND, SetParent, (HWND hWndChild, HWND hWndNewParent), (hWndChild, hWndNewParent), nullptr)
AFX_SYS_CALL(BOOL, FlashWindow, (HWND hWnd, BOOL bInvert), (hWnd, bInvert), FALSE)

// Resources.
AFX_SYS_CALL(int, LoadStringA, (HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax),
             (hInstance, uID, lpBuffer, cchBufferMax), 0)
AFX_SYS_CALL(HICON, LoadIconA, (HINSTANCE hInstance, LPCSTR lpIconName), (hInstance, lpIconName), nullptr)
AFX_SYS_CALL(HCURSOR, LoadCursorA, (HINSTANCE hInstance, LPCSTR lpCursorName), (hInstance, lpCursorName), nullptr)
AFX_SYS_CALL(HBITMAP, LoadBitmapA, (HINSTANCE hInstance, LPCSTR lpBitmapName), (hInstance, lpBitmapName), nullptr)

// Menus.
AFX_SYS_CALL(BOOL, TrackPopupMenu,
             (HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect),
             (hMenu, uFlags, x, y, nReserved, hWnd, prcRect), FALSE)

// Dialogs.

// Scroll bars of windows.
AFX_SYS_CALL(BOOL, ShowScrollBar, (HWND hWnd, int wBar, BOOL bShow), (hWnd, wBar, bShow), FALSE)
