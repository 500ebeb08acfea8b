// Where windows are: the non-client area's metrics, placement messages,
// minimizing and restoring, z-order, calls from other threads, bad sizes.
#include <thread>

#include "window_layer_fixture.h"

using namespace layer_test;

namespace {

// Each row is checked two ways: the size AdjustWindowRectEx computes for a 200 by 100 client area,
// and the layout of a real window made with that size. Both have to give the same client offset,
// so a change to one side alone breaks the row.
TEST_F(WindowLayer, FrameSizesAgreeWithTheSystemMetrics) {
  const int dlg = GetSystemMetrics(SM_CXDLGFRAME), frame = GetSystemMetrics(SM_CXFRAME);
  const int border = GetSystemMetrics(SM_CXBORDER), edge = GetSystemMetrics(SM_CXEDGE);
  const int caption = GetSystemMetrics(SM_CYCAPTION), small = GetSystemMetrics(SM_CYSMCAPTION);
  struct Case {
    const char* what;
    DWORD style, ex_style;
    int left, top;  // where the client area starts inside the window
  };
  // The expected offsets are sums of metrics. The caption adds to the top but not to the left,
  // while a client edge adds to both. WS_CAPTION contains the WS_DLGFRAME bit, so the captioned
  // popups count a dialog frame as well.
  const Case cases[] = {
      {"overlapped, sizable", WS_OVERLAPPEDWINDOW, 0, frame, frame + caption},
      {"dialog frame and caption", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, dlg, dlg + caption},
      {"thin border", WS_POPUP | WS_BORDER, 0, border, border},
      {"no frame", WS_POPUP, 0, 0, 0},
      {"client edge inside a dialog frame", WS_POPUP | WS_DLGFRAME, WS_EX_CLIENTEDGE, dlg + edge, dlg + edge},
      {"tool window", WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, dlg, dlg + small},
      {"static edge", WS_POPUP, WS_EX_STATICEDGE, border, border},
  };
  for (const Case& c : cases) {
    RECT r{0, 0, 200, 100};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.ex_style));
    // The rectangle starts at 0,0 and grows outwards, so left and top turn negative and their
    // negation is the thickness of the frame on that side.
    EXPECT_EQ(-r.left, c.left) << c.what;
    EXPECT_EQ(-r.top, c.top) << c.what;
    HWND h = make(c.style, 30, 40, r.right - r.left, r.bottom - r.top, nullptr, RGB(255, 255, 255), "LayerPlain",
                  c.ex_style);
    RECT client, window;
    GetClientRect(h, &client);
    GetWindowRect(h, &window);
    EXPECT_EQ(client.right, 200) << c.what;
    EXPECT_EQ(client.bottom, 100) << c.what;
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(origin.x - window.left, c.left) << c.what;
    EXPECT_EQ(origin.y - window.top, c.top) << c.what;
  }
}

