// Helpers of the dialog and control tests: templates written in code, and a
// parent window that records what its controls tell it.
#pragma once

#include <windows.h>
#include <winuser.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "dialog_templates.h"
#include "resource_templates.h"

namespace dialog_test {

namespace res = user32::res;
using test_support::dialog;
using test_support::item;
using Bytes = test_support::Template;

// One thing a parent heard.
struct Heard {
  UINT msg;
  int id;     // WM_COMMAND: the control id; WM_NOTIFY: idFrom; scroll: 0
  int code;   // the notification code, or the scroll code
  int pos;    // scroll messages: the position word
  HWND from;  // lParam (the control)
  bool operator==(const Heard& o) const {
    return msg == o.msg && id == o.id && code == o.code && pos == o.pos;
  }
};

inline std::vector<Heard>& heard() {
  static std::vector<Heard> h;
  return h;
}

// Called with each thing heard as it is heard (while the control is still telling).
inline std::function<void(const Heard&)>& on_heard() {
  static std::function<void(const Heard&)> f;
  return f;
}

// Records WM_COMMAND, WM_NOTIFY, WM_HSCROLL and WM_VSCROLL.
inline void record(UINT msg, WPARAM wp, LPARAM lp) {
  size_t before = heard().size();
  switch (msg) {
    case WM_COMMAND:
      heard().push_back({msg, LOWORD(wp), HIWORD(wp), 0, reinterpret_cast<HWND>(lp)});
      break;
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lp);
      heard().push_back({msg, static_cast<int>(h->idFrom), static_cast<int>(h->code), 0, h->hwndFrom});
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      heard().push_back({msg, 0, LOWORD(wp), static_cast<short>(HIWORD(wp)), reinterpret_cast<HWND>(lp)});
      break;
    default:
      break;
  }
  if (heard().size() > before && on_heard()) on_heard()(heard().back());
}

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  record(msg, wp, lp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The codes of the WM_COMMAND notifications heard, in order.
inline std::vector<int> commands() {
  std::vector<int> out;
  for (const Heard& h : heard())
    if (h.msg == WM_COMMAND) out.push_back(h.code);
  return out;
}

// A plain top-level window whose children are the controls under test.
class Parent {
 public:
  Parent() {
    user32_test::shared_machine();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ControlParent";
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, "ControlParent", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                            nullptr, nullptr);
    heard().clear();
    on_heard() = nullptr;
  }
  ~Parent() {
    on_heard() = nullptr;
    DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }
  HWND make(const char* cls, const char* text, DWORD style, int id, int x = 10, int y = 10, int cx = 100, int cy = 20) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }

 private:
  HWND hwnd_ = nullptr;
};

inline void click(HWND hwnd, int x = 2, int y = 2) {
  SendMessageA(hwnd, WM_LBUTTONDOWN, 0x0001 /* MK_LBUTTON */, MAKELPARAM(x, y));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

inline void key(HWND hwnd, WPARAM vk) {
  SendMessageA(hwnd, WM_KEYDOWN, vk, 1);
  SendMessageA(hwnd, WM_KEYUP, vk, 1 | (1u << 30) | (1u << 31));
}

inline std::string text_of(HWND hwnd) {
  char buffer[256];
  int n = GetWindowTextA(hwnd, buffer, sizeof buffer);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace dialog_test
