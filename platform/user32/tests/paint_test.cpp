// Painting: when WM_PAINT comes, what BeginPaint lets a window draw, erasing
// with the class brush, how children and siblings clip each other, drawing
// outside WM_PAINT, and DCs of windows that are gone.
#include "window_layer_fixture.h"

using namespace layer_test;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0), kWhite = RGB(255, 255, 255);

// Draws through GetDC, so the update region neither limits the fill nor is validated by it. The
// colour in the window's extra word stays as it was, so a later WM_PAINT would bring the old
// colour back.
void paint_all(HWND hwnd, COLORREF c) {
  HDC dc = GetDC(hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
  ReleaseDC(hwnd, dc);
}

TEST_F(WindowLayer, PaintComesWhenNothingElseWaitsAndStaysUntilValidated) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, kRed);
  // Uses up the paint owed from creation, so the WM_PAINT below can only come from InvalidateRect.
  pump();
  seen().clear();
  InvalidateRect(h, nullptr, FALSE);
  PostMessageA(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER)) << "posted messages come before WM_PAINT";
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  // The messages are peeked but not dispatched, so BeginPaint never runs. PM_REMOVE does not take
  // WM_PAINT away while the update region is not empty.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "an unvalidated window asks again";
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  ValidateRect(h, nullptr);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  ShowWindow(h, SW_HIDE);
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) << "hidden windows do not paint";
}

TEST_F(WindowLayer, BeginPaintDrawsOnlyTheUpdateRegion) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, kRed);
  pump();
  ASSERT_EQ(pixel(h, 50, 30), kRed);
  // RecordingProc fills the whole client area with this colour at the next WM_PAINT, so any red
  // left afterwards shows what BeginPaint clipped away.
  SetWindowLongPtrA(h, 0, static_cast<LONG_PTR>(kBlue));
  RECT a{0, 0, 10, 10}, b{20, 0, 30, 10};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  RECT box;
  ASSERT_TRUE(GetUpdateRect(h, &box, FALSE));
  EXPECT_EQ(box.left, 0);
  // The bounds of 0..10 and 20..30 are 0..30. That includes the gap at x 15, which is still
  // outside the region itself, as the red pixel there shows.
  EXPECT_EQ(box.right, 30) << "the update rectangle bounds both";
  pump();
  EXPECT_EQ(pixel(h, 5, 5), kBlue);
  EXPECT_EQ(pixel(h, 25, 5), kBlue);
  EXPECT_EQ(pixel(h, 15, 5), kRed) << "between the two rectangles nothing was drawn";
  EXPECT_EQ(pixel(h, 50, 30), kRed);
  const Seen* p = last(h, WM_PAINT);
  ASSERT_NE(p, nullptr);
}

TEST_F(WindowLayer, EraseUsesTheClassBrushAndUpdateWindowPaintsAtOnce) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  // A system colour stands for a class brush as its index plus one, so that index 0 is not taken
  // for a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DSHADOW + 1);
  wc.lpszClassName = "LayerGreyBack";
  RegisterClassA(&wc);
  // Made without make(), since this class reserves no extra word for a colour. The window is
  // therefore not in made_, and the test destroys it itself.
  HWND h = CreateWindowExA(0, "LayerGreyBack", "", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // Red goes on first, so grey at (10, 10) can only come from the erase that the TRUE in
  // InvalidateRect asks for.
  paint_all(h, kRed);
  InvalidateRect(h, nullptr, TRUE);
  ASSERT_TRUE(UpdateWindow(h));
  EXPECT_EQ(pixel(h, 10, 10), GetSysColor(COLOR_3DSHADOW)) << "DefWindowProc erased with the class colour";
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  DestroyWindow(h);
}

