// Blits, raster operations, pens and brushes, checked pixel by pixel against
// pictures worked out by hand.
#include <gtest/gtest.h>
#include <windows.h>

#include "canvas.h"
#include "surface.h"

namespace {

using Rows = std::vector<std::string>;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// At each bit position i of the three operand bytes, pattern, source and destination spell i in
// binary: bit 6 has 1, 1, 0. Result bit i is therefore bit i of the code, and SRCCOPY's 0xCC comes
// back as 0xCC. The mask drops the upper bits, where all operands are 0 and odd codes could give
// ones.
TEST(Rop3, TruthTableIndexing) {
  // Fed the canonical operand bytes, every code reproduces itself.
  for (int code = 0; code < 256; ++code)
    ASSERT_EQ(gdi::rop3(static_cast<uint8_t>(code), 0xF0, 0xCC, 0xAA) & 0xFF, static_cast<uint32_t>(code)) << code;
}

// Each named code through BitBlt (and PatBlt where there is no source), on
// single pixels whose pattern, source and destination differ bit by bit.
TEST(Rop3, NamedCodesThroughBitBlt) {
  // The red bytes 0x0F, 0x33 and 0x5A already contain all eight combinations of pattern, source
  // and destination bits, so two codes that differ in any truth-table entry give different pixels.
  const uint32_t P = 0x0F0F33, S = 0x3355AA, D = 0x5A6C96;  // pixel values 0x00RRGGBB
  struct Case {
    const char* name;
    DWORD rop;
    uint32_t expected;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, S},          {"SRCAND", SRCAND, S & D},          {"SRCINVERT", SRCINVERT, S ^ D},
      {"SRCPAINT", SRCPAINT, S | D},    {"SRCERASE", SRCERASE, S & ~D},     {"NOTSRCCOPY", NOTSRCCOPY, ~S},
      {"NOTSRCERASE", NOTSRCERASE, ~(S | D)}, {"MERGECOPY", MERGECOPY, P & S}, {"MERGEPAINT", MERGEPAINT, ~S | D},
      {"PATCOPY", PATCOPY, P},          {"PATPAINT", PATPAINT, P | ~S | D}, {"PATINVERT", PATINVERT, P ^ D},
      {"DSTINVERT", DSTINVERT, ~D},     {"BLACKNESS", BLACKNESS, 0},        {"WHITENESS", WHITENESS, 0xFFFFFF},
  };
  Canvas src(1, 1), dst(1, 1);
  src.set(0, 0, gdi::to_colorref(S));
  HBRUSH brush = CreateSolidBrush(gdi::to_colorref(P));
  HGDIOBJ old = SelectObject(dst.dc, brush);
  for (const Case& c : cases) {
    dst.set(0, 0, gdi::to_colorref(D));
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(dst.at(0, 0), gdi::to_colorref(c.expected & 0xFFFFFF)) << c.name;
  }
  // Every one of the 256 codes agrees with the truth-table evaluator.
  for (int code = 0; code < 256; ++code) {
    dst.set(0, 0, gdi::to_colorref(D));
    // The truth-table code sits in bits 16 to 23 of a raster operation. The low word is left 0, so
    // BitBlt must work from the code alone.
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, static_cast<DWORD>(code) << 16);
    ASSERT_EQ(dst.at(0, 0), gdi::to_colorref(gdi::rop3(static_cast<uint8_t>(code), P, S, D))) << code;
  }
  SelectObject(dst.dc, old);
  DeleteObject(brush);
}

