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
AFX_SYS_CALL(BOOL, GetClientRect, (HWND hWnd, LPRECT lpRect), (hWnd, lpRect), FALSE)
AFX_SYS_CALL(BOOL, GetWindowRect, (HWND hWnd, LPRECT lpRect), (hWnd, lpRect), FALSE)
AFX_SYS_CALL(BOOL, MoveWindow, (HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint),
             (hWnd, X, Y, nWidth, nHeight, bRepaint), FALSE)
AFX_SYS_CALL(BOOL, SetWindowPos, (HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags),
             (hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags), FALSE)
AFX_SYS_CALL(BOOL, ScreenToClient, (HWND hWnd, LPPOINT lpPoint), (hWnd, lpPoint), FALSE)
AFX_SYS_CALL(BOOL, ClientToScreen, (HWND hWnd, LPPOINT lpPoint), (hWnd, lpPoint), FALSE)
AFX_SYS_CALL(BOOL, AdjustWindowRectEx, (LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle),
             (lpRect, dwStyle, bMenu, dwExStyle), FALSE)
AFX_SYS_CALL(BOOL, InvalidateRect, (HWND hWnd, const RECT* lpRect, BOOL bErase), (hWnd, lpRect, bErase), FALSE)
AFX_SYS_CALL(BOOL, ValidateRect, (HWND hWnd, const RECT* lpRect), (hWnd, lpRect), FALSE)
AFX_SYS_CALL(BOOL, UpdateWindow, (HWND hWnd), (hWnd), FALSE)
AFX_SYS_CALL(HDC, BeginPaint, (HWND hWnd, void* lpPaint), (hWnd, lpPaint), nullptr)
AFX_SYS_CALL(BOOL, EndPaint, (HWND hWnd, const void* lpPaint), (hWnd, lpPaint), FALSE)
AFX_SYS_CALL(HDC, GetDC, (HWND hWnd), (hWnd), nullptr)
AFX_SYS_CALL(HDC, GetWindowDC, (HWND hWnd), (hWnd), nullptr)
AFX_SYS_CALL(int, ReleaseDC, (HWND hWnd, HDC hDC), (hWnd, hDC), 0)
AFX_SYS_CALL(int, GetSystemMetrics, (int nIndex), (nIndex), 0)

// Windows state and relations.
AFX_SYS_CALL(BOOL, EnableWindow, (HWND hWnd, BOOL bEnable), (hWnd, bEnable), FALSE)
AFX_SYS_CALL(BOOL, IsWindowEnabled, (HWND hWnd), (hWnd), TRUE)
AFX_SYS_CALL(HWND, SetFocus, (HWND hWnd), (hWnd), nullptr)
AFX_SYS_CALL(HWND, GetFocus, (), (), nullptr)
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
AFX_SYS_CALL(SHORT, GetKeyState, (int nVirtKey), (nVirtKey), 0)

// Resources.
AFX_SYS_CALL(int, LoadStringA, (HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax),
             (hInstance, uID, lpBuffer, cchBufferMax), 0)
AFX_SYS_CALL(HICON, LoadIconA, (HINSTANCE hInstance, LPCSTR lpIconName), (hInstance, lpIconName), nullptr)
AFX_SYS_CALL(HCURSOR, LoadCursorA, (HINSTANCE hInstance, LPCSTR lpCursorName), (hInstance, lpCursorName), nullptr)
AFX_SYS_CALL(HBITMAP, LoadBitmapA, (HINSTANCE hInstance, LPCSTR lpBitmapName), (hInstance, lpBitmapName), nullptr)
AFX_SYS_CALL(HACCEL, LoadAcceleratorsA, (HINSTANCE hInstance, LPCSTR lpTableName), (hInstance, lpTableName), nullptr)
AFX_SYS_CALL(int, TranslateAcceleratorA, (HWND hWnd, HACCEL hAccTable, LPMSG lpMsg), (hWnd, hAccTable, lpMsg), 0)

// Menus.
AFX_SYS_CALL(HMENU, LoadMenuA, (HINSTANCE hInstance, LPCSTR lpMenuName), (hInstance, lpMenuName), nullptr)
AFX_SYS_CALL(HMENU, CreateMenu, (), (), nullptr)
AFX_SYS_CALL(HMENU, CreatePopupMenu, (), (), nullptr)
AFX_SYS_CALL(BOOL, DestroyMenu, (HMENU hMenu), (hMenu), FALSE)
AFX_SYS_CALL(HMENU, GetMenu, (HWND hWnd), (hWnd), nullptr)
AFX_SYS_CALL(BOOL, SetMenu, (HWND hWnd, HMENU hMenu), (hWnd, hMenu), FALSE)
AFX_SYS_CALL(BOOL, DrawMenuBar, (HWND hWnd), (hWnd), FALSE)
AFX_SYS_CALL(HMENU, GetSystemMenu, (HWND hWnd, BOOL bRevert), (hWnd, bRevert), nullptr)
AFX_SYS_CALL(HMENU, GetSubMenu, (HMENU hMenu, int nPos), (hMenu, nPos), nullptr)
AFX_SYS_CALL(int, GetMenuItemCount, (HMENU hMenu), (hMenu), -1)
AFX_SYS_CALL(UINT, GetMenuItemID, (HMENU hMenu, int nPos), (hMenu, nPos), (UINT)-1)
AFX_SYS_CALL(UINT, GetMenuState, (HMENU hMenu, UINT uId, UINT uFlags), (hMenu, uId, uFlags), (UINT)-1)
AFX_SYS_CALL(int, GetMenuStringA, (HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags),
             (hMenu, uIDItem, lpString, cchMax, flags), 0)