TEST_F(WindowLayer, ChildrenAndSiblingsClipAsTheirStylesSay) {
  // A parent drawn over all its client area, then its first child drawn
  // over all of its own, the second child lying partly over the first.
  struct Case {
    const char* what;
    DWORD parent_style, sibling_style;
    COLORREF second_only;  // where only the second child lies
    COLORREF overlap;      // where the second lies over the first
  };
  // Without clipping the parent's red covers both children, then the first's green covers the
  // overlap. WS_CLIPCHILDREN keeps the red off the children, so the second stays white where it
  // lies alone. With WS_CLIPSIBLINGS the first's green stops at the second, so the overlap keeps
  // the parent's red.
  const Case cases[] = {
      {"no clipping", 0, 0, kRed, kGreen},
      {"WS_CLIPCHILDREN", WS_CLIPCHILDREN, 0, kWhite, kGreen},
      {"WS_CLIPSIBLINGS", 0, WS_CLIPSIBLINGS, kRed, kRed},
  };
  for (const Case& c : cases) {
    HWND parent = make(WS_POPUP | WS_VISIBLE | c.parent_style, 0, 0, 100, 60, nullptr, kRed);
    // In the parent's coordinates the first child covers x 10..50, y 10..40 and the second x
    // 30..70, y 20..50. So (65, 45) is in the second alone, (35, 25) in both and (15, 15) in the
    // first alone.
    HWND first = make(WS_CHILD | WS_VISIBLE | c.sibling_style, 10, 10, 40, 30, parent, kBlue);
    HWND second = make(WS_CHILD | WS_VISIBLE | c.sibling_style, 30, 20, 40, 30, parent, kWhite);
    pump();
    ASSERT_EQ(drawn(parent, 65, 45), kWhite) << c.what << ": each child painted itself";
    paint_all(parent, kRed);
    paint_all(first, kGreen);
    EXPECT_EQ(drawn(parent, 65, 45), c.second_only) << c.what;
    EXPECT_EQ(drawn(parent, 35, 25), c.overlap) << c.what;
    EXPECT_EQ(drawn(parent, 15, 15), kGreen) << c.what;
    // A child's DC reaches its own client area only, wherever it is asked to draw.
    HDC cdc = GetDC(second);
    HBRUSH b = CreateSolidBrush(kBlue);
    RECT far{-100, -100, 500, 500};
    FillRect(cdc, &far, b);
    DeleteObject(b);
    ReleaseDC(second, cdc);
    // The second child ends at (70, 50), so (69, 49) is its last pixel and (71, 51) is already the
    // parent's.
    EXPECT_EQ(drawn(parent, 69, 49), kBlue) << c.what;
    EXPECT_EQ(drawn(parent, 71, 51), kRed) << c.what;
    EXPECT_EQ(drawn(parent, 99, 59), kRed) << c.what;
    // Takes both children with it. The handles stay in made_, where TearDown's IsWindow check
    // passes over them.
    DestroyWindow(parent);
  }
}

TEST_F(WindowLayer, ADcOfAWindowThatGoesDrawsNowhere) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, kRed);
  pump();
  HDC dc = GetDC(h);
  ASSERT_NE(dc, nullptr);
  DestroyWindow(h);
  RECT r{0, 0, 20, 20};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // must not crash
  // The DC is still given out after its window has gone, so it can be returned once.
  EXPECT_EQ(ReleaseDC(h, dc), 1);
  SetLastError(0);
  EXPECT_EQ(GetDC(h), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(ReleaseDC(nullptr, reinterpret_cast<HDC>(0x1234)), 0) << "a DC that was never given out";
  PAINTSTRUCT ps;
  EXPECT_EQ(BeginPaint(h, &ps), nullptr);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), GetSystemMetrics(SM_CXSCREEN));
  ReleaseDC(nullptr, screen);
}

}  // namespace

namespace {

// The black pixels of the window's close box, found by hit-testing.
int black_in_close_box(HWND hwnd) {
  // Every point of the top 40 rows is hit-tested in screen coordinates and read in window
  // coordinates. Each hit test is a message RecordingProc records, 8000 of them for a window 200
  // wide, so callers clear seen() before they look at it.
  RECT w;
  GetWindowRect(hwnd, &w);
  HDC dc = GetWindowDC(hwnd);
  int black = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < w.right - w.left; ++x)
      if (SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(w.left + x, w.top + y)) == HTCLOSE && GetPixel(dc, x, y) == 0)
        ++black;
  ReleaseDC(hwnd, dc);
  return black;
}

}  // namespace

TEST_F(WindowLayer, ACloseGreyedInTheSystemMenuGreysTheCloseBox) {
  HWND h = make(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 10, 200, 120);
  pump();
  int enabled = black_in_close_box(h);  // the cross and the button's dark edge
  EnableMenuItem(GetSystemMenu(h, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  pump();
  int greyed = black_in_close_box(h);
  // Only a clear drop is asked for, because the button's dark edge may still be counted when the
  // cross is grey.
  EXPECT_LT(greyed, enabled - 10) << "the black cross goes at once";
  seen().clear();
  RECT w;
  GetWindowRect(h, &w);
  // HTCLOSE in wParam names the part that was hit; the point is in screen coordinates.
  SendMessageA(h, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(w.right - 8, w.top + 10));
  for (const Seen& s : seen()) EXPECT_NE(s.msg, static_cast<UINT>(WM_SYSCOMMAND)) << "a grey close box does nothing";
  EnableMenuItem(GetSystemMenu(h, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
  pump();
  EXPECT_EQ(black_in_close_box(h), enabled);
}