TEST(Blit, MaskedDrawKeepsBackgroundUnderWhiteMask) {
  const COLORREF bg = RGB(0x33, 0x66, 0x99), i1 = RGB(0xAB, 0xCD, 0xEF), i2 = RGB(0x12, 0x34, 0x56);
  Canvas face(4, 1, bg);
  // Mask: white, black, white, black (a monochrome bitmap, 1 = white).
  const BYTE mask_bits[2] = {0xA0, 0};
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, mask_bits);
  HDC mask_dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_mask = SelectObject(mask_dc, mask);
  // Image: black where the mask is white.
  Canvas image(4, 1, kBlack);
  image.set(1, 0, i1);
  image.set(3, 0, i2);

  // Mask bits become the face DC's colours, by default black text for 0 and white background for
  // 1. AND with white keeps the face and AND with black clears it, so pixels 1 and 3 are black
  // before the image arrives.
  ASSERT_TRUE(BitBlt(face.dc, 0, 0, 4, 1, mask_dc, 0, 0, SRCAND));
  EXPECT_EQ(face.at(0, 0), bg);
  EXPECT_EQ(face.at(1, 0), kBlack);
  // XOR with black leaves the background under the mask's white pixels, and XOR onto the cleared
  // pixels yields the image unchanged. Were the image not black at pixels 0 and 2, the background
  // there would be altered.
  ASSERT_TRUE(BitBlt(face.dc, 0, 0, 4, 1, image.dc, 0, 0, SRCINVERT));
  EXPECT_EQ(face.at(0, 0), bg);
  EXPECT_EQ(face.at(1, 0), i1);
  EXPECT_EQ(face.at(2, 0), bg);
  EXPECT_EQ(face.at(3, 0), i2);

  SelectObject(mask_dc, old_mask);
  DeleteDC(mask_dc);
  DeleteObject(mask);
}

TEST(Blit, MonochromeConversionRules) {
  // Colour to monochrome: the source DC's background colour becomes white.
  Canvas colour(3, 1, kRed);
  colour.set(1, 0, kBlue);
  // The colour is set on the source DC because that side decides the match: the blue pixel becomes
  // 1 and the red ones 0.
  SetBkColor(colour.dc, kBlue);
  Canvas mono(3, 1, kBlack, 1);
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(mono.rows({{kBlack, '0'}, {kWhite, '1'}}), Rows{"010"});

  // Monochrome to colour: 0 takes the destination's text colour, 1 its background colour.
  Canvas out(3, 1);
  SetTextColor(out.dc, kRed);
  SetBkColor(out.dc, kBlue);
  ASSERT_TRUE(BitBlt(out.dc, 0, 0, 3, 1, mono.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(out.rows({{kRed, 'r'}, {kBlue, 'b'}}), Rows{"rbr"});
}

TEST(Blit, StretchBltMirrorsAndScales) {
  const COLORREF a = RGB(1, 0, 0), b = RGB(2, 0, 0), c = RGB(3, 0, 0), d = RGB(4, 0, 0);
  std::vector<std::pair<COLORREF, char>> legend{{a, 'A'}, {b, 'B'}, {c, 'C'}, {d, 'D'}, {kWhite, '.'}};
  Canvas src(4, 1);
  src.set(0, 0, a);
  src.set(1, 0, b);
  src.set(2, 0, c);
  src.set(3, 0, d);
  struct Case {
    // A negative width runs leftwards from the starting pixel, which is included: x = 3 with w =
    // -4 covers 3, 2, 1, 0, so A lands at 3.
    int x, w, sx, sw;
    const char* expected;
  } cases[] = {
      {0, 4, 0, 4, "ABCD...."},   // plain copy
      {3, -4, 0, 4, "DCBA...."},  // negative destination width from the right-most pixel
      {0, 4, 3, -4, "DCBA...."},  // negative source width
      {0, 8, 0, 4, "AABBCCDD"},   // doubled
      {0, 2, 0, 4, "AC......"},   // halved: nearest samples
      {7, -8, 0, 4, "DDCCBBAA"},  // doubled and mirrored
  };
  for (const Case& k : cases) {
    Canvas dst(8, 1);
    // COLORONCOLOR drops the pixels that are skipped when shrinking, whereas the default
    // BLACKONWHITE would AND them together. In the halved case that leaves the samples at source x
    // 0 and 2, A and C.
    ASSERT_TRUE(SetStretchBltMode(dst.dc, COLORONCOLOR));
    ASSERT_TRUE(StretchBlt(dst.dc, k.x, 0, k.w, 1, src.dc, k.sx, 0, k.sw, 1, SRCCOPY));
    EXPECT_EQ(dst.rows(legend), Rows{k.expected}) << k.x << "," << k.w << " from " << k.sx << "," << k.sw;
  }
}

TEST(Blit, SourceOutsideTheBitmapLeavesDestination) {
  Canvas src(2, 2, kRed), dst(4, 4);
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, -1, -1, SRCCOPY));
  EXPECT_EQ(dst.rows({{kRed, 'r'}, {kWhite, '.'}}), (Rows{"....", ".rr.", ".rr.", "...."}));
}

