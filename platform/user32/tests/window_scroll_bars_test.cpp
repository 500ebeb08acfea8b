// A window's own scroll bars: they take their width from the client area,
// show and hide with their range, ShowScrollBar and EnableScrollBar, are
// drawn in the classic look and tell the window what the mouse does on them.
#include "screen_access.h"
#include "window_layer_fixture.h"

using namespace layer_test;
namespace screen = user32::screen;

namespace {

class WindowScrollBars : public WindowLayer {
 protected:
  static SIZE client(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return SIZE{r.right, r.bottom};
  }
  static bool has(HWND h, DWORD bar_style) { return (GetWindowLongA(h, GWL_STYLE) & bar_style) != 0; }
  static void set(HWND h, int bar, UINT mask, int min, int max, UINT page, int pos = 0) {
    SCROLLINFO si{sizeof si, mask, min, max, page, pos, 0};
    SetScrollInfo(h, bar, &si, TRUE);
  }
  // Presses and lets go the left button at a point of the window (window coordinates).
  static void click(HWND h, int x, int y, int to_x = -1, int to_y = -1) {
    RECT wr;
    GetWindowRect(h, &wr);
    POINT at{wr.left + x, wr.top + y};
    screen::mouse_button(h, at, 1, true);
    if (to_x >= 0) {
      at = POINT{wr.left + to_x, wr.top + to_y};
      screen::mouse_move(h, at);
    }
    screen::mouse_button(h, at, 1, false);
    pump();
  }
  // What the window heard as WM_VSCROLL and WM_HSCROLL: the message, code and position; lParam must be 0.
  static std::vector<std::vector<int>> scrolls(HWND h) {
    std::vector<std::vector<int>> out;
    for (const Seen& s : seen())
      if (s.hwnd == h && (s.msg == WM_VSCROLL || s.msg == WM_HSCROLL)) {
        EXPECT_EQ(s.lparam, 0) << "a window's own bar is no control";
        out.push_back({static_cast<int>(s.msg), LOWORD(s.wparam), HIWORD(s.wparam)});
      }
    return out;
  }
};

TEST_F(WindowScrollBars, TheRangeShowsAndHidesTheBarAndTheClientAreaMakesRoom) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  ASSERT_EQ(client(h).cx, 200);

  set(h, SB_VERT, SIF_RANGE | SIF_PAGE, 0, 99, 50);
  EXPECT_TRUE(has(h, WS_VSCROLL)) << "something to scroll";
  EXPECT_EQ(client(h).cx, 200 - cx);
  ASSERT_NE(last(h, WM_SIZE), nullptr);
  EXPECT_EQ(last(h, WM_SIZE)->lparam, MAKELPARAM(200 - cx, 100));
  set(h, SB_HORZ, SIF_RANGE | SIF_PAGE, 0, 199, 200);
  EXPECT_FALSE(has(h, WS_HSCROLL)) << "a page that covers the range leaves nothing to scroll";
  set(h, SB_VERT, SIF_POS, 0, 0, 0, 30);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 30);
  set(h, SB_VERT, SIF_RANGE, 5, 5, 0);
  EXPECT_FALSE(has(h, WS_VSCROLL)) << "an empty range hides the bar";
  EXPECT_EQ(client(h).cx, 200);

  // The page alone never shows a bar; with SIF_DISABLENOSCROLL a bar with nothing to scroll stays, disabled.
  set(h, SB_VERT, SIF_RANGE, 0, 99, 0);
  ShowScrollBar(h, SB_VERT, FALSE);
  set(h, SB_VERT, SIF_PAGE, 0, 0, 20);
  EXPECT_FALSE(has(h, WS_VSCROLL));
  ASSERT_TRUE(ShowScrollBar(h, SB_VERT, TRUE));
  set(h, SB_VERT, SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 100);
  EXPECT_TRUE(has(h, WS_VSCROLL));
  EXPECT_FALSE(EnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH)) << "already disabled";

  ASSERT_TRUE(ShowScrollBar(h, SB_BOTH, TRUE));
  EXPECT_EQ(client(h).cx, 200 - cx);
  EXPECT_EQ(client(h).cy, 100 - cy);
  ASSERT_TRUE(ShowScrollBar(h, SB_BOTH, FALSE));
  EXPECT_EQ(client(h).cy, 100);

  // A bar of the window's style that was never set has the default range.
  HWND fresh = make(WS_POPUP | WS_HSCROLL, 0, 0, 50, 50);
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(fresh, SB_HORZ, &lo, &hi));
  EXPECT_EQ(hi, 100);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  SetLastError(0);
  EXPECT_FALSE(GetScrollInfo(fresh, SB_VERT, &si));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SCROLLBARS));

  HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FF10023));
  EXPECT_FALSE(ShowScrollBar(bogus, SB_VERT, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(ShowScrollBar(h, 7, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(ShowScrollBar(h, SB_CTL, TRUE)) << "the window is no scroll bar control";
}

TEST_F(WindowScrollBars, TheBarIsDrawnInTheClassicLook) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 100, 100, 116, 116, nullptr, RGB(255, 255, 255));
  set(h, SB_VERT, SIF_RANGE | SIF_PAGE, 0, 99, 50);
  pump();
  // The bar runs down the right side, 16 wide: arrows of 16, a thumb of 84 * 50 / 100 at the top of the track.
  const int x = 100 + 8;
  EXPECT_EQ(drawn(h, 99, 50), RGB(255, 255, 255)) << "the client area ends before the bar";
  EXPECT_EQ(drawn(h, x + 4, 8), GetSysColor(COLOR_3DFACE)) << "the up arrow's face";
  EXPECT_EQ(drawn(h, x, 16 + 21), GetSysColor(COLOR_3DFACE)) << "the thumb";
  auto checker = [&](int y) {
    COLORREF a = drawn(h, x, y), b = drawn(h, x + 1, y);
    return a != b && (a == GetSysColor(COLOR_3DHILIGHT) || a == GetSysColor(COLOR_3DFACE));
  };
  EXPECT_TRUE(checker(80)) << "the track below the thumb";
  ASSERT_TRUE(EnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH));
  EXPECT_TRUE(checker(16 + 21)) << "a disabled bar has no thumb, drawn at once";
}

