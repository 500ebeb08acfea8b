// Repaints of a mixer face through GDI: the whole face (skin plus a few
// hundred masked sprites) and the partial update of one level meter.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <surface_dc.h>

#include <memory>
#include <vector>

namespace {

constexpr int kFaceWidth = 736, kFaceHeight = 376;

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
};

struct Window {
  std::vector<uint32_t> framebuffer = std::vector<uint32_t>(kFaceWidth * kFaceHeight);
  HDC dc = gdi::create_surface_dc(framebuffer.data(), kFaceWidth, kFaceHeight, kFaceWidth, POINT{0, 0}, nullptr);
  ~Window() { DeleteDC(dc); }
};

struct Sprite {
  int x, y, w, h;
  Bitmap* mask;
  Bitmap* image;
};

void BM_FullFaceRepaint(benchmark::State& state) {
  Window window;
  Bitmap skin(kFaceWidth, kFaceHeight, 32, RGB(90, 100, 110));
  // Sprite sizes from 16 x 16 to 40 x 80, each with a monochrome mask.
  const int sizes[][2] = {{16, 16}, {24, 24}, {12, 26}, {40, 12}, {29, 29}, {40, 80}, {10, 11}, {30, 60}};
  std::vector<std::unique_ptr<Bitmap>> masks, images;
  for (auto& s : sizes) {
    masks.push_back(std::make_unique<Bitmap>(s[0], s[1], 1, RGB(255, 255, 255)));
    images.push_back(std::make_unique<Bitmap>(s[0], s[1], 32, RGB(200, 30, 30)));
    RECT hole{2, 2, s[0] - 2, s[1] - 2};
    FillRect(masks.back()->dc, &hole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  std::vector<Sprite> sprites;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    int k = i % 8;
    sprites.push_back(Sprite{(i * 37) % (kFaceWidth - 40), (i * 53) % (kFaceHeight - 80), sizes[k][0], sizes[k][1],
                             masks[k].get(), images[k].get()});
  }
  for (auto _ : state) {
    BitBlt(window.dc, 0, 0, kFaceWidth, kFaceHeight, skin.dc, 0, 0, SRCCOPY);
    for (const Sprite& s : sprites) {
      BitBlt(window.dc, s.x, s.y, s.w, s.h, s.mask->dc, 0, 0, SRCAND);
      BitBlt(window.dc, s.x, s.y, s.w, s.h, s.image->dc, 0, 0, SRCINVERT);
    }
    benchmark::DoNotOptimize(window.framebuffer.data());
  }
}
BENCHMARK(BM_FullFaceRepaint)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_MeterUpdate(benchmark::State& state) {
  Window window;
  Bitmap strip(20, 100, 32, RGB(0, 0, 0));
  RECT lit{1, 0, 7, 100};
  HBRUSH green = CreateSolidBrush(RGB(0, 220, 0));
  FillRect(strip.dc, &lit, green);
  DeleteObject(green);
  int level = 0;
  for (auto _ : state) {
    // A 6 x 100 bar: the unlit part from one column of the strip, the lit part from the other.
    int u = level % 100;
    BitBlt(window.dc, 400, 100, 6, u, strip.dc, 9, 0, SRCCOPY);
    BitBlt(window.dc, 400, 100 + u, 6, 100 - u, strip.dc, 1, u, SRCCOPY);
    level += 7;
    benchmark::DoNotOptimize(window.framebuffer.data());
  }
}
BENCHMARK(BM_MeterUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