TEST(Blit, OverlappingCopyWithinOneBitmap) {
  Canvas c(5, 1);
  for (int x = 0; x < 5; ++x) c.set(x, 0, RGB(x + 1, 0, 0));
  // Copying left to right in place would read pixels already overwritten and spread the first
  // value over the whole row. The copy has to run from the right or go through a buffer, so that
  // pixel x ends with the old value of x - 1.
  ASSERT_TRUE(BitBlt(c.dc, 1, 0, 4, 1, c.dc, 0, 0, SRCCOPY));
  for (int x = 1; x < 5; ++x) EXPECT_EQ(c.at(x, 0), RGB(x, 0, 0));
}

TEST(Pen, RectangleEdgesAreExact) {
  std::vector<std::pair<COLORREF, char>> legend{{kRed, 'r'}, {kBlue, 'b'}, {kWhite, '.'}};
  Canvas c(9, 8);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH brush = CreateSolidBrush(kBlue);
  HGDIOBJ old_pen = SelectObject(c.dc, pen), old_brush = SelectObject(c.dc, brush);
  ASSERT_TRUE(Rectangle(c.dc, 1, 1, 7, 6));
  EXPECT_EQ(c.rows(legend), (Rows{".........", ".rrrrrr..", ".rbbbbr..", ".rbbbbr..", ".rbbbbr..", ".rrrrrr..",
                                  ".........", "........."}));
  // Without a pen the figure is a pixel smaller at the right and bottom.
  c.clear(kWhite);
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Rectangle(c.dc, 1, 1, 7, 6));
  EXPECT_EQ(c.rows(legend), (Rows{".........", ".bbbbb...", ".bbbbb...", ".bbbbb...", ".bbbbb...", ".........",
                                  ".........", "........."}));
  SelectObject(c.dc, old_pen);
  SelectObject(c.dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// Inverting twice restores a pixel only if it is touched equally often each time, and the frame
// shows at all only if one call touches it an odd number of times. A corner drawn as part of two
// edges would be inverted twice in one call and fail the check on (1, 2).
TEST(Pen, NotRectangleTwiceRestores) {
  Canvas c(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) c.set(x, y, RGB(x * 30, y * 30, (x ^ y) * 17));
  auto before = c.snapshot();
  ASSERT_EQ(SetROP2(c.dc, R2_NOT), R2_COPYPEN);
  HGDIOBJ old_brush = SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  ASSERT_TRUE(Rectangle(c.dc, 1, 2, 7, 6));
  EXPECT_EQ(c.at(1, 2), (~before[2 * 8 + 1]) & 0xFFFFFF);  // the frame is inverted
  EXPECT_EQ(c.at(3, 3), before[3 * 8 + 3]);                // the inside is not
  EXPECT_EQ(c.at(7, 2), before[2 * 8 + 7]);                // right edge exclusive
  ASSERT_TRUE(Rectangle(c.dc, 1, 2, 7, 6));
  EXPECT_EQ(c.snapshot(), before);
  EXPECT_EQ(GetROP2(c.dc), R2_NOT);  // stays until set back
  SelectObject(c.dc, old_brush);
}

TEST(Pen, BinaryRasterOperations) {
  // The red bytes 0x0F and 0x55 hold all four pairs of pen and destination bits, enough to tell
  // the 16 operations apart.
  const uint32_t P = 0x0F33AA, D = 0x55CC0F;
  struct Case {
    int rop2;
    uint32_t expected;
  } cases[] = {{R2_BLACK, 0},         {R2_NOTMERGEPEN, ~(D | P)}, {R2_MASKNOTPEN, D & ~P}, {R2_NOTCOPYPEN, ~P},
               {R2_MASKPENNOT, P & ~D}, {R2_NOT, ~D},            {R2_XORPEN, D ^ P},      {R2_NOTMASKPEN, ~(D & P)},
               {R2_MASKPEN, D & P},   {R2_NOTXORPEN, ~(D ^ P)},  {R2_NOP, D},             {R2_MERGENOTPEN, D | ~P},
               {R2_COPYPEN, P},       {R2_MERGEPENNOT, P | ~D},  {R2_MERGEPEN, D | P},    {R2_WHITE, 0xFFFFFF}};
  Canvas c(3, 1);
  HPEN pen = CreatePen(PS_SOLID, 1, gdi::to_colorref(P));
  HGDIOBJ old = SelectObject(c.dc, pen);
  for (const Case& k : cases) {
    c.set(0, 0, gdi::to_colorref(D));
    SetROP2(c.dc, k.rop2);
    MoveToEx(c.dc, 0, 0, nullptr);
    // The end point is excluded, so this line draws the single pixel (0, 0).
    ASSERT_TRUE(LineTo(c.dc, 1, 0));
    EXPECT_EQ(c.at(0, 0), gdi::to_colorref(k.expected & 0xFFFFFF)) << "R2 " << k.rop2;
  }
  SelectObject(c.dc, old);
  DeleteObject(pen);
}

// For the line to (5, 2) the height at x is 2x / 5 rounded: 0, 0.4, 0.8, 1.2 and 1.6 give rows 0,
// 0, 1, 1 and 2. A line of no length draws nothing.
TEST(Pen, LineToExcludesTheLastPixel) {
  struct Case {
    POINT from, to;
    Rows expected;
  } cases[] = {
      {{1, 1}, {5, 1}, {"......", ".xxxx.", "......", "......"}},
      {{4, 2}, {0, 2}, {"......", "......", ".xxxx.", "......"}},
      {{0, 0}, {3, 3}, {"x.....", ".x....", "..x...", "......"}},
      {{0, 0}, {5, 2}, {"xx....", "..xx..", "....x.", "......"}},
      {{2, 2}, {2, 2}, {"......", "......", "......", "......"}},
  };
  for (const Case& k : cases) {
    Canvas c(6, 4);
    MoveToEx(c.dc, k.from.x, k.from.y, nullptr);
    ASSERT_TRUE(LineTo(c.dc, k.to.x, k.to.y));
    EXPECT_EQ(c.rows({{kBlack, 'x'}, {kWhite, '.'}}), k.expected) << k.to.x << "," << k.to.y;
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    // The current position moves to the end point even though that pixel is not drawn, so a
    // following LineTo starts there and joined lines draw it once.
    EXPECT_EQ(p.x, k.to.x);
  }
}

TEST(Pen, DottedPenAndPolygonFill) {
  Canvas c(8, 1);
  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  HGDIOBJ old = SelectObject(c.dc, dot);
  SetBkMode(c.dc, TRANSPARENT);
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 8, 0);
  EXPECT_EQ(c.rows({{kBlack, 'x'}, {kWhite, '.'}}), Rows{"xxx...xx"});
  SelectObject(c.dc, old);
  DeleteObject(dot);

  // A triangle with the null pen: left edges filled, right and bottom edges not.
  Canvas t(6, 5);
  SelectObject(t.dc, GetStockObject(NULL_PEN));
  SelectObject(t.dc, GetStockObject(BLACK_BRUSH));
  // The slanted edge crosses row y at x = 4 - y and is itself excluded, which leaves 4, 3, 2 and 1
  // pixels and none on row 4.
  POINT tri[] = {{0, 0}, {4, 0}, {0, 4}};
  ASSERT_TRUE(Polygon(t.dc, tri, 3));
  EXPECT_EQ(t.rows({{kBlack, 'x'}, {kWhite, '.'}}), (Rows{"xxxx..", "xxx...", "xx....", "x.....", "......"}));

  // A self-overlapping star: ALTERNATE leaves the middle empty, WINDING fills it.
  POINT star[] = {{0, 1}, {6, 1}, {6, 3}, {2, 3}, {2, 0}, {4, 0}, {4, 5}, {0, 5}};
  // Going right from (3, 2), a ray crosses the edges at x = 4 and x = 6, both running downwards.
  // Two crossings are even, so ALTERNATE leaves the point empty; the winding number is 2, not 0,
  // so WINDING fills it.
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas s(7, 6);
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(s.dc, mode);
    Polygon(s.dc, star, 8);
    EXPECT_EQ(s.at(3, 2), mode == ALTERNATE ? kWhite : kBlack) << mode;
    EXPECT_EQ(s.at(0, 1), kBlack);
  }
}

