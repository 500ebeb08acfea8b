// DriverCallback and DefDriverProc: how a driver reaches the application, and
// the answer to driver messages it leaves alone.
#include <windows.h>
#include <mmddk.h>
#include <winuser.h>

extern "C" {

BOOL WINAPI DriverCallback(DWORD_PTR callback, DWORD flags, HDRVR device, DWORD msg, DWORD_PTR user, DWORD_PTR p1,
                           DWORD_PTR p2) {
  const WPARAM handle = reinterpret_cast<WPARAM>(device);
  switch (flags & DCB_TYPEMASK) {
    case DCB_NULL:
      return FALSE;
    case DCB_WINDOW:
      if (!callback) return FALSE;
      return PostMessageA(reinterpret_cast<HWND>(callback), msg, handle, static_cast<LPARAM>(p1));
    case DCB_TASK:
      if (!callback) return FALSE;
      return PostThreadMessageA(static_cast<DWORD>(callback), msg, handle, static_cast<LPARAM>(p1));
    case DCB_FUNCTION:
      if (!callback) return FALSE;
      reinterpret_cast<LPDRVCALLBACK>(callback)(device, msg, user, p1, p2);
      return TRUE;
    case DCB_EVENT:
      if (!callback) return FALSE;
      return SetEvent(reinterpret_cast<HANDLE>(callback));
    default:
      return FALSE;
  }
}

LRESULT WINAPI DefDriverProc(DWORD_PTR, HDRVR, UINT msg, LPARAM, LPARAM) {
  switch (msg) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_OPEN:
    case DRV_CLOSE:
      return 1;
    case DRV_INSTALL:
    case DRV_REMOVE:
      return DRVCNF_OK;
    default:
      return 0;
  }
}

}  // extern "C"