TEST_F(WindowScrollBars, ClicksAndDragsTellTheWindowItsCodes) {
  // 200 x 116 with both bars: the vertical one at x 184..200, y 0..100; the horizontal one at y 100..116.
  HWND h = make(WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 100, 100, 200, 116);
  set(h, SB_VERT, SIF_RANGE | SIF_PAGE, 0, 99, 50);
  pump();
  seen().clear();
  click(h, 190, 4);    // the up arrow
  click(h, 190, 95);   // the down arrow
  click(h, 190, 70);   // the track below the thumb (16 .. 16 + 34)
  click(h, 4, 108);    // the left arrow
  const std::vector<std::vector<int>> clicks = {
      {WM_VSCROLL, SB_LINEUP, 0},   {WM_VSCROLL, SB_ENDSCROLL, 0}, {WM_VSCROLL, SB_LINEDOWN, 0},
      {WM_VSCROLL, SB_ENDSCROLL, 0}, {WM_VSCROLL, SB_PAGEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0},
      {WM_HSCROLL, SB_LINELEFT, 0}, {WM_HSCROLL, SB_ENDSCROLL, 0},
  };
  EXPECT_EQ(scrolls(h), clicks);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0) << "the bar never moves itself";

  // The thumb (34 long, 34 of travel for 50 steps) grabbed 10 below its top and dragged down 17.
  seen().clear();
  click(h, 190, 26, 190, 43);
  const std::vector<std::vector<int>> drag = {
      {WM_VSCROLL, SB_THUMBTRACK, 25}, {WM_VSCROLL, SB_THUMBPOSITION, 25}, {WM_VSCROLL, SB_ENDSCROLL, 0}};
  EXPECT_EQ(scrolls(h), drag);
  EXPECT_EQ(GetCapture(), nullptr) << "the bar lets the mouse go";

  // A disabled arrow takes no click.
  ASSERT_TRUE(EnableScrollBar(h, SB_VERT, ESB_DISABLE_UP));
  EXPECT_FALSE(EnableScrollBar(h, SB_VERT, ESB_DISABLE_UP));
  seen().clear();
  click(h, 190, 4);
  EXPECT_TRUE(scrolls(h).empty());

  // A child window's bar (x 44..60 of it, the default range 0..100, a 16-pixel thumb with 32 of travel):
  // the drag queued with the press reaches the child, which holds the mouse.
  HWND top = make(WS_POPUP | WS_VISIBLE, 400, 100, 120, 120);
  HWND child = make(WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 60, 80, top);
  pump();
  seen().clear();
  click(top, 10 + 52, 10 + 20, 10 + 52, 10 + 36);
  EXPECT_EQ(scrolls(child), (std::vector<std::vector<int>>{
                                {WM_VSCROLL, SB_THUMBTRACK, 50}, {WM_VSCROLL, SB_THUMBPOSITION, 50}, {WM_VSCROLL, SB_ENDSCROLL, 0}}));
}

}  // namespace

namespace {

TEST_F(WindowScrollBars, AListBoxScrollsByItsOwnBarWithTheMouse) {
  // A list of 30 items, 100 high: its bar at x 84..100 of its window.
  HWND list = CreateWindowExA(0, "ListBox", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 300, 100, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 30; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  pump();
  ASSERT_TRUE(has(list, WS_VSCROLL));
  int rows = static_cast<int>(100 / SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  click(list, 92, 95);  // the down arrow
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
  click(list, 92, 4);  // the up arrow
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
  click(list, 92, 80);  // the track below the thumb: a page of the rows shown less one
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), rows - 1);
  // The thumb dragged to the bottom of the track: the last full page.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(list, SB_VERT, &si);
  EXPECT_EQ(si.nPos, rows - 1) << "the bar follows the list";
  click(list, 92, 33, 92, 99);  // grabbed in the thumb (16 + 55 x 5 / 24 = 27 .. 40)
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 30 - rows);
  DestroyWindow(list);
}

}  // namespace
