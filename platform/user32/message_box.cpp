// Message boxes: a modal dialog with the icon the style asks for, the text
// (tabs and line breaks kept), and the buttons of the box's type, centred
// at the bottom with the default one chosen by MB_DEFBUTTONn. Esc and the
// close box give IDCANCEL when the box has a Cancel button (IDOK for a box
// with OK alone); without either the close box is greyed and Esc does
// nothing. MB_SYSTEMMODAL and MB_TOPMOST keep it above other windows.
//
// Headless, each box is written to the machine's "messagebox" log and
// answered without a person: by the next "messagebox" line of the machine's
// answer script (run/answers.txt, see answer_script.h), else by the machine
// setting [machine] messagebox_answer: a button name (IDOK, IDYES, ...) or
// number, or "default" (also when unset) for the box's default button. An
// answer the box has no button for is taken as the default. The answer
// "wait" leaves the box up, shown, until it is answered with its buttons
// (by simpc, or a person on a display).
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "answer_script.h"
#include "dialog.h"
#include "handles.h"
#include "machine.h"
#include "resource_templates.h"
#include "window_tree.h"

namespace {

struct ButtonName {
  int id;
  const char* name;
  const char* label;
};

constexpr ButtonName kButtonNames[] = {
    {IDOK, "IDOK", "OK"},           {IDCANCEL, "IDCANCEL", "Cancel"},    {IDABORT, "IDABORT", "&Abort"},
    {IDRETRY, "IDRETRY", "&Retry"}, {IDIGNORE, "IDIGNORE", "&Ignore"},   {IDYES, "IDYES", "&Yes"},
    {IDNO, "IDNO", "&No"},          {IDCLOSE, "IDCLOSE", "&Close"},      {IDHELP, "IDHELP", "Help"},
    {IDTRYAGAIN, "IDTRYAGAIN", "&Try Again"}, {IDCONTINUE, "IDCONTINUE", "&Continue"},
};

constexpr int kTextIcon = 20;  // the static of the icon
constexpr int kTextId = 0xFFFF;

// The buttons of each box type, left to right.
std::vector<int> buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
  }
}

// One log line per box: line breaks and quotes in the texts are escaped.
std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    if (*p == '\n')
      out += "\\n";
    else if (*p == '\r')
      out += "\\r";
    else if (*p == '"' || *p == '\\')
      out += std::string("\\") + *p;
    else
      out += *p;
  }
  return out + "\"";
}

const char* button_name(int id) {
  for (const auto& b : kButtonNames)
    if (b.id == id) return b.name;
  return "?";
}

const char* button_label(int id) {
  for (const auto& b : kButtonNames)
    if (b.id == id) return b.label;
  return "?";
}

// An answer as a button id: 0 for "default" or anything unknown, -1 for "wait".
int parse_answer(const std::string& value) {
  if (machine::iequals(value, "wait")) return -1;
  for (const auto& b : kButtonNames)
    if (machine::iequals(value, b.name)) return b.id;
  try {
    size_t used = 0;
    int n = std::stoi(value, &used, 0);
    if (used == value.size()) return n;
  } catch (const std::exception&) {
  }
  return 0;
}

int scripted_answer() {
  if (auto a = user32::take_answer("messagebox")) return parse_answer(*a);
  std::string value;
  try {
    value = machine::settings().get_or("machine", "messagebox_answer", "default");
  } catch (const std::exception& e) {
    machine::log("messagebox", std::string("machine settings unreadable: ") + e.what());
    return 0;
  }
  return parse_answer(value);
}

struct Box {
  const std::vector<int>* buttons;
  int cancel_answer;  // what Esc and the close box give (0: nothing)
  HICON icon;
};