AFX_SYS_CALL(DWORD, CheckMenuItem, (HMENU hMenu, UINT uIDCheckItem, UINT uCheck), (hMenu, uIDCheckItem, uCheck),
             (DWORD)-1)
AFX_SYS_CALL(BOOL, EnableMenuItem, (HMENU hMenu, UINT uIDEnableItem, UINT uEnable), (hMenu, uIDEnableItem, uEnable),
             -1)
AFX_SYS_CALL(BOOL, ModifyMenuA, (HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem),
             (hMnu, uPosition, uFlags, uIDNewItem, lpNewItem), FALSE)
AFX_SYS_CALL(BOOL, AppendMenuA, (HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem),
             (hMenu, uFlags, uIDNewItem, lpNewItem), FALSE)
AFX_SYS_CALL(BOOL, InsertMenuA, (HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem),
             (hMenu, uPosition, uFlags, uIDNewItem, lpNewItem), FALSE)
AFX_SYS_CALL(BOOL, RemoveMenu, (HMENU hMenu, UINT uPosition, UINT uFlags), (hMenu, uPosition, uFlags), FALSE)
AFX_SYS_CALL(BOOL, DeleteMenu, (HMENU hMenu, UINT uPosition, UINT uFlags), (hMenu, uPosition, uFlags), FALSE)
AFX_SYS_CALL(BOOL, TrackPopupMenu,
             (HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect),
             (hMenu, uFlags, x, y, nReserved, hWnd, prcRect), FALSE)

// Dialogs.
AFX_SYS_CALL(HWND, CreateDialogParamA,
             (HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DialogProc lpDialogFunc,
              LPARAM dwInitParam),
             (hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam), nullptr)
AFX_SYS_CALL(BOOL, EndDialog, (HWND hDlg, INT_PTR nResult), (hDlg, nResult), FALSE)
AFX_SYS_CALL(HWND, GetDlgItem, (HWND hDlg, int nIDDlgItem), (hDlg, nIDDlgItem), nullptr)
AFX_SYS_CALL(int, GetDlgCtrlID, (HWND hWnd), (hWnd), 0)
AFX_SYS_CALL(UINT, GetDlgItemInt, (HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned),
             (hDlg, nIDDlgItem, lpTranslated, bSigned), 0)
AFX_SYS_CALL(BOOL, SetDlgItemInt, (HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned),
             (hDlg, nIDDlgItem, uValue, bSigned), FALSE)
AFX_SYS_CALL(UINT, GetDlgItemTextA, (HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax),
             (hDlg, nIDDlgItem, lpString, cchMax), 0)
AFX_SYS_CALL(BOOL, SetDlgItemTextA, (HWND hDlg, int nIDDlgItem, LPCSTR lpString), (hDlg, nIDDlgItem, lpString),
             FALSE)
AFX_SYS_CALL(BOOL, CheckDlgButton, (HWND hDlg, int nIDButton, UINT uCheck), (hDlg, nIDButton, uCheck), FALSE)
AFX_SYS_CALL(UINT, IsDlgButtonChecked, (HWND hDlg, int nIDButton), (hDlg, nIDButton), 0)
AFX_SYS_CALL(BOOL, CheckRadioButton, (HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton),
             (hDlg, nIDFirstButton, nIDLastButton, nIDCheckButton), FALSE)
AFX_SYS_CALL(HWND, GetNextDlgTabItem, (HWND hDlg, HWND hCtl, BOOL bPrevious), (hDlg, hCtl, bPrevious), nullptr)
AFX_SYS_CALL(HWND, GetNextDlgGroupItem, (HWND hDlg, HWND hCtl, BOOL bPrevious), (hDlg, hCtl, bPrevious), nullptr)
AFX_SYS_CALL(BOOL, IsDialogMessageA, (HWND hDlg, LPMSG lpMsg), (hDlg, lpMsg), FALSE)
AFX_SYS_CALL(BOOL, MapDialogRect, (HWND hDlg, LPRECT lpRect), (hDlg, lpRect), FALSE)

// Scroll bars of windows.
AFX_SYS_CALL(int, GetScrollPos, (HWND hWnd, int nBar), (hWnd, nBar), 0)
AFX_SYS_CALL(int, SetScrollPos, (HWND hWnd, int nBar, int nPos, BOOL bRedraw), (hWnd, nBar, nPos, bRedraw), 0)
AFX_SYS_CALL(BOOL, GetScrollRange, (HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos),
             (hWnd, nBar, lpMinPos, lpMaxPos), FALSE)
AFX_SYS_CALL(BOOL, SetScrollRange, (HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw),
             (hWnd, nBar, nMinPos, nMaxPos, bRedraw), FALSE)
AFX_SYS_CALL(BOOL, ShowScrollBar, (HWND hWnd, int wBar, BOOL bShow), (hWnd, wBar, bShow), FALSE)
