// Device contexts and objects: defaults, selection, saved states, bitmaps
// and their bits, clipping, surface DCs and bad handles.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "canvas.h"
#include "surface_dc.h"

namespace {

using Rows = std::vector<std::string>;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST(Dc, NewMemoryDcHasStockDefaults) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(dc);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetTextColor(dc), 0u);
  EXPECT_EQ(GetBkColor(dc), 0xFFFFFFu);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  BITMAP bm;
  // GetObjectA returns the number of bytes it wrote. The bitmap it describes is the 1x1 monochrome
  // one that a memory DC starts with.
  ASSERT_EQ(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // A bitmap "compatible" with that DC is monochrome, as on Windows.
  HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
  GetObjectA(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // Eight 1-bit pixels fit in one byte, but bitmap rows are padded to 16 bits.
  EXPECT_EQ(bm.bmWidthBytes, 2);
  DeleteObject(mono);
  // Device capabilities describe the display, so the depth is 32 although the selected bitmap has
  // 1 bit per pixel.
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHBLT);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(Dc, SelectObjectReturnsTheOldOneAndSaveDcRestores) {
  Canvas c(4, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH brush = CreateSolidBrush(kRed);
  EXPECT_EQ(SelectObject(c.dc, pen), GetStockObject(BLACK_PEN));
  // SaveDC returns the new depth of the stack. Level 1 already includes the red pen, but not the
  // brush, text colour and mapping mode set after it.
  int level = SaveDC(c.dc);
  ASSERT_EQ(level, 1);
  SelectObject(c.dc, brush);
  SetTextColor(c.dc, kRed);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  ASSERT_EQ(SaveDC(c.dc), 2);
  SetBkMode(c.dc, TRANSPARENT);
  // -1 pops the latest save, level 2. That undoes the background mode and keeps the text colour,
  // which was set before that save.
  EXPECT_TRUE(RestoreDC(c.dc, -1));
  EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
  EXPECT_EQ(GetTextColor(c.dc), kRed);
  // A positive number names a level and drops it with those above it, so asking for level 1 a
  // second time fails below.
  EXPECT_TRUE(RestoreDC(c.dc, 1));
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BITMAP), c.bitmap);
  EXPECT_EQ(GetTextColor(c.dc), 0u);
  EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
  EXPECT_FALSE(RestoreDC(c.dc, 1));  // nothing saved any more
  EXPECT_FALSE(RestoreDC(c.dc, 0));
  // The restored state still has the pen selected, and it must be released before it can be
  // deleted. The brush was already released by the restore.
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(Dc, BitmapLivesInOneDcAtATime) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(2, 2, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(a, bmp);
  ASSERT_TRUE(old);
  // The refused selection returns null, and the bitmap stays in the first DC.
  EXPECT_EQ(SelectObject(b, bmp), nullptr);
  EXPECT_FALSE(DeleteObject(bmp));  // still selected
  // Putting the old bitmap back frees this one for the other DC.
  SelectObject(a, old);
  EXPECT_TRUE(SelectObject(b, bmp));
  DeleteDC(b);  // deleting the DC lets the bitmap go
  EXPECT_TRUE(DeleteObject(bmp));
  DeleteDC(a);
}

TEST(Dc, StockObjectsSurviveDeleteObject) {
  for (int i : {WHITE_BRUSH, BLACK_PEN, NULL_BRUSH, SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_VAR_FONT}) {
    HGDIOBJ h = GetStockObject(i);
    ASSERT_TRUE(h) << i;
    // Deleting a stock object reports success but does nothing: the same handle stays valid and
    // keeps its type.
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_EQ(GetStockObject(i), h);
    EXPECT_NE(GetObjectType(h), 0u);
  }
  // Stock numbers have a gap at 9, between NULL_PEN (8) and OEM_FIXED_FONT (10).
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_TRUE(GetSysColorBrush(COLOR_BTNFACE));
  // System colour brushes are shared in the same way as stock objects, so deleting one also
  // succeeds.
  EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE)));
}

