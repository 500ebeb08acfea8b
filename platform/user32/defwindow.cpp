// The default window procedure, and calling a procedure by the value
// GetWindowLongA or GetWindowLongPtrA gave.
#include <windows.h>
#include <winuser.h>

#include "state.h"
#include "window_layer.h"

using namespace user32;

extern "C" {

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  uint32_t handle = from_hwnd(hWnd);
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SETTEXT:
      // The new title is stored before the window layer is told of the change.
      set_window_title(handle, reinterpret_cast<const char*>(lParam));
      layer::title_changed(handle);
      return TRUE;
    case WM_GETTEXT:
      if (wParam == 0 || lParam == 0) return 0;
      // The count is capped before it becomes an int: 0x80000000 would otherwise turn negative.
      return get_window_title(handle, reinterpret_cast<char*>(lParam), static_cast<int>(wParam > 0x7FFFFFFF ? 0x7FFFFFFF : wParam));
    case WM_GETTEXTLENGTH:
      return get_window_title_length(handle);
    case WM_QUERYENDSESSION:
      return TRUE;
    default: {
      // A message that no stage of the window layer takes gives 0, whatever value the last stage
      // returned.
      bool handled = false;
      LRESULT r = layer::default_window_proc(hWnd, Msg, wParam, lParam, &handled);
      return handled ? r : 0;
    }
  }
}

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // The value is resolved to a callable procedure first, as it need not be a plain function
  // pointer; one that resolves to null gives 0 and nothing is called.
  WNDPROC proc = ProcessState::get().resolve_proc(reinterpret_cast<LONG_PTR>(lpPrevWndFunc));
  if (proc == nullptr) return 0;
  return proc(hWnd, Msg, wParam, lParam);
}

}  // extern "C"
