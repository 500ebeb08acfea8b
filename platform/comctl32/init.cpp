// The common controls' classes. As the library comes into a process it asks
// the window manager to register them with the system's classes (on the
// process's first window); InitCommonControls and InitCommonControlsEx make
// sure they are there.
#include <windows.h>
#include <commctrl.h>

#include "common_controls.h"
#include "handles.h"
#include "system_classes.h"

namespace comctl32 {
namespace {

void register_all() {
  register_trackbar();
  register_updown();
  register_tab();
  register_progress();
}

[[maybe_unused]] const bool g_registered_with_user32 = [] {
  user32::add_class_provider(register_all);
  return true;
}();

}  // namespace
}  // namespace comctl32

extern "C" {

void WINAPI InitCommonControls(void) { user32::register_system_classes(); }

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  user32::register_system_classes();
  return TRUE;
}

}  // extern "C"