TEST(Dc, BadHandlesAndSizesFailAsWindowsDoes) {
  // Three kinds of bad handle are used below: a deleted object, a deleted DC and a value that was
  // made up.
  HBITMAP gone = CreateBitmap(2, 2, 1, 32, nullptr);
  ASSERT_TRUE(DeleteObject(gone));
  HDC dead = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(dead));
  HGDIOBJ bogus = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x12345678));
  Canvas c(2, 2);

  SetLastError(0);
  EXPECT_FALSE(DeleteObject(gone));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(SelectObject(c.dc, gone), nullptr);
  EXPECT_EQ(SelectObject(dead, GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_FALSE(BitBlt(dead, 0, 0, 1, 1, c.dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1, 1, dead, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(c.dc, 0, 0, 1, 1, dead, 0, 0, PATCOPY));  // no source needed
  // PatBlt takes no source DC, so a raster operation that reads a source cannot be carried out.
  EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY));              // a source operation
  EXPECT_EQ(GetObjectA(bogus, 0, nullptr), 0);
  EXPECT_EQ(GetPixel(dead, 0, 0), CLR_INVALID);
  EXPECT_FALSE(Rectangle(dead, 0, 0, 1, 1));
  EXPECT_EQ(DrawTextA(dead, "x", 1, nullptr, 0), 0);
  // FillRect checks the rectangle before the brush, so either null alone would be enough for the
  // 0.
  EXPECT_EQ(FillRect(c.dc, nullptr, nullptr), 0);
  // Raster operation codes run from 1 to 16, so 17 is the first one past the end.
  EXPECT_EQ(SetROP2(c.dc, 17), 0);
  EXPECT_EQ(SetBkMode(c.dc, 3), 0);
  EXPECT_EQ(GetBkMode(c.dc), OPAQUE);  // a refused value leaves the old one
  // Each attribute call's failure result for a handle that is not a DC.
  EXPECT_EQ(SetTextColor(dead, 0), CLR_INVALID);
  EXPECT_EQ(GetBkColor(dead), CLR_INVALID);
  EXPECT_EQ(GetTextAlign(dead), 0xFFFFFFFFu);
  EXPECT_EQ(SetPolyFillMode(dead, WINDING), 0);
  POINT p{};
  EXPECT_FALSE(SetWindowOrgEx(dead, 1, 1, &p));
  EXPECT_FALSE(GetCurrentPositionEx(c.dc, nullptr));
  EXPECT_FALSE(Polyline(c.dc, nullptr, 2));

  EXPECT_EQ(CreateCompatibleBitmap(c.dc, 100000, 100000), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(c.dc, -1, 5), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 7, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 2, 1, nullptr), nullptr);
  BITMAPINFO huge{};
  // 40000 x 40000 pixels of 4 bytes are 6,400,000,000 bytes, more than 32 bits can count.
  huge.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 40000, 40000, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // Starts as a non-null value so that the check below shows that a failed call clears the
  // caller's pointer.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &huge, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  // Drawing far outside any bitmap is clipped, not a crash.
  EXPECT_TRUE(Rectangle(c.dc, -2000000000, -2000000000, 2000000000, 5));
  // The source rectangle reaches far beyond the 2x2 canvas; in the next call it is the destination
  // that does.
  EXPECT_TRUE(StretchBlt(c.dc, 0, 0, 2, 2, c.dc, 0, 0, 1000000, 1000000, SRCCOPY));
  EXPECT_TRUE(StretchBlt(c.dc, -5, -5, 200000000, 200000000, c.dc, 0, 0, 2, 2, SRCCOPY));
  POINT far[] = {{-100000000, 0}, {100000000, 1}, {0, 100000000}};
  EXPECT_TRUE(Polygon(c.dc, far, 3));
  // The line spans 4,000,000,000 units on both axes, which does not fit a signed 32-bit
  // difference.
  MoveToEx(c.dc, -2000000000, -2000000000, nullptr);
  EXPECT_TRUE(LineTo(c.dc, 2000000000, 2000000000));
}

