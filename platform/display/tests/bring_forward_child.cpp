// Another program's way of bringing a window forward: it finds the window
// by its whole title, minimizes it, tells it of the activation, restores it,
// and writes what it saw to the machine's "bring_forward_child" log.
//
//   display_bring_forward_child TITLE
#include <windows.h>
#include <winuser.h>

#include <string>

#include "machine.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HWND hwnd = FindWindowA(nullptr, argv[1]);
  if (hwnd == nullptr) {
    machine::log("bring_forward_child", "not found");
    return 1;
  }
  BOOL was_visible = ShowWindow(hwnd, SW_MINIMIZE);
  BOOL iconic = IsIconic(hwnd);
  SendMessageA(hwnd, WM_ACTIVATEAPP, 0, 0);
  ShowWindow(hwnd, SW_RESTORE);
  machine::log("bring_forward_child", "was_visible=" + std::to_string(was_visible) + " minimized=" +
                                          std::to_string(iconic) + " restored=" + std::to_string(!IsIconic(hwnd)));
  return 0;
}
