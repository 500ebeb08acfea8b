// A window of the test process that collects the messages posted to it.
#pragma once

#include <windows.h>

#include <vector>

namespace quenalto_test {

struct Posted {
  UINT message;
  WPARAM card;
  LPARAM id;
  bool operator==(const Posted&) const = default;
};

class TestWindow {
 public:
  TestWindow() {
    static const bool registered = [] {
      WNDCLASSA c{};
      c.lpfnWndProc = DefWindowProcA;
      c.lpszClassName = "QuenaltoTestWindow";
      return RegisterClassA(&c) != 0;
    }();
    (void)registered;
    window_ = CreateWindowExA(0, "QuenaltoTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~TestWindow() {
    if (window_) DestroyWindow(window_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle() const { return window_; }
  // Everything posted to it since the last call.
  std::vector<Posted> take() {
    std::vector<Posted> posted;
    MSG m;
    while (PeekMessageA(&m, window_, 0, 0, PM_REMOVE)) posted.push_back({m.message, m.wParam, m.lParam});
    return posted;
  }

 private:
  HWND window_ = nullptr;
};

}  // namespace quenalto_test
