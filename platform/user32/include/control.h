// What the standard controls share: their state behind the window's first
// extra word, telling the parent (WM_COMMAND and WM_NOTIFY), the colours the
// parent chooses (WM_CTLCOLOR...), fonts, and registering a control class.
#pragma once

#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "control_state.h"

namespace user32::controls {

// Each control class keeps a pointer to its state in the first extra bytes.
inline constexpr int kStateExtra = sizeof(void*);

template <class T>
T* state_of(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}

// Makes the state at WM_NCCREATE and frees it at WM_NCDESTROY; between the
// two the procedure gets its state, never null. Other messages before or
// after go to DefWindowProcA.
// Every control answers the request of another process for its state
// (control_state.h) before its own procedure sees the message.
template <class T, LRESULT (*Proc)(HWND, T&, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= 0xC000 && msg == state_message()) return answer_state(hwnd, wp, lp);
  T* s = state_of<T>(hwnd);
  if (msg == WM_NCCREATE && s == nullptr) {
    s = new T;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  }
  if (s == nullptr) return DefWindowProcA(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    LRESULT r = Proc(hwnd, *s, msg, wp, lp);
    SetWindowLongPtrA(hwnd, 0, 0);
    delete s;
    return r;
  }
  return Proc(hwnd, *s, msg, wp, lp);
}

// A message handler's answer; none when the message is not one it handles.
// A control's procedure asks its handlers in turn, then common_messages.
using Answer = std::optional<LRESULT>;

// What every drawn control answers alike: WM_ERASEBKGND as done (the painting
// fills every pixel), WM_PAINT and WM_PRINTCLIENT by `draw` with `font`
// selected (the system's when null); any other message goes to DefWindowProcA.
LRESULT paint_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, HFONT font, const std::function<void(HDC)>& draw);

// The same for a control that keeps a font and greys when disabled: also
// WM_SETFONT and WM_GETFONT with its `font` (redrawn when the setter asks)
// and WM_ENABLE by redrawing.
LRESULT common_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, HFONT& font,
                        const std::function<void(HDC)>& draw);

// The procedure of a drawn control made of message handlers: each handler in
// turn, the first with an answer ends the message; common_messages then, with
// the state's font and `draw`.
template <class T>
using Handler = Answer (*)(HWND, T&, UINT, WPARAM, LPARAM);

template <class T>
LRESULT handle_in_turn(HWND hwnd, T& state, UINT msg, WPARAM wp, LPARAM lp,
                       std::initializer_list<Handler<T>> handlers, void (*draw)(HWND, T&, HDC)) {
  for (Handler<T> handler : handlers)
    if (Answer answer = handler(hwnd, state, msg, wp, lp)) return *answer;
  return common_messages(hwnd, msg, wp, lp, state.font, [&](HDC dc) { draw(hwnd, state, dc); });
}

// Registers a class of the system (CS_GLOBALCLASS) with room for the state.
void register_class(const char* name, WNDPROC proc, UINT style, int cursor_is_ibeam = 0);

int control_id(HWND hwnd);
HWND parent_of(HWND hwnd);
DWORD style_of(HWND hwnd);

// WM_COMMAND to the parent: MAKEWPARAM(id, code), the control in lParam.
void notify_command(HWND hwnd, int code);
// WM_NOTIFY to the parent with `header` filled in (hwndFrom, idFrom, code).
LRESULT notify(HWND hwnd, NMHDR* header, UINT code);

// The brush the parent answers WM_CTLCOLOR... with (after setting the DC's
// colours); the system's default for the message when it gives none.
HBRUSH control_brush(HWND hwnd, HDC hdc, UINT ctlcolor_msg);

// The font a control draws with: the one it was given, else the system's.
HFONT font_or_default(HFONT font);

// The text of a window as the control procedures keep it (the title).
std::string window_text(HWND hwnd);

// Whether the control has the focus (GetFocus).
bool has_focus(HWND hwnd);

// The letter after a single '&' in a text, lower-cased; 0 when none.
char mnemonic_of(const std::string& text);

}  // namespace user32::controls
