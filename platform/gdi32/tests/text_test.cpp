// Fonts and text: sizes by height and width, fallback faces, and where
// DrawText puts text for its flags.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "canvas.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The box starts inside out, so the first ink pixel sets all four sides. Right and bottom are one
// past the last pixel. When nothing was drawn, left and top stay at 1 << 30, so any() should be
// checked before edges are compared.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool any() const { return right >= 0; }
};

// Every pixel is compared exactly, so even the faintest smoothed edge of a glyph counts as ink.
Ink ink_of(const Canvas& c, COLORREF background = kWhite) {
  Ink ink;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (c.at(x, y) != background) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
  return ink;
}

// Each test on this fixture gets a new font with a 12-pixel cell and an average character width of
// 4. The tests select it themselves or through draw(), and put the previous font back when done.
class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = CreateFontA(12, 4, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH, "Arial");
    ASSERT_TRUE(font_);
  }
  void TearDown() override { DeleteObject(font_); }
  // Draws with the font on a fresh white canvas; returns DrawText's result.
  int draw(Canvas& c, const char* text, RECT r, UINT flags) {
    HGDIOBJ old = SelectObject(c.dc, font_);
    SetBkMode(c.dc, TRANSPARENT);
    // r is a copy, so the caller's rectangle stays as it was, whatever DrawTextA writes. The
    // length of -1 means null-terminated text.
    int h = DrawTextA(c.dc, text, -1, &r, flags);
    SelectObject(c.dc, old);
    return h;
  }
  HFONT font_ = nullptr;
};

TEST(Font, HeightWidthAndFallback) {
  struct Case {
    int height, width;
    const char* face;
    int cell, em, ave;  // expected tmHeight, tmHeight - tmInternalLeading, tmAveCharWidth (0 = any)
  } cases[] = {
      {12, 4, "Arial", 12, 0, 4},     // positive: the cell height
      {14, 5, "Arial", 14, 0, 5},
      {-12, 0, "Arial", 0, 12, 0},    // negative: the character height
      {-11, 0, "MS Sans Serif", 0, 11, 0},
      {12, 4, "NoSuchFace", 12, 0, 4},  // unknown faces fall back
  };
  Canvas c(4, 4);
  for (const Case& k : cases) {
    // CreateFontA only records the request; the real face and size are settled when the font is
    // selected into a DC, so every case is measured through c.dc.
    HFONT f = CreateFontA(k.height, k.width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH, k.face);
    HGDIOBJ old = SelectObject(c.dc, f);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    if (k.cell) {
      EXPECT_EQ(tm.tmHeight, k.cell) << k.face << " " << k.height;
    }
    if (k.em) {
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, k.em) << k.face << " " << k.height;
    }
    if (k.ave) {
      EXPECT_EQ(tm.tmAveCharWidth, k.ave) << k.face << " " << k.height;
    }
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set means variable pitch
    SelectObject(c.dc, old);
    DeleteObject(f);
  }

  // Both fonts ask for a 12-pixel character height and end up as Arial, so weight is the one thing
  // that differs and must explain the wider extent.
  HFONT unknown = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "NoSuchFace");
  HFONT bold = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  Canvas t(80, 20);
  HGDIOBJ old = SelectObject(t.dc, unknown);
  char face[LF_FACESIZE];
  ASSERT_GT(GetTextFaceA(t.dc, sizeof face, face), 0);
  EXPECT_STREQ(face, "Arial");
  SIZE regular, heavy;
  GetTextExtentPoint32A(t.dc, "Mixer", 5, &regular);
  ASSERT_TRUE(TextOutA(t.dc, 0, 0, "Mixer", 5));
  EXPECT_TRUE(ink_of(t).any());  // the fallback still draws
  SelectObject(t.dc, bold);
  GetTextExtentPoint32A(t.dc, "Mixer", 5, &heavy);
  EXPECT_GT(heavy.cx, regular.cx);
  SelectObject(t.dc, old);
  DeleteObject(unknown);
  DeleteObject(bold);
}

TEST_F(Text, TextOutAlignmentAndOpaqueBackground) {
  Canvas c(100, 30);
  HGDIOBJ old = SelectObject(c.dc, font_);
  SIZE size;
  GetTextExtentPoint32A(c.dc, "Gain", 4, &size);
  SetBkColor(c.dc, RGB(0, 0, 255));
  ASSERT_TRUE(TextOutA(c.dc, 10, 5, "Gain", 4));
  // OPAQUE fills the whole text cell with the background colour.
  EXPECT_EQ(c.at(10, 5), RGB(0, 0, 255));
  EXPECT_EQ(c.at(10 + size.cx - 1, 5 + size.cy - 1), RGB(0, 0, 255));
  EXPECT_EQ(c.at(10 + size.cx, 5), kWhite);
  EXPECT_EQ(c.at(9, 5), kWhite);

  c.clear(kWhite);
  SetBkMode(c.dc, TRANSPARENT);
  // The reference point becomes the bottom right corner of the cell, so the text ends at x = 90
  // and starts at 90 - size.cx. Glyph ink may stop short of the cell, hence the inequalities.
  SetTextAlign(c.dc, TA_RIGHT | TA_BOTTOM);
  TextOutA(c.dc, 90, 25, "Gain", 4);
  Ink ink = ink_of(c);
  EXPECT_LE(ink.right, 90);
  EXPECT_LE(ink.bottom, 25);
  EXPECT_GE(ink.left, 90 - size.cx);
  SelectObject(c.dc, old);
}