TEST(Bitmap, BitsRoundTripInTheirFormats) {
  // 32 bits: B G R X per pixel.
  const BYTE colour[8] = {0x30, 0x20, 0x10, 0, 0x03, 0x02, 0x01, 0};
  HBITMAP b32 = CreateBitmap(2, 1, 1, 32, colour);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b32);
  // The bytes 30 20 10 are blue, green and red, so red is 0x10.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x10, 0x20, 0x30));
  SetPixel(dc, 1, 0, RGB(0xAA, 0xBB, 0xCC));
  BYTE out[8] = {};
  EXPECT_EQ(GetBitmapBits(b32, sizeof out, out), 8);
  // The second pixel starts at byte 4 with its blue; its red is at byte 6.
  EXPECT_EQ(out[4], 0xCC);
  EXPECT_EQ(out[6], 0xAA);
  // With a null buffer the call returns the size needed: two pixels of 4 bytes.
  EXPECT_EQ(GetBitmapBits(b32, 0, nullptr), 8);

  // 16 bits: 5-6-5 with red high; 3 pixels make 6 bytes, padded to 2.
  HBITMAP b16 = CreateBitmap(3, 1, 1, 16, nullptr);
  const WORD px[3] = {0xF800, 0x07E0, 0x001F};
  EXPECT_EQ(SetBitmapBits(b16, sizeof px, px), 6);
  // Selecting the next bitmap releases the previous one, so the original needs putting back just
  // once, at the end.
  SelectObject(dc, b16);
  // A 16-bit pixel reads back with its channels' low bits 0, as on Windows.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(248, 0, 0));
  // The six green bits hold 63, and 63 << 2 is 252; red and blue have five bits, and 31 << 3 is
  // 248.
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 252, 0));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 248));

  // Monochrome rows are padded to 16 bits; 1 is white.
  const BYTE mono_bits[4] = {0x40, 0, 0x80, 0};
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, mono_bits);
  SelectObject(dc, mono);
  // The top row 0x40 starts with bits 01, black then white. The second row begins at byte 2, where
  // 0x80 starts with 10.
  EXPECT_EQ(GetPixel(dc, 0, 0), 0u);
  EXPECT_EQ(GetPixel(dc, 1, 0), kWhite);
  EXPECT_EQ(GetPixel(dc, 0, 1), kWhite);
  // By the squared distances in nearest_mono, this grey is 3 x 200 x 200 = 120000 from black and 3
  // x 55 x 55 = 9075 from white.
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(200, 200, 200)), kWhite);  // the nearer of black and white
  BYTE mono_out[4] = {};
  EXPECT_EQ(GetBitmapBits(mono, 4, mono_out), 4);
  // Both pixels of the top row are white now, so its two high bits are set.
  EXPECT_EQ(mono_out[0], 0xC0);

  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b32);
  DeleteObject(b16);
  DeleteObject(mono);
}

TEST(Bitmap, SixteenBitBitmapsHoldFiveSixFiveWhateverIsDrawn) {
  // Every way of putting a colour on a 16-bit bitmap keeps 5 bits of red,
  // 6 of green and 5 of blue: white becomes RGB(248, 252, 248).
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b16 = CreateBitmap(4, 1, 1, 16, nullptr);
  HGDIOBJ old = SelectObject(dc, b16);
  RECT all{0, 0, 4, 1};
  HBRUSH white = CreateSolidBrush(kWhite);
  FillRect(dc, &all, white);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(248, 252, 248)) << "a brush";
  // The masks F8, FC and F8 clear the low bits: 0x13 becomes 0x10, 0x57 becomes 0x54 and 0x9B
  // becomes 0x98.
  EXPECT_EQ(SetPixel(dc, 1, 0, RGB(0x13, 0x57, 0x9B)), RGB(0x10, 0x54, 0x98)) << "SetPixel answers what it set";
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x10, 0x54, 0x98));

  // A blit from a 32-bit bitmap, and a raster operation that inverts.
  HDC src = CreateCompatibleDC(nullptr);
  const BYTE colour[4] = {0xFF, 0xFF, 0xFF, 0};
  HBITMAP b32 = CreateBitmap(1, 1, 1, 32, colour);
  HGDIOBJ old_src = SelectObject(src, b32);
  BitBlt(dc, 2, 0, 1, 1, src, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(248, 252, 248)) << "SRCCOPY";
  // Gives the inversion a known black start. Neither operation reads a source, so the source DC
  // may be null.
  BitBlt(dc, 3, 0, 1, 1, nullptr, 0, 0, BLACKNESS);
  BitBlt(dc, 3, 0, 1, 1, nullptr, 0, 0, DSTINVERT);
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(248, 252, 248)) << "DSTINVERT of black";
  WORD bits[4] = {};
  EXPECT_EQ(GetBitmapBits(b16, sizeof bits, bits), 8);
  EXPECT_EQ(bits[0], 0xFFFF);
  // The channels pack as 2 << 11, 0x15 << 5 and 0x13, which makes 0x12B3.
  EXPECT_EQ(bits[1], (0x10 >> 3) << 11 | (0x54 >> 2) << 5 | (0x98 >> 3));

  SelectObject(src, old_src);
  DeleteDC(src);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b32);
  DeleteObject(b16);
  DeleteObject(white);
}