TEST(Pen, EllipseStaysInsideItsBox) {
  Canvas c(12, 10);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Ellipse(c.dc, 1, 1, 11, 9));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x)
      if (x < 1 || x > 10 || y < 1 || y > 8) {
        EXPECT_EQ(c.at(x, y), kWhite) << x << "," << y;
      }
  EXPECT_EQ(c.at(6, 5), kBlack);   // centre
  EXPECT_EQ(c.at(1, 1), kWhite);   // corners of the box stay clear
  EXPECT_EQ(c.at(10, 8), kWhite);
  EXPECT_EQ(c.at(1, 4), kBlack);   // the sides touch the box
  EXPECT_EQ(c.at(10, 4), kBlack);
}

TEST(Mapping, AnisotropicWindowScalesBlitsAndLines) {
  Canvas face(40, 20);
  // The mode comes first because MM_TEXT ignores attempts to set the extents. 1472 / 736 and 752 /
  // 376 are both 2, so each logical unit is two pixels.
  ASSERT_TRUE(SetMapMode(face.dc, MM_ANISOTROPIC));
  ASSERT_TRUE(SetWindowExtEx(face.dc, 736, 376, nullptr));
  ASSERT_TRUE(SetViewportExtEx(face.dc, 1472, 752, nullptr));
  POINT p{10, 5};
  ASSERT_TRUE(LPtoDP(face.dc, &p, 1));
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, 10);
  ASSERT_TRUE(DPtoLP(face.dc, &p, 1));
  EXPECT_EQ(p.x, 10);

  Canvas sprite(2, 1, kRed);
  sprite.set(1, 0, kBlue);
  ASSERT_TRUE(BitBlt(face.dc, 1, 1, 2, 1, sprite.dc, 0, 0, SRCCOPY));
  SelectObject(face.dc, GetStockObject(BLACK_PEN));
  MoveToEx(face.dc, 0, 8, nullptr);
  LineTo(face.dc, 4, 8);
  SetMapMode(face.dc, MM_TEXT);
  std::vector<std::pair<COLORREF, char>> legend{{kRed, 'r'}, {kBlue, 'b'}, {kBlack, 'x'}, {kWhite, '.'}};
  Rows rows = face.rows(legend);
  EXPECT_EQ(rows[1].substr(0, 8), "........");
  EXPECT_EQ(rows[2].substr(0, 8), "..rrbb..");
  EXPECT_EQ(rows[3].substr(0, 8), "..rrbb..");
  EXPECT_EQ(rows[4].substr(0, 8), "........");
  EXPECT_EQ(rows[16].substr(0, 10), "xxxxxxxx..");
}

