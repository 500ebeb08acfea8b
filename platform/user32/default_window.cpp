// DefWindowProcA for what the window layer does by default: the size and
// move messages after a change of place, painting and erasing, the
// non-client area, activation, the cursor and the keys of the system.
#include <windows.h>
#include <winuser.h>

#include "state.h"
#include "window_layer.h"

namespace user32::layer {

// *handled starts as true, so the cases in the switch just return; only messages that leave the
// switch are offered to the later stages.
LRESULT default_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) {
  uint32_t handle = from_hwnd(hwnd);
  *handled = true;
  switch (msg) {
    case WM_WINDOWPOSCHANGED: {
      const auto* wp = reinterpret_cast<const WINDOWPOS*>(lparam);
      if (wp == nullptr) return 0;
      bool owed = false, minimized = false, maximized = false;
      int cx = 0, cy = 0;
      POINT at{0, 0};
      {
        // Everything needed is copied under the lock, which is released before call_window_proc
        // runs application code that may change or destroy the window.
        Lock lock;
        WindowRecord* w = find_window(handle);
        if (w == nullptr) return 0;
        // A visible window that is owed its size gets WM_MOVE and WM_SIZE even when the flags
        // report no change. The mark is cleared first, so they are owed only once.
        owed = (w->paint_flags & kPaintNeedSize) && (w->style & WS_VISIBLE);
        if (owed) w->paint_flags &= ~kPaintNeedSize;
        minimized = (w->style & WS_MINIMIZE) != 0;
        maximized = (w->style & WS_MAXIMIZE) != 0;
        cx = w->client_rect.right - w->client_rect.left;
        cy = w->client_rect.bottom - w->client_rect.top;
        // client_rect is relative to the window: a window at 100 with client left 4 gives 104.
        at = POINT{w->window_rect.left + w->client_rect.left, w->window_rect.top + w->client_rect.top};
      }
      if (!(wp->flags & kNoClientMove) || owed)
        call_window_proc(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
      if (!(wp->flags & kNoClientSize) || owed) {
        // Minimized wins when both style bits are set.
        WPARAM kind = minimized ? SIZE_MINIMIZED : maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        call_window_proc(handle, WM_SIZE, kind, MAKELPARAM(cx, cy));
      }
      return 0;
    }
    case WM_PAINT:
    case WM_ERASEBKGND:
      return default_paint(hwnd, msg, wparam, lparam);
    case WM_PAINTICON:
    case WM_ICONERASEBKGND:
    case WM_SHOWWINDOW:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_SYNCPAINT:
      return 0;
    case WM_QUERYOPEN:
      return TRUE;
    default:
      break;
  }
  // This stage is entered with *handled true and the next two with it false, so each has to set
  // the flag itself.
  LRESULT r = default_nonclient(hwnd, msg, wparam, lparam, handled);
  if (*handled) return r;
  r = default_activation(hwnd, msg, wparam, lparam, handled);
  if (*handled) return r;
  return default_input(hwnd, msg, wparam, lparam, handled);
}

}  // namespace user32::layer
