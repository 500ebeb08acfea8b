// Repaints of a mixer face through GDI: the whole face (skin plus a few
// hundred masked sprites) and the partial update of one level meter.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <surface_dc.h>

#include <vector>

#include "mixer_face.h"

namespace {

using namespace bench_face;

struct Window {
  std::vector<uint32_t> framebuffer = std::vector<uint32_t>(kFaceWidth * kFaceHeight);
  HDC dc = gdi::create_surface_dc(framebuffer.data(), kFaceWidth, kFaceHeight, kFaceWidth, POINT{0, 0}, nullptr);
  ~Window() { DeleteDC(dc); }
};

void BM_FullFaceRepaint(benchmark::State& state) {
  Window window;
  const Face face(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    face.draw(window.dc);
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
