// A window class that records what it is sent, for the tests of the window
// layer (geometry, painting, input); windows made through the fixture go at
// the end of each test.
#pragma once

#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "window_layer.h"

namespace layer_test {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

inline std::vector<Seen>& seen() {
  static std::vector<Seen> s;
  return s;
}

// Paints its client area in the colour kept in its first extra word.
inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  seen().push_back(Seen{hwnd, msg, wp, lp});
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    COLORREF c = static_cast<COLORREF>(GetWindowLongPtrA(hwnd, 0));
    HBRUSH b = CreateSolidBrush(c);
    RECT all;
    GetClientRect(hwnd, &all);
    FillRect(dc, &all, b);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    user32_test::shared_machine();
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = RecordingProc;
      wc.cbWndExtra = sizeof(LONG_PTR);
      wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
      wc.lpszClassName = "LayerPlain";
      RegisterClassA(&wc);
      wc.style = CS_DBLCLKS;
      wc.lpszClassName = "LayerDbl";
      RegisterClassA(&wc);
      return true;
    }();
    (void)registered;
    pump();
    seen().clear();
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    ReleaseCapture();
    ClipCursor(nullptr);
    pump();
  }

  HWND make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, COLORREF color = RGB(255, 255, 255),
            const char* cls = "LayerPlain", DWORD ex_style = 0) {
    HWND h = CreateWindowExA(ex_style, cls, "layer test", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    if (h) {
      SetWindowLongPtrA(h, 0, static_cast<LONG_PTR>(color));
      made_.push_back(h);
    }
    return h;
  }

  // Takes every message the thread has, dispatching them.
  static void pump() {
    MSG m;
    for (int i = 0; i < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }

  static std::vector<UINT> messages_to(HWND hwnd, const std::vector<UINT>& only = {}) {
    std::vector<UINT> out;
    for (const Seen& s : seen()) {
      if (s.hwnd != hwnd) continue;
      if (!only.empty() && std::find(only.begin(), only.end(), s.msg) == only.end()) continue;
      out.push_back(s.msg);
    }
    return out;
  }

  static const Seen* last(HWND hwnd, UINT msg) {
    for (auto it = seen().rbegin(); it != seen().rend(); ++it)
      if (it->hwnd == hwnd && it->msg == msg) return &*it;
    return nullptr;
  }

  // What a top-level window's framebuffer holds at a point, whatever clips what.
  static COLORREF drawn(HWND top, int x, int y) {
    user32::layer::Pixels px = user32::layer::framebuffer(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(top)));
    if (!px || x < 0 || y < 0 || x >= px.width || y >= px.height) return CLR_INVALID;
    uint32_t p = px.base[static_cast<size_t>(y) * px.stride + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

  // A pixel of a window's client area as it is drawn.
  static COLORREF pixel(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }

 private:
  std::vector<HWND> made_;
};

}  // namespace layer_test
