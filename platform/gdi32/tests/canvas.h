// A memory DC over a 32-bit bitmap, for tests that check pixels.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Owns both the DC and the bitmap. The constructor selects the bitmap before it clears, since the
// fill draws through the DC.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int width, height;

  Canvas(int w, int h, COLORREF fill = 0xFFFFFF, int bits = 32) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(w, h, 1, bits, nullptr);
    old = SelectObject(dc, bitmap);
    clear(fill);
  }
  ~Canvas() {
    // The first bitmap goes back in so that ours is no longer selected when it is deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // A copy would delete the same handles twice.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void clear(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    // FillRect leaves out the right and bottom edges, so this covers exactly the whole bitmap.
    RECT r{0, 0, width, height};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  void set(int x, int y, COLORREF c) { SetPixel(dc, x, y, c); }

  // The picture as rows of characters: `legend` maps colours to letters,
  // anything else is '?'.
  std::vector<std::string> rows(const std::vector<std::pair<COLORREF, char>>& legend) const {
    std::vector<std::string> out;
    for (int y = 0; y < height; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x) {
        char ch = '?';
        // The search doesn't stop at a match, so the last legend entry for a colour wins.
        for (auto& [c, l] : legend)
          if (at(x, y) == c) ch = l;
        row += ch;
      }
      out.push_back(row);
    }
    return out;
  }
  std::vector<COLORREF> snapshot() const {
    // Pixel (x, y) ends up at index y * width + x.
    std::vector<COLORREF> v;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) v.push_back(at(x, y));
    return v;
  }
};