TEST(Bitmap, DibSectionsShareTheirBits) {
  // 32-bit bottom-up: row 0 of the picture is the last row in memory.
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(dib);
  ASSERT_TRUE(bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  SetPixel(dc, 0, 0, RGB(1, 2, 3));
  // With two pixels per row, the top row starts at index 2 because the bottom row comes first.
  // Memory holds 0x00RRGGBB, the reverse of a COLORREF.
  EXPECT_EQ(static_cast<uint32_t*>(bits)[2], 0x010203u);
  // Writes straight to memory; GetPixel must see it without any call that copies the bits back.
  static_cast<uint32_t*>(bits)[1] = 0x00AABBCC;  // bottom row, x = 1
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0xAA, 0xBB, 0xCC));
  DIBSECTION ds;
  EXPECT_EQ(GetObjectA(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biBitCount, 32);

  // 8-bit with a colour table: drawing writes palette indices.
  struct {
    BITMAPINFOHEADER h;
    // BITMAPINFO declares room for a single colour, so this struct supplies three directly after
    // the header, in the layout the cast below relies on.
    RGBQUAD colors[3];
  } pal{{sizeof(BITMAPINFOHEADER), 4, -1, 1, 8, BI_RGB, 0, 0, 0, 3, 0},
        {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}}};
  void* bits8 = nullptr;
  HBITMAP dib8 = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&pal), DIB_RGB_COLORS, &bits8, nullptr, 0);
  ASSERT_TRUE(dib8);
  SelectObject(dc, dib8);
  // 250 is not in the table, so the nearest entry is stored. RGBQUAD is blue, green, red, which
  // makes entry 1 red and entry 2 blue.
  SetPixel(dc, 1, 0, RGB(250, 0, 0));
  SetPixel(dc, 2, 0, RGB(0, 0, 250));
  EXPECT_EQ(static_cast<uint8_t*>(bits8)[1], 1);
  EXPECT_EQ(static_cast<uint8_t*>(bits8)[2], 2);
  // The reverse direction: an index written to memory reads back as its table colour, pure blue.
  static_cast<uint8_t*>(bits8)[3] = 2;
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(0, 0, 255));

  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  DeleteObject(dib8);
}

