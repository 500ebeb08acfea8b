// A mixer face to repaint in the drawing benchmarks: the 736 x 376 skin and
// sprites of eight sizes from 16 x 16 to 40 x 80, each drawn through a
// monochrome mask, as the panels draw their knobs, faders and lamps.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

namespace bench_face {

constexpr int kFaceWidth = 736, kFaceHeight = 376;

// A bitmap selected into a memory DC of its own, filled with one colour.
struct Bitmap {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Bitmap(int w, int h, int bits, COLORREF fill) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(w, h, 1, bits, nullptr);
    old = SelectObject(dc, bitmap);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~Bitmap() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
};

struct Sprite {
  int x, y, w, h;
  Bitmap* mask;
  Bitmap* image;
};

class Face {
 public:
  explicit Face(int sprite_count) : skin_(kFaceWidth, kFaceHeight, 32, RGB(90, 100, 110)) {
    const int sizes[][2] = {{16, 16}, {24, 24}, {12, 26}, {40, 12}, {29, 29}, {40, 80}, {10, 11}, {30, 60}};
    for (auto& s : sizes) {
      masks_.push_back(std::make_unique<Bitmap>(s[0], s[1], 1, RGB(255, 255, 255)));
      images_.push_back(std::make_unique<Bitmap>(s[0], s[1], 32, RGB(200, 30, 30)));
      RECT hole{2, 2, s[0] - 2, s[1] - 2};
      FillRect(masks_.back()->dc, &hole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    for (int i = 0; i < sprite_count; ++i) {
      int k = i % 8;
      sprites_.push_back(Sprite{(i * 37) % (kFaceWidth - 40), (i * 53) % (kFaceHeight - 80), sizes[k][0],
                                sizes[k][1], masks_[k].get(), images_[k].get()});
    }
  }

  // The skin, then every sprite through its mask.
  void draw(HDC dc) const {
    BitBlt(dc, 0, 0, kFaceWidth, kFaceHeight, skin_.dc, 0, 0, SRCCOPY);
    for (const Sprite& s : sprites_) {
      BitBlt(dc, s.x, s.y, s.w, s.h, s.mask->dc, 0, 0, SRCAND);
      BitBlt(dc, s.x, s.y, s.w, s.h, s.image->dc, 0, 0, SRCINVERT);
    }
  }

 private:
  Bitmap skin_;
  std::vector<std::unique_ptr<Bitmap>> masks_, images_;
  std::vector<Sprite> sprites_;
};

}  // namespace bench_face