// The outer size is worked out from the metrics first, and the view's client area is measured at
// the end. The frame takes its caption, menu bar and dialog borders, the view loses its client
// edges, and what is left must match to the pixel.
TEST_F(WindowLayer, APanelFrameSizedByItsFormulaHoldsItsViewExactly) {
  // A frame with a border, system menu and minimize box only (it gets its
  // caption as an overlapped window), a menu bar, and a view with a client edge.
  const DWORD style = WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX;
  int cx = 736 + 2 * (GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXEDGE));
  // The formula adds one less than SM_CYMENU, but the menu bar takes the full SM_CYMENU. The view
  // therefore ends up with 377 - 1 = 376 rows.
  int cy = 377 + GetSystemMetrics(SM_CYCAPTION) + (GetSystemMetrics(SM_CYMENU) - 1) +
           2 * (GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYEDGE));
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 1, "&File");
  HWND frame = CreateWindowExA(0, "LayerPlain", "panel", style, 0, 0, cx, cy, nullptr, menu, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  // WS_CAPTION is two bits, and the style passed in holds just WS_BORDER of them. Comparing the
  // masked value with the whole constant proves that creation added the other bit.
  EXPECT_EQ(GetWindowLongA(frame, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  RECT fc;
  GetClientRect(frame, &fc);
  HWND view = make(WS_CHILD | WS_VISIBLE, 0, 0, fc.right, fc.bottom, frame, RGB(0, 0, 0), "LayerPlain", WS_EX_CLIENTEDGE);
  RECT vc;
  GetClientRect(view, &vc);
  EXPECT_EQ(vc.right, 736);
  EXPECT_EQ(vc.bottom, 376);
  DestroyWindow(frame);
}

// One window goes through hidden, shown, minimized and restored. The message record is cleared
// before the later stages, so each last() there can find nothing left over from the stage before.
TEST_F(WindowLayer, ShowingMinimizingAndRestoringSendWhatWindowsSends) {
  HWND h = make(WS_OVERLAPPEDWINDOW, 100, 80, 300, 200);
  RECT before;
  GetWindowRect(h, &before);
  // ShowWindow returns whether the window was visible before, not whether the call worked. That is
  // why this first call gives FALSE and the minimize and restore calls below give TRUE.
  EXPECT_FALSE(ShowWindow(h, SW_SHOWNORMAL)) << "it was hidden";
  std::vector<UINT> shown = messages_to(h, {WM_SHOWWINDOW, WM_SIZE, WM_MOVE, WM_ACTIVATE, WM_SETFOCUS});
  ASSERT_FALSE(shown.empty());
  // WM_SHOWWINDOW must come first. The other four have to be present, but their order among
  // themselves is left open.
  EXPECT_EQ(shown.front(), static_cast<UINT>(WM_SHOWWINDOW));
  for (UINT m : {WM_SIZE, WM_MOVE, WM_ACTIVATE, WM_SETFOCUS})
    EXPECT_NE(std::find(shown.begin(), shown.end(), m), shown.end()) << "message " << m;
  RECT client;
  GetClientRect(h, &client);
  ASSERT_NE(last(h, WM_SIZE), nullptr);
  ASSERT_NE(last(h, WM_ACTIVATE), nullptr);
  // The low word holds the client width and the high word its height, so the size is that of the
  // client area and not of the whole window.
  EXPECT_EQ(last(h, WM_SIZE)->lparam, MAKELPARAM(client.right, client.bottom));
  EXPECT_EQ(LOWORD(last(h, WM_ACTIVATE)->wparam), WA_ACTIVE);
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h) << "the default WM_ACTIVATE gives the window the focus";
  EXPECT_EQ(GetForegroundWindow(), h);

  seen().clear();
  EXPECT_TRUE(ShowWindow(h, SW_MINIMIZE));
  EXPECT_TRUE(IsIconic(h));
  ASSERT_NE(last(h, WM_SIZE), nullptr);
  ASSERT_NE(last(h, WM_ACTIVATE), nullptr);
  EXPECT_EQ(last(h, WM_SIZE)->wparam, static_cast<WPARAM>(SIZE_MINIMIZED));
  EXPECT_EQ(LOWORD(last(h, WM_ACTIVATE)->wparam), WA_INACTIVE) << "a minimized window gives up the activation";
  RECT icon;
  GetWindowRect(h, &icon);
  EXPECT_LT(icon.left, -10000) << "minimized windows go off the screen";

  seen().clear();
  EXPECT_TRUE(ShowWindow(h, SW_RESTORE));
  EXPECT_FALSE(IsIconic(h));
  RECT after;
  GetWindowRect(h, &after);
  // The rectangle was saved while the window was still hidden, so this covers the whole round
  // trip: showing, minimizing and restoring must leave place and size unchanged.
  EXPECT_TRUE(EqualRect(&before, &after));
  ASSERT_NE(last(h, WM_SIZE), nullptr);
  EXPECT_EQ(last(h, WM_SIZE)->wparam, static_cast<WPARAM>(SIZE_RESTORED));
  // The size message was already recorded without a pump, but painting waits until the queue is
  // read, so WM_PAINT can be looked for only after this.
  pump();
  EXPECT_NE(last(h, WM_PAINT), nullptr) << "a restored window paints again";

  // The error is cleared first so that a value left by an earlier call cannot satisfy the check
  // below.
  SetLastError(0);
  EXPECT_FALSE(ShowWindow(h, 99));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WindowLayer, ChildrenMoveWithTheirParentAndKeepTheirOrder) {
  HWND parent = make(WS_POPUP | WS_VISIBLE, 200, 100, 300, 200);
  HWND first = make(WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, parent);
  HWND second = make(WS_CHILD | WS_VISIBLE | WS_BORDER, 70, 20, 50, 40, parent);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), first) << "children come in the order they were made";
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
  EXPECT_TRUE(IsChild(parent, second));

  POINT p{0, 0};
  ClientToScreen(second, &p);
  // The parent has no border, so its client area starts at 200,100. The child stands at 70,20 in
  // it, and its own border adds 1, which gives 271,121.
  EXPECT_EQ(p.x, 200 + 70 + 1);
  EXPECT_EQ(p.y, 100 + 20 + 1);
  ASSERT_TRUE(MoveWindow(parent, 250, 150, 300, 200, TRUE));
  p = POINT{0, 0};
  ClientToScreen(second, &p);
  EXPECT_EQ(p.x, 250 + 70 + 1) << "a child moves with its parent";
  POINT back = p;
  ScreenToClient(first, &back);
  // After the move p is 321,171 on the screen, and the first child's client area starts at
  // 260,170. The difference in x is 61.
  EXPECT_EQ(back.x, 60 + 1);
  POINT q{5, 5};
  MapWindowPoints(first, second, &q, 1);
  // Point 5 in the first child is 265 on the screen, and the second child's client area starts at
  // 321, so the result is -56. Mapped points may be negative.
  EXPECT_EQ(q.x, 5 + 10 - 70 - 1);

  seen().clear();
  // The flags make the call ignore the null window and the 0,0 position, so the size alone
  // changes. The first child now covers x 10 to 90 and overlaps the second, which starts at 70.
  ASSERT_TRUE(SetWindowPos(first, nullptr, 0, 0, 80, 30, SWP_NOMOVE | SWP_NOZORDER));
  ASSERT_NE(last(first, WM_SIZE), nullptr);
  EXPECT_EQ(last(first, WM_SIZE)->lparam, MAKELPARAM(80, 30));
  EXPECT_EQ(last(first, WM_MOVE), nullptr) << "no move, no WM_MOVE";
  EXPECT_EQ(ChildWindowFromPoint(parent, POINT{15, 35}), first);
  EXPECT_EQ(ChildWindowFromPoint(parent, POINT{5, 5}), parent) << "the parent itself where no child is";
  // This is 100,45 inside the parent, past the first child's right edge at 90, so the overlap of
  // the two children does not decide the answer.
  EXPECT_EQ(WindowFromPoint(POINT{250 + 100, 150 + 45}), second);
}

