// The dialog manager inside user32: a dialog's own state, its font and base
// units, and making a dialog from a template.
#pragma once

#include <windows.h>
#include <winuser.h>

#include "resource_templates.h"

namespace user32::dialogs {

inline constexpr const char* kClassName = "#32770";

struct State {
  DLGPROC proc = nullptr;
  HFONT font = nullptr;   // the template's font (or one set with WM_SETFONT)
  bool own_font = false;  // made from the template; deleted with the dialog
  SIZE base{8, 16};       // horizontal and vertical base units of the font
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  UINT default_id = 0;    // 0: none chosen with DM_SETDEFID (the template's default button counts)
  HWND saved_focus = nullptr;
};

// The state of a dialog of this process, or nullptr for any other window.
State* state_of(HWND hwnd);

// The base units a font gives (the system font's for null).
SIZE base_units(HFONT font);

// Dialog units to pixels with the base units, rounding as Windows does.
inline int to_pixels_x(int units, const SIZE& base) { return static_cast<int>((static_cast<long long>(units) * base.cx + (units >= 0 ? 2 : -2)) / 4); }
inline int to_pixels_y(int units, const SIZE& base) { return static_cast<int>((static_cast<long long>(units) * base.cy + (units >= 0 ? 4 : -4)) / 8); }

// Makes the dialog and its controls and sends WM_INITDIALOG; for a modal
// dialog the window stays hidden (the modal loop shows it).
HWND create(HINSTANCE instance, const res::Dialog& tpl, HWND parent, DLGPROC proc, LPARAM param, bool modal);

// The control the dialog's default push button is, and whether a control
// is a push button (which takes Enter itself when it has the focus).
HWND default_button(HWND dialog);

}  // namespace user32::dialogs
