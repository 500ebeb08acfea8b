/*
 * Turns creation data and property requests into plain numbers or text, and carries answers, state
 * lines and events back out. On creation a control hands its CREATESTRUCT to creation_properties
 * and puts each pair in as a VT_BSTR, which number_of reads through parse_number; later puts of
 * numbers also go through number_of. Events reach the parent by a blocking send.
 * AxRegisterControls has to run before a window of these classes can be created.
 */
#include "hosted.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control.h"

namespace activex {

std::vector<std::pair<DISPID, std::string>> creation_properties(const CREATESTRUCTA* cs) {
  std::vector<std::pair<DISPID, std::string>> out;
  if (cs == nullptr || cs->lpCreateParams == nullptr) return out;
  const char* block = static_cast<const char*>(cs->lpCreateParams);
  WORD size = 0;
  std::memcpy(&size, block, sizeof size);
  // The size counts its own two bytes, so 2 or less means there are no lines.
  if (size <= sizeof size) return out;
  std::string data(block + sizeof size, size - sizeof size);
  size_t at = 0;
  while (at < data.size()) {
    size_t end = data.find('\0', at);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(at, end - at);
    at = end + 1;
    size_t eq = line.find('=');
    LONG id = 0;
    if (eq == std::string::npos || !parse_number(line.substr(0, eq), &id)) continue;
    out.emplace_back(static_cast<DISPID>(id), line.substr(eq + 1));
  }
  return out;
}

bool parse_number(const std::string& text, LONG* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 0);
  // Both signed and unsigned 32-bit spellings pass: 0xFFFFFFFF becomes -1. On failure out stays as
  // it was.
  if (errno != 0 || end == nullptr || *end != '\0' || v < -0x80000000LL || v > 0xFFFFFFFFLL) return false;
  *out = static_cast<LONG>(static_cast<int32_t>(static_cast<uint32_t>(v)));
  return true;
}

bool number_of(const AXPROPERTY& value, LONG* out) {
  switch (value.vt) {
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
      *out = value.lVal;
      return true;
    case VT_BSTR:
      return value.pszVal != nullptr && parse_number(value.pszVal, out);
    default:
      return false;
  }
}

BOOL answer_number(AXPROPERTY* out, VARTYPE vt, LONG value) {
  out->vt = vt;
  out->lVal = vt == VT_I2 ? static_cast<short>(value) : value;
  return TRUE;
}

BOOL answer_text(AXPROPERTY* out, const std::string& text) {
  out->vt = VT_BSTR;
  if (out->pszVal != nullptr && out->cchVal > 0) {
    size_t n = std::min(text.size(), static_cast<size_t>(out->cchVal - 1));
    std::memcpy(out->pszVal, text.data(), n);
    out->pszVal[n] = '\0';
  }
  // The full length, even when the copy was cut: "-INF" into a buffer of 4 gives "-IN" and a
  // length of 4.
  out->lVal = static_cast<LONG>(text.size());
  return TRUE;
}

void raise(HWND hwnd, DISPID dispid, std::initializer_list<std::pair<VARTYPE, void*>> args) {
  HWND parent = user32::controls::parent_of(hwnd);
  if (parent == nullptr) return;
  AXEVENT e{};
  e.hwndFrom = hwnd;
  e.idFrom = static_cast<UINT>(user32::controls::control_id(hwnd));
  e.dispid = dispid;
  for (const auto& [vt, arg] : args) {
    if (e.cArgs == AX_MAX_EVENT_ARGS) break;
    e.vt[e.cArgs] = vt;
    e.pArg[e.cArgs] = arg;
    ++e.cArgs;
  }
  // SendMessageA returns only after the parent has handled the event, so e and the arguments may
  // live on the stack; a handler must not keep their addresses.
  SendMessageA(parent, AXN_EVENT, e.idFrom, reinterpret_cast<LPARAM>(&e));
}

void state_line(std::string& out, DISPID dispid, const std::string& value) {
  out += "prop" + std::to_string(dispid) + "=" + value + "\n";
}

LRESULT answer_state_lines(const std::string& lines, WPARAM room, LPARAM buffer) {
  if (buffer == 0 || room == 0) return 0;
  // The room includes the closing NUL; the returned length does not.
  size_t n = std::min(lines.size(), static_cast<size_t>(room) - 1);
  std::memcpy(reinterpret_cast<char*>(buffer), lines.data(), n);
  reinterpret_cast<char*>(buffer)[n] = '\0';
  return static_cast<LRESULT>(n);
}

std::string hex_colour(COLORREF c) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%06X", static_cast<unsigned>(c));
  return b;
}

}  // namespace activex

extern "C" BOOL WINAPI AxRegisterControls(void) {
  // A function-local static is initialised once, so later calls register nothing.
  static const bool registered = [] {
    activex::register_dial();
    activex::register_text();
    activex::register_indicator();
    return true;
  }();
  return registered ? TRUE : FALSE;
}