// The child keeps its position of 10,20 relative to whichever parent it has. The test checks the
// links between the windows, then the pixels, then the same call from a second thread, and last
// the calls that must be refused.
TEST_F(WindowLayer, SetParentMovesAChildUnderAnotherWindowAtTheSamePlaceInIt) {
  const COLORREF red = RGB(200, 0, 0), green = RGB(0, 200, 0), blue = RGB(0, 0, 200);
  HWND from = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, red);
  HWND to = make(WS_POPUP | WS_VISIBLE | WS_BORDER, 400, 100, 200, 100, nullptr, green);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, from, blue);
  HWND grandchild = make(WS_CHILD, 0, 0, 5, 5, child);
  pump();
  ASSERT_EQ(drawn(from, 20, 30), blue);

  EXPECT_EQ(SetParent(child, to), from) << "the old parent comes back";
  EXPECT_EQ(GetParent(child), to);
  EXPECT_EQ(GetWindow(to, GW_CHILD), child);
  EXPECT_EQ(GetWindow(from, GW_CHILD), nullptr);
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 400 + 1 + 10) << "the same place in the new parent's client area";
  EXPECT_EQ(r.top, 100 + 1 + 20);
  pump();
  EXPECT_EQ(drawn(from, 20, 30), red) << "the old parent paints where the child was";
  // The added 1 steps over the new parent's border, because drawn counts from the outer corner of
  // the window.
  EXPECT_EQ(drawn(to, 1 + 20, 1 + 30), blue) << "the child paints in its new place";

  // Another thread's call is carried out by the child's own thread.
  HWND back = nullptr;
  // The loop below polls this flag while the other thread runs, so it is atomic. The plain
  // variable back is written before the flag is set and read after the join.
  std::atomic<bool> done{false};
  std::thread other([&] {
    back = SetParent(child, from);
    done = true;
  });
  // This thread has to keep pumping, since SetParent in the other thread needs the child's owner
  // to answer. Joining first would leave both waiting for each other. The 50 ms timeout lets the
  // loop notice the flag even when no message arrives.
  for (int i = 0; i < 100000 && !done; ++i) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), pump();
  other.join();
  EXPECT_EQ(back, to);
  EXPECT_EQ(GetParent(child), from);

  HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FF10023));
  struct Case {
    const char* what;
    HWND window, parent;
    DWORD error;
  };
  // A refused call returns null and sets an error. Handles that name no window give a different
  // error from real windows in a forbidden relation.
  const Case refused[] = {
      {"itself", child, child, ERROR_INVALID_PARAMETER},
      {"its own descendant", child, grandchild, ERROR_INVALID_PARAMETER},
      {"a top-level window", to, from, ERROR_INVALID_PARAMETER},
      {"the desktop", child, nullptr, ERROR_INVALID_PARAMETER},
      {"no window", bogus, to, ERROR_INVALID_WINDOW_HANDLE},
      {"no parent", child, bogus, ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : refused) {
    SetLastError(0);
    EXPECT_EQ(SetParent(c.window, c.parent), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // None of the refused calls may have moved the child, so it is still where the other thread put
  // it.
  EXPECT_EQ(GetParent(child), from);
}

TEST_F(WindowLayer, FlashWindowDrawsTheOtherLookAtOnceAndTellsTheLookBefore) {
  HWND top = make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100);
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 80, 20, top, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  pump();
  ASSERT_EQ(GetActiveWindow(), top);
  const int side = GetSystemMetrics(SM_CXDLGFRAME);
  // The pixel is read afresh on each call. With no pump between the flashes, a changed colour can
  // come only from drawing done inside FlashWindow itself.
  auto caption = [&] { return drawn(top, side, side + 2); };  // the caption's left end
  ASSERT_EQ(caption(), GetSysColor(COLOR_ACTIVECAPTION));

  // No message is taken between the calls (the card manager sleeps between them).
  EXPECT_TRUE(FlashWindow(top, TRUE)) << "it was drawn active";
  EXPECT_EQ(caption(), GetSysColor(COLOR_INACTIVECAPTION));
  EXPECT_FALSE(FlashWindow(top, TRUE));
  EXPECT_EQ(caption(), GetSysColor(COLOR_ACTIVECAPTION));
  // The return value tells whether the look was active before the call. This flash finds it active
  // and leaves it inactive, so the next call returns FALSE while it puts the active look back.
  EXPECT_TRUE(FlashWindow(top, TRUE));
  EXPECT_FALSE(FlashWindow(top, FALSE)) << "back to the look of its real state";
  EXPECT_EQ(caption(), GetSysColor(COLOR_ACTIVECAPTION));

  // A control has no caption: its frame is drawn again, at once.
  POINT corner{0, 0};
  MapWindowPoints(edit, top, &corner, 1);
  HDC dc = GetWindowDC(edit);
  // A colour that the frame never uses is planted on the control's corner pixel. If it is gone
  // after the flash, the frame really was drawn again.
  SetPixelV(dc, 0, 0, RGB(1, 2, 3));
  ReleaseDC(edit, dc);
  // The control's client origin is 11,11 in the parent's client area. Taking off its 1 pixel
  // border gives 10,10, and the parent's frame and caption turn that into window coordinates.
  const int frame_x = corner.x - 1 + side, frame_y = corner.y - 1 + side + GetSystemMetrics(SM_CYCAPTION);
  ASSERT_EQ(drawn(top, frame_x, frame_y), RGB(1, 2, 3));
  EXPECT_FALSE(FlashWindow(edit, TRUE));
  EXPECT_EQ(drawn(top, frame_x, frame_y), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_TRUE(FlashWindow(edit, FALSE));
  EXPECT_FALSE(FlashWindow(edit, FALSE));

  SetLastError(0);
  EXPECT_FALSE(FlashWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FF10023)), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowLayer, TopmostWindowsStayAbove) {
  HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND b = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  ASSERT_TRUE(SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // HWND_TOP raises a window only among those of its own kind. Once the topmost style is taken off
  // below, the same request does bring b in front.
  ASSERT_TRUE(SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(WindowFromPoint(POINT{10, 10}), a) << "a topmost window stays above one brought to the top";
  ASSERT_TRUE(SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_FALSE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  ASSERT_TRUE(BringWindowToTop(b));
  EXPECT_EQ(WindowFromPoint(POINT{10, 10}), b);
}

TEST_F(WindowLayer, AnotherThreadsCallIsCarriedOutByTheWindowsOwnThread) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
  seen().clear();
  std::atomic<int> done{0};
  // Both are written by the other thread and read after the join, so they need no protection of
  // their own.
  BOOL moved = FALSE, was_visible = FALSE;
  std::thread other([&] {
    moved = MoveWindow(h, 40, 50, 120, 90, TRUE);
    was_visible = ShowWindow(h, SW_HIDE);
    done = 1;
  });
  // The other thread waits while this one answers.
  for (int i = 0; i < 100000 && !done; ++i) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), pump();
  other.join();
  EXPECT_TRUE(moved);
  EXPECT_TRUE(was_visible);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.bottom - r.top, 90);
  EXPECT_NE(last(h, WM_WINDOWPOSCHANGED), nullptr) << "the messages came to the owner";
  EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(WindowLayer, AbsurdSizesAndBadHandles) {
  // A width of -50 becomes 0 and a height of 100000 becomes 16384. Creation succeeds with
  // corrected sizes instead of failing.
  HWND h = make(WS_POPUP, 0, 0, -50, 100000);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 0) << "negative sizes are none";
  EXPECT_EQ(r.bottom - r.top, 16384) << "sizes beyond 16384 are cut";
  HWND far = make(WS_POPUP, 0x7FFFFFF0, -0x7FFFFFF0, 100, 10);
  // Adding the width of 100 to this left edge would exceed the range of int, so the position has
  // to be limited before the right edge is worked out.
  ASSERT_TRUE(SetWindowPos(far, nullptr, 0x7FFFFFFF, 0, 100, 10, SWP_NOZORDER));
  GetWindowRect(far, &r);
  EXPECT_EQ(r.right - r.left, 100) << "a position far off the screen does not wrap around";
  HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FF10023));
  SetLastError(0);
  EXPECT_FALSE(SetWindowPos(bogus, nullptr, 0, 0, 1, 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(GetClientRect(h, nullptr));
  EXPECT_FALSE(GetWindowRect(bogus, &r));
  EXPECT_EQ(GetWindow(h, 77), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_GW_COMMAND));
  RECT screen;
  GetWindowRect(GetDesktopWindow(), &screen);
  EXPECT_EQ(screen.right, GetSystemMetrics(SM_CXSCREEN));
}

}  // namespace