TEST(Clip, ClipRectanglesAndRegions) {
  std::vector<std::pair<COLORREF, char>> legend{{kRed, 'r'}, {kWhite, '.'}};
  Canvas c(6, 4);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 6, 4};
  EXPECT_EQ(IntersectClipRect(c.dc, 1, 1, 4, 3), SIMPLEREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 1);
  // Right and bottom edges are exclusive, so the clip covers rows 1 and 2.
  EXPECT_EQ(box.bottom, 3);
  FillRect(c.dc, &all, red);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), CLR_INVALID);  // reading is clipped too
  // A null region removes the clip, so the whole canvas can be read again.
  SelectClipRgn(c.dc, nullptr);
  EXPECT_EQ(c.rows(legend), (Rows{"......", ".rrr..", ".rrr..", "......"}));

  // Two rectangles combined, selected as the clip, then the region deleted.
  c.clear(kWhite);
  SelectClipRgn(c.dc, nullptr);
  HRGN a = CreateRectRgn(0, 0, 2, 2), b = CreateRectRgn(4, 2, 6, 4), both = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(both, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(SelectClipRgn(c.dc, both), COMPLEXREGION);
  // The fill below must still be clipped to both squares, so the DC cannot depend on the caller's
  // handle after selection.
  DeleteObject(both);
  FillRect(c.dc, &all, red);
  // Comes after the fill, so it changes the clip and not the picture. Columns 1 and 4 to 5 remain
  // in different rows: two rectangles, hence a complex region.
  EXPECT_EQ(ExcludeClipRect(c.dc, 0, 0, 1, 4), COMPLEXREGION);
  SelectClipRgn(c.dc, nullptr);
  EXPECT_EQ(c.rows(legend), (Rows{"rr....", "rr....", "....rr", "....rr"}));

  // Region arithmetic.
  HRGN d = CreateRectRgn(0, 0, 0, 0), big = CreateRectRgn(0, 0, 10, 10), hole = CreateRectRgn(2, 2, 4, 4);
  EXPECT_EQ(CombineRgn(d, big, hole, RGN_DIFF), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(d, 3, 3));
  EXPECT_TRUE(PtInRegion(d, 5, 3));
  // The destination is also an operand. Filling the hole makes the three bands equal again, so
  // they join into the single 10x10 rectangle that EqualRgn expects.
  EXPECT_EQ(CombineRgn(d, d, hole, RGN_OR), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(d, big));
  EXPECT_EQ(CombineRgn(d, big, hole, RGN_AND), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(d, hole));
  EXPECT_EQ(CombineRgn(d, hole, hole, RGN_XOR), NULLREGION);
  for (HRGN r : {a, b, d, big, hole}) DeleteObject(r);
  DeleteObject(red);
}

TEST(SurfaceDc, DrawsIntoTheFramebufferAtItsOrigin) {
  std::vector<uint32_t> fb(10 * 6, 0x00123456);
  // The clip is relative to the origin: moved by (4,1), it covers columns 4 to 6 and rows 1 to 2
  // of the framebuffer.
  RECT clip{0, 0, 3, 2};
  HDC dc = gdi::create_surface_dc(fb.data(), 10, 6, 10, POINT{4, 1}, &clip);
  ASSERT_TRUE(dc);
  EXPECT_TRUE(gdi::is_surface_dc(dc));
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{-100, -100, 100, 100};
  FillRect(dc, &all, red);
  int changed = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      if (fb[y * 10 + x] == 0x00FF0000) {
        // Counting as well as checking positions catches both stray pixels and missing ones; the
        // clip is 3 x 2, so 6 are expected.
        ++changed;
        EXPECT_TRUE(x >= 4 && x < 7 && y >= 1 && y < 3) << x << "," << y;
      }
  EXPECT_EQ(changed, 6);
  // DC coordinates again: (0,0) is the framebuffer pixel at (4,1).
  EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dc, 5, 0), CLR_INVALID);  // outside the window's clip
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  // The clip box is reported relative to the origin; in framebuffer columns it would be 7.
  EXPECT_EQ(box.right, 3);

  // Moving the origin and lifting the clip.
  ASSERT_TRUE(gdi::set_surface_origin(dc, POINT{0, 0}));
  ASSERT_TRUE(gdi::set_surface_clip(dc, nullptr, 0));
  SetPixel(dc, 9, 5, RGB(0, 0, 255));
  // With the origin at (0,0), pixel (9,5) is index 5 x 10 + 9 = 59, the last one in the buffer.
  EXPECT_EQ(fb[59], 0x000000FFu);
  HBITMAP bmp = CreateBitmap(1, 1, 1, 32, nullptr);
  EXPECT_EQ(SelectObject(dc, bmp), nullptr);  // no bitmaps in a window DC
  DeleteObject(bmp);
  ASSERT_TRUE(gdi::reset_dc(dc));
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(red);
  EXPECT_EQ(gdi::create_surface_dc(nullptr, 10, 6, 10, POINT{0, 0}, nullptr), nullptr);
}

}  // namespace
