// Window classes. Classes belong to the process that registers them; their
// names are atoms of the machine-wide atom table, so FindWindowA in another
// process can match a window by class name.
#include <windows.h>
#include <winuser.h>

#include <algorithm>
#include <cstring>

#include "handles.h"
#include "machine.h"
#include "state.h"

namespace user32 {

// The class `name` names: a string, or an atom made with MAKEINTATOM.
const WindowClass* find_class(ProcessState& ps, LPCSTR name) {
  if (name == nullptr) return nullptr;
  if (IS_INTRESOURCE(name)) {
    auto atom = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name));
    for (const auto& [key, c] : ps.classes)
      if (c.atom == atom) return &c;
    return nullptr;
  }
  auto it = ps.classes.find(machine::lower(name));
  return it == ps.classes.end() ? nullptr : &it->second;
}

}  // namespace user32

using namespace user32;

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || wc->lpfnWndProc == nullptr ||
      wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) || wc->lpszClassName[0] == 0 ||
      std::strlen(wc->lpszClassName) >= kNameMax || wc->cbWndExtra < 0 ||
      static_cast<size_t>(wc->cbWndExtra) > kExtraMax || wc->cbClsExtra < 0)
    return k32::fail(ERROR_INVALID_PARAMETER, ATOM(0));
  uint32_t atom;
  {
    Lock lock;
    atom = find_atom(wc->lpszClassName, true);
  }
  if (atom == 0) return k32::fail(ERROR_NOT_ENOUGH_MEMORY, ATOM(0));
  ProcessState& ps = ProcessState::get();
  std::lock_guard local(ps.mutex);
  std::string key = machine::lower(wc->lpszClassName);
  if (ps.classes.count(key)) return k32::fail(ERROR_CLASS_ALREADY_EXISTS, ATOM(0));
  WindowClass& c = ps.classes[key];
  c.name = wc->lpszClassName;
  c.atom = atom;
  c.info = *wc;
  if (wc->lpszMenuName != nullptr && !IS_INTRESOURCE(wc->lpszMenuName)) {
    c.menu_name = wc->lpszMenuName;
    c.info.lpszMenuName = c.menu_name.c_str();
  }
  c.info.lpszClassName = c.name.c_str();
  return static_cast<ATOM>(atom);
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (wc == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, ATOM(0));
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassExA(&ex);
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
  ProcessState& ps = ProcessState::get();
  std::lock_guard local(ps.mutex);
  const WindowClass* c = find_class(ps, lpClassName);
  if (c == nullptr) return k32::fail(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
  for (const auto& [hwnd, w] : ps.windows)
    if (w.class_atom == c->atom) return k32::fail(ERROR_CLASS_HAS_WINDOWS, FALSE);
  ps.classes.erase(machine::lower(c->name));
  return TRUE;
}

// The name as the class was registered, from the machine's table, so a
// window of any process has its class named; cut to nMaxCount - 1 characters.
int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
  if (nMaxCount <= 0) return k32::fail(ERROR_INSUFFICIENT_BUFFER, 0);
  if (lpClassName == nullptr) return k32::fail(ERROR_NOACCESS, 0);
  Lock lock;
  WindowRecord* w = find_window(hWnd);
  if (w == nullptr) return k32::fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  size_t n = std::min(strnlen(w->class_name, sizeof w->class_name), static_cast<size_t>(nMaxCount - 1));
  std::memcpy(lpClassName, w->class_name, n);
  lpClassName[n] = 0;
  return static_cast<int>(n);
}

}  // extern "C"
