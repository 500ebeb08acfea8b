// What a control shows, as text, for tools and tests outside its process
// (simpc control-state): its class, id, text, whether it is shown, enabled
// and focused, where it lies, and what its kind holds (a button's check, a
// list's items and selection, a combo box's list, a trackbar's range and
// position, a tab control's tabs, ...), one "key=value" per line.
//
// Another process asks with the registered message "User32.ControlState":
// it makes a named mapping "user32-control-state-<its pid>-<serial>" and an
// event of that name with "-done", posts the message with the serial and its
// pid, and the control's thread writes the text there (a u32 length, then
// the bytes) and sets the event.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace user32::controls {

// The description, made in the control's own thread.
std::string describe(HWND hwnd);

UINT state_message();

// Asked of a control of a class the description does not know (another
// component's): wParam the room in characters, lParam a char buffer that
// receives its own "key=value" lines (NUL-terminated); it answers the
// number of characters written, 0 when it adds nothing.
UINT state_lines_message();
// Answers the message in the control's thread (1 when written).
LRESULT answer_state(HWND hwnd, WPARAM serial, LPARAM pid);

// The description of a control of any process of the machine; nullopt when
// the window is gone or does not answer within the time.
std::optional<std::string> read_state(HWND hwnd, DWORD timeout_ms = 10000);

}  // namespace user32::controls