TEST(Mapping, IsotropicKeepsOneScale) {
  Canvas c(10, 10);
  SetMapMode(c.dc, MM_ISOTROPIC);
  SetWindowExtEx(c.dc, 600, 500, nullptr);
  // The extents ask for 2x across and 4x down. The smaller scale wins so that the picture fits,
  // and the viewport height is cut from 2000 to 500 * 2 = 1000. The window extent has to be set
  // first, since the adjustment is made against it.
  SetViewportExtEx(c.dc, 1200, 2000, nullptr);
  SIZE v;
  GetViewportExtEx(c.dc, &v);
  EXPECT_EQ(v.cx, 1200);
  EXPECT_EQ(v.cy, 1000);  // 2x on both axes
  SetViewportOrgEx(c.dc, 3, 4, nullptr);
  OffsetViewportOrgEx(c.dc, 1, 1, nullptr);
  POINT p{10, 10};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 24);
  EXPECT_EQ(p.y, 25);
}

TEST(Brush, PatternAndHatchBrushes) {
  // A 2 x 2 monochrome pattern tiles from the brush origin; its 0 bits take the
  // text colour and its 1 bits the background colour.
  const BYTE bits[4] = {0x80, 0, 0x40, 0};  // row 0: 1 0, row 1: 0 1
  HBITMAP pat = CreateBitmap(2, 2, 1, 1, bits);
  HBRUSH brush = CreatePatternBrush(pat);
  DeleteObject(pat);  // the brush keeps its own copy
  Canvas c(4, 2);
  // The colours are set after the brush was made: a monochrome pattern has none of its own and
  // takes them from the DC when it is painted. Row 0 has bits 1 0, hence blue then red.
  SetTextColor(c.dc, kRed);
  SetBkColor(c.dc, kBlue);
  RECT r{0, 0, 4, 2};
  ASSERT_TRUE(FillRect(c.dc, &r, brush));
  EXPECT_EQ(c.rows({{kRed, 'r'}, {kBlue, 'b'}}), (Rows{"brbr", "rbrb"}));
  DeleteObject(brush);

  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kBlack);
  Canvas h(3, 8, kRed);
  SetBkMode(h.dc, TRANSPARENT);
  RECT all{0, 0, 3, 8};
  FillRect(h.dc, &all, hatch);
  EXPECT_EQ(h.at(1, 4), kBlack);
  EXPECT_EQ(h.at(1, 3), kRed);  // transparent background keeps what was there
  DeleteObject(hatch);
}