TEST_F(Text, VerticalCentringNeedsSingleLine) {
  const RECT box{0, 0, 100, 40};
  Canvas top(100, 40), centred(100, 40), multi(100, 40), bottom(100, 40), left(100, 40);
  int h = draw(top, "Level", box, DT_LEFT);
  draw(left, "Level", box, DT_LEFT | DT_SINGLELINE);
  int ret = draw(centred, "Level", box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  draw(multi, "Level", box, DT_CENTER | DT_VCENTER);
  draw(bottom, "Level", box, DT_CENTER | DT_BOTTOM);
  HGDIOBJ old = SelectObject(top.dc, font_);
  SIZE size;
  GetTextExtentPoint32A(top.dc, "Level", 5, &size);
  SelectObject(top.dc, old);
  EXPECT_EQ(h, size.cy);
  // With DT_VCENTER the result is measured from the top of the rectangle: text 12 high gives (40 -
  // 12) / 2 + 12 = 26.
  EXPECT_EQ(ret, (40 - size.cy) / 2 + size.cy);  // offset to the bottom of the text

  Ink t = ink_of(top), c = ink_of(centred), m = ink_of(multi), b = ink_of(bottom), l = ink_of(left);
  ASSERT_TRUE(t.any());
  // Comparing ink with ink cancels the blank space around the glyphs, so the difference is exactly
  // the offset DrawText added.
  EXPECT_EQ(c.top - t.top, (40 - size.cy) / 2);
  EXPECT_EQ(c.left - l.left, (100 - size.cx) / 2);
  EXPECT_EQ(m.top, t.top);  // without DT_SINGLELINE the text stays at the top
  EXPECT_EQ(m.left, c.left);
  EXPECT_EQ(b.top, t.top);
}

TEST_F(Text, CalcRectPrefixesWordBreakAndClipping) {
  Canvas c(60, 60);
  HGDIOBJ old = SelectObject(c.dc, font_);
  SIZE file, amp;
  GetTextExtentPoint32A(c.dc, "File", 4, &file);
  GetTextExtentPoint32A(c.dc, "&File", 5, &amp);
  // Starting at (5, 5) and not at 0 shows that DT_CALCRECT moves right and bottom relative to the
  // given corner.
  RECT r{5, 5, 5, 5};
  EXPECT_EQ(DrawTextA(c.dc, "&File", -1, &r, DT_CALCRECT | DT_SINGLELINE), file.cy);
  EXPECT_EQ(r.right - r.left, file.cx);  // the prefix takes no room
  EXPECT_EQ(r.bottom - r.top, file.cy);
  r = RECT{0, 0, 0, 0};
  DrawTextA(c.dc, "&File", -1, &r, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(r.right, amp.cx);
  r = RECT{0, 0, 0, 0};
  DrawTextA(c.dc, "one\ntwo\r\nthree", -1, &r, DT_CALCRECT);
  // "\n" and "\r\n" each count as one break, so the text has three lines.
  EXPECT_EQ(r.bottom, 3 * file.cy);

  SIZE word;
  GetTextExtentPoint32A(c.dc, "aaaa", 4, &word);
  r = RECT{0, 0, word.cx + 2, 0};
  // The width holds one four-letter word and 2 pixels more, so each of the three words goes on a
  // line of its own.
  EXPECT_EQ(DrawTextA(c.dc, "aaaa bbbb cc", -1, &r, DT_CALCRECT | DT_WORDBREAK), 3 * file.cy);
  SelectObject(c.dc, old);

  // '&' underlines the next letter: the picture gains a row of ink under it.
  Canvas plain(60, 20), prefixed(60, 20), clipped(60, 20);
  draw(plain, "File", RECT{0, 0, 60, 20}, DT_LEFT);
  draw(prefixed, "&File", RECT{0, 0, 60, 20}, DT_LEFT);
  EXPECT_GT(ink_of(prefixed).bottom, ink_of(plain).bottom);
  // Text is cut at the rectangle unless DT_NOCLIP.
  draw(clipped, "File", RECT{0, 0, 3, 20}, DT_LEFT);
  EXPECT_LE(ink_of(clipped).right, 3);
}

TEST_F(Text, EndEllipsisAndTabs) {
  Canvas c(40, 20), wide(200, 20);
  HGDIOBJ old = SelectObject(c.dc, font_);
  RECT r{0, 0, 30, 20};
  DrawTextA(c.dc, "Frequency response", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  // DT_END_ELLIPSIS keeps the calculated width within the rectangle's 30 pixels, where
  // DT_SINGLELINE alone would grow it to the full text width.
  EXPECT_LE(r.right, 30);
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc, &tm);
  SelectObject(c.dc, old);
  old = SelectObject(wide.dc, font_);
  RECT t{0, 0, 200, 20};
  DrawTextA(wide.dc, "\tx", -1, &t, DT_CALCRECT | DT_EXPANDTABS);
  SIZE x;
  GetTextExtentPoint32A(wide.dc, "x", 1, &x);
  // Tab stops are 8 average character widths apart, so with a width of 4 the x starts at 32.
  EXPECT_EQ(t.right, 8 * tm.tmAveCharWidth + x.cx);
  SelectObject(wide.dc, old);
}

}  // namespace
