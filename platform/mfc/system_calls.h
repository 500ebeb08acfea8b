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

AFX_SYS_CALL(HWND, SetParent, (HWND hWndChild, HWND hWndNewParent), (hWndChild, hWndNewParent), nullptr)
AFX_SYS_CALL(BOOL, FlashWindow, (HWND hWnd, BOOL bInvert), (hWnd, bInvert), FALSE)
AFX_SYS_CALL(BOOL, ShowScrollBar, (HWND hWnd, int wBar, BOOL bShow), (hWnd, wBar, bShow), FALSE)
