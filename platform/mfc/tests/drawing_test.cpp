// Drawing through the library: a view's WM_PAINT reaches OnDraw with a paint
// DC, client DCs draw outside painting, and the objects give back what they
// replaced.
#include <vector>

#include "fixture.h"

namespace {

using mfc_test::LibraryTest;

// Counts the paint messages handled, so a test can tell a repaint from pixels left over from
// before.
int g_draws = 0;

class CSwatchWnd : public CWnd {
 public:
  COLORREF colour = RGB(0, 0, 255);
  afx_msg void OnPaint() {
    // Its constructor and destructor begin and end the painting, which marks the area as valid.
    // Without it the window would go on getting WM_PAINT.
    CPaintDC dc(this);
    ++g_draws;
    CRect client;
    GetClientRect(&client);
    CBrush brush(colour);
    dc.FillRect(&client, &brush);
    CPen pen(PS_SOLID, 1, RGB(255, 255, 0));
    // The old pen must go back before this function ends: pen is destroyed ahead of dc, and a pen
    // still selected in a DC cannot be deleted properly.
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(0, 0);
    dc.LineTo(10, 0);
    EXPECT_NE(dc.SelectObject(old), nullptr) << "the pen it replaced comes back";
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSwatchWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(LibraryTest, PaintingGoesThroughAPaintDCAndClientDCsDrawBetween) {
  CSwatchWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "swatch", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr));
  // Reset after creation, because a visible window may already have been painted once.
  g_draws = 0;
  w.Invalidate(FALSE);
  // Paints at once instead of waiting for the message loop, so the count and the pixels can be
  // checked right away.
  w.UpdateWindow();
  EXPECT_EQ(g_draws, 1);
  {
    CClientDC dc(&w);
    ASSERT_NE(dc.GetSafeHdc(), nullptr);
    EXPECT_EQ(dc.GetPixel(20, 15), RGB(0, 0, 255));
    // On the line from (0, 0) to (10, 0), and so yellow, while (20, 15) shows the brush.
    EXPECT_EQ(dc.GetPixel(5, 0), RGB(255, 255, 0));
    dc.FillSolidRect(0, 0, 5, 5, RGB(0, 128, 0));
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 128, 0));

    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
    CBitmap bitmap;
    // Made from the window's DC and not from the memory DC, which starts with a monochrome bitmap
    // and would give another one.
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 8, 8));
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, 8, 8, RGB(200, 10, 10));
    // Covers x 30 to 37 and y 20 to 27, so the pixel at (33, 23) lies inside.
    EXPECT_TRUE(dc.BitBlt(30, 20, 8, 8, &memory, 0, 0, SRCCOPY));
    EXPECT_EQ(dc.GetPixel(33, 23), RGB(200, 10, 10));
    // The bitmap is destroyed before the memory DC and must not be selected in it then.
    memory.SelectObject(old);
  }
  w.colour = RGB(255, 0, 0);
  w.Invalidate(FALSE);
  w.UpdateWindow();
  EXPECT_EQ(g_draws, 2);
  CClientDC dc(&w);
  EXPECT_EQ(dc.GetPixel(20, 15), RGB(255, 0, 0));
  w.DestroyWindow();
}

}  // namespace