TEST(UserDraw, FocusRectTwiceRestoresAndEdgesUseSystemColours) {
  Canvas c(6, 6, RGB(10, 20, 30));
  auto before = c.snapshot();
  RECT r{0, 0, 6, 6};
  ASSERT_TRUE(DrawFocusRect(c.dc, &r));
  EXPECT_NE(c.snapshot(), before);
  EXPECT_EQ(c.at(0, 0), RGB(245, 235, 225));  // dotted: every other pixel inverted
  EXPECT_EQ(c.at(1, 0), RGB(10, 20, 30));
  EXPECT_EQ(c.at(2, 2), RGB(10, 20, 30));     // the inside is untouched
  ASSERT_TRUE(DrawFocusRect(c.dc, &r));
  EXPECT_EQ(c.snapshot(), before);

  const COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW),
                 hi = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW),
                 face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(face, 0xC0C0C0u);
  EXPECT_EQ(shadow, 0x808080u);
  RECT e{0, 0, 6, 6};
  // The raised edge is two one-pixel rings, the outer at 0 and 5 in light and dark, the inner at 1
  // and 4 in highlight and shadow. BF_MIDDLE fills what remains, and BF_ADJUST shrinks e by both
  // rings, from 0..6 to 2..4.
  ASSERT_TRUE(DrawEdge(c.dc, &e, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
  EXPECT_EQ(c.at(0, 0), light);
  EXPECT_EQ(c.at(4, 0), light);
  EXPECT_EQ(c.at(5, 0), dark);  // the bottom-right colour owns the corners
  EXPECT_EQ(c.at(0, 5), dark);
  EXPECT_EQ(c.at(1, 1), hi);
  EXPECT_EQ(c.at(4, 1), shadow);
  EXPECT_EQ(c.at(1, 4), shadow);
  EXPECT_EQ(c.at(2, 2), face);
  EXPECT_EQ(e.left, 2);
  EXPECT_EQ(e.right, 4);

  RECT inv{0, 0, 1, 1};
  c.set(0, 0, RGB(1, 2, 3));
  InvertRect(c.dc, &inv);
  EXPECT_EQ(c.at(0, 0), RGB(254, 253, 252));
}

}  // namespace
