// Message boxes on a headless machine: each box is written to the machine's
// "messagebox" log with its text, caption and style, and answered at once by
// the machine setting [machine] messagebox_answer: a button name (IDOK,
// IDYES, ...) or number, or "default" (also when unset) for the box's
// default button. An answer the box has no button for is taken as the default.
#include <windows.h>
#include <winuser.h>

#include <cstdio>
#include <string>
#include <vector>

#include "handles.h"
#include "machine.h"

namespace {

struct ButtonName {
  int id;
  const char* name;
};

constexpr ButtonName kButtonNames[] = {
    {IDOK, "IDOK"},       {IDCANCEL, "IDCANCEL"}, {IDABORT, "IDABORT"},         {IDRETRY, "IDRETRY"},
    {IDIGNORE, "IDIGNORE"}, {IDYES, "IDYES"},       {IDNO, "IDNO"},               {IDCLOSE, "IDCLOSE"},
    {IDHELP, "IDHELP"},   {IDTRYAGAIN, "IDTRYAGAIN"}, {IDCONTINUE, "IDCONTINUE"},
};

// The buttons of each box type, left to right.
std::vector<int> buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return {IDOK};
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
      return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
      return {};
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

// The configured answer as a button id; 0 for "default" or anything unknown.
int configured_answer() {
  std::string value;
  try {
    value = machine::settings().get_or("machine", "messagebox_answer", "default");
  } catch (const std::exception& e) {
    machine::log("messagebox", std::string("machine settings unreadable: ") + e.what());
    return 0;
  }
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

}  // namespace

extern "C" {

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  std::vector<int> buttons = buttons_of(uType);
  if (buttons.empty()) return k32::fail(ERROR_INVALID_PARAMETER, 0);
  size_t default_index = (uType & MB_DEFMASK) >> 8;
  int answer = buttons[default_index < buttons.size() ? default_index : 0];
  int wanted = configured_answer();
  for (int b : buttons)
    if (b == wanted) answer = b;
  char style[16];
  std::snprintf(style, sizeof style, "0x%08X", uType);
  machine::log("messagebox", "caption=" + quoted(lpCaption ? lpCaption : "Error") + " text=" +
                                 quoted(lpText ? lpText : "") + " style=" + style + " answer=" + button_name(answer));
  return answer;
}

}  // extern "C"