INT_PTR CALLBACK box_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* box = reinterpret_cast<Box*>(lp);
      SetWindowLongPtrA(hwnd, DWLP_USER, lp);
      if (box->icon) SendDlgItemMessageA(hwnd, kTextIcon, STM_SETICON, reinterpret_cast<WPARAM>(box->icon), 0);
      if (box->cancel_answer == 0)
        if (HMENU sys = GetSystemMenu(hwnd, FALSE)) EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* box = reinterpret_cast<Box*>(GetWindowLongPtrA(hwnd, DWLP_USER));
      if (box == nullptr) return FALSE;
      int id = LOWORD(wp);
      if (id == IDCANCEL && std::find(box->buttons->begin(), box->buttons->end(), IDCANCEL) == box->buttons->end()) {
        // Esc or the close box on a box without a Cancel button.
        if (box->cancel_answer) EndDialog(hwnd, box->cancel_answer);
        return TRUE;
      }
      if (std::find(box->buttons->begin(), box->buttons->end(), id) != box->buttons->end()) EndDialog(hwnd, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The box's template: sizes in dialog units of its font, the text measured in pixels.
user32::res::Dialog layout(const char* text, const char* caption, UINT type, const std::vector<int>& buttons,
                           bool icon) {
  namespace res = user32::res;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_NOIDLEMSG;
  if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) d.ex_style |= WS_EX_TOPMOST;
  d.point_size = 8;
  d.face = "MS Sans Serif";
  d.title = caption;
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, d.face.c_str());
  SIZE base = user32::dialogs::base_units(font);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT measured{0, 0, 480, 0};
  std::string s = text;
  DrawTextA(dc, s.empty() ? " " : s.c_str(), s.empty() ? 1 : static_cast<int>(s.size()), &measured,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  auto dlu_x = [&](int px) { return static_cast<int16_t>((px * 4 + base.cx - 1) / base.cx); };
  auto dlu_y = [&](int px) { return static_cast<int16_t>((px * 8 + base.cy - 1) / base.cy); };
  const int16_t margin = 7, button_w = 50, button_h = 14, gap = 4;
  int16_t text_x = margin, text_y = margin;
  int16_t text_w = dlu_x(measured.right + 2), text_h = dlu_y(measured.bottom);
  if (icon) {
    res::DialogItem i;
    i.class_name = "Static";
    i.style = WS_CHILD | WS_VISIBLE | SS_ICON;
    i.id = kTextIcon;
    i.x = margin;
    i.y = margin;
    i.cx = dlu_x(32);
    i.cy = dlu_y(32);
    d.items.push_back(i);
    text_x = static_cast<int16_t>(margin + i.cx + margin);
    if (text_h < i.cy) text_y = static_cast<int16_t>(margin + (i.cy - text_h) / 2);
  }
  res::DialogItem t;
  t.class_name = "Static";
  t.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP;
  t.id = kTextId;
  t.text.text = text;
  t.x = text_x;
  t.y = text_y;
  t.cx = text_w;
  t.cy = text_h;
  d.items.push_back(t);
  int16_t content_bottom = std::max<int16_t>(static_cast<int16_t>(text_y + text_h),
                                             icon ? static_cast<int16_t>(margin + dlu_y(32)) : int16_t(0));
  int n = static_cast<int>(buttons.size());
  int16_t row = static_cast<int16_t>(n * button_w + (n - 1) * gap);
  d.cx = std::max<int16_t>(static_cast<int16_t>(text_x + text_w + margin), static_cast<int16_t>(row + 2 * margin));
  d.cy = static_cast<int16_t>(content_bottom + margin + button_h + margin);
  size_t default_index = (type & MB_DEFMASK) >> 8;
  if (default_index >= buttons.size()) default_index = 0;
  int16_t x = static_cast<int16_t>((d.cx - row) / 2);
  for (int k = 0; k < n; ++k) {
    res::DialogItem b;
    b.class_name = "Button";
    b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (static_cast<size_t>(k) == default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (k == 0) b.style |= WS_GROUP;
    b.id = static_cast<uint16_t>(buttons[static_cast<size_t>(k)]);
    b.text.text = button_label(buttons[static_cast<size_t>(k)]);
    b.x = x;
    b.y = static_cast<int16_t>(content_bottom + margin);
    b.cx = button_w;
    b.cy = button_h;
    d.items.push_back(b);
    x = static_cast<int16_t>(x + button_w + gap);
  }
  // The default button comes first in the tab order, so it has the focus.
  if (default_index > 0) {
    size_t first_button = d.items.size() - buttons.size();
    std::rotate(d.items.begin() + static_cast<ptrdiff_t>(first_button),
                d.items.begin() + static_cast<ptrdiff_t>(first_button + default_index), d.items.end());
  }
  return d;
}

LPCSTR icon_of(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return MAKEINTRESOURCEA(32513);
    case MB_ICONQUESTION: return MAKEINTRESOURCEA(32514);
    case MB_ICONEXCLAMATION: return MAKEINTRESOURCEA(32515);
    case MB_ICONASTERISK: return MAKEINTRESOURCEA(32516);
    default: return nullptr;
  }
}

}  // namespace

extern "C" {

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  std::vector<int> buttons = buttons_of(uType);
  if (buttons.empty()) return k32::fail(ERROR_INVALID_PARAMETER, 0);
  if (hWnd != nullptr && !IsWindow(hWnd)) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  const char* text = lpText ? lpText : "";
  const char* caption = lpCaption ? lpCaption : "Error";
  size_t default_index = (uType & MB_DEFMASK) >> 8;
  int answer = buttons[default_index < buttons.size() ? default_index : 0];
  char style[16];
  std::snprintf(style, sizeof style, "0x%08X", uType);
  std::string what = "caption=" + quoted(caption) + " text=" + quoted(text) + " style=" + style;

  int wanted = scripted_answer();
  if (wanted != -1) {
    for (int b : buttons)
      if (b == wanted) answer = b;
    machine::log("messagebox", what + " answer=" + button_name(answer));
    return answer;
  }

  // Shown until its buttons answer it.
  machine::log("messagebox", "shown " + what);
  bool has_cancel = std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end();
  bool ok_alone = buttons.size() == 1 && buttons[0] == IDOK;
  LPCSTR icon_name = icon_of(uType);
  Box box{&buttons, has_cancel ? IDCANCEL : (ok_alone ? IDOK : 0), icon_name ? LoadIconA(nullptr, icon_name) : nullptr};
  std::vector<uint8_t> bytes = user32::res::encode(layout(text, caption, uType, buttons, icon_name != nullptr));
  INT_PTR result = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), hWnd, box_proc,
                                           reinterpret_cast<LPARAM>(&box));
  if (result <= 0) {
    machine::log("messagebox", what + " answer=none");
    return 0;
  }
  machine::log("messagebox", what + " answer=" + button_name(static_cast<int>(result)));
  return static_cast<int>(result);
}

}  // extern "C"
