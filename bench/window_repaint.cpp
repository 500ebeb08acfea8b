// Repaints of a mixer face through a real window: the whole 736 x 376 face
// in WM_PAINT (the skin, then some hundred masked sprites, under the view's
// anisotropic mapping), and the partial update of one level meter through
// GetDC and ReleaseDC, as the panels do on their 70 ms tick.
#include <benchmark/benchmark.h>
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "machine.h"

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

struct Sprite {
  int x, y, w, h;
  Bitmap* mask;
  Bitmap* image;
};

struct Face {
  std::unique_ptr<Bitmap> skin;
  std::vector<std::unique_ptr<Bitmap>> masks, images;
  std::vector<Sprite> sprites;
  std::unique_ptr<Bitmap> meter;
  int level = 0;
};

Face* g_face = nullptr;

void map_face(HDC dc, HWND hwnd) {
  RECT c;
  GetClientRect(hwnd, &c);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, kFaceWidth, kFaceHeight, nullptr);
  SetViewportExtEx(dc, c.right, c.bottom, nullptr);
}

LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  map_face(dc, hwnd);
  BitBlt(dc, 0, 0, kFaceWidth, kFaceHeight, g_face->skin->dc, 0, 0, SRCCOPY);
  for (const Sprite& s : g_face->sprites) {
    BitBlt(dc, s.x, s.y, s.w, s.h, s.mask->dc, 0, 0, SRCAND);
    BitBlt(dc, s.x, s.y, s.w, s.h, s.image->dc, 0, 0, SRCINVERT);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

// A machine of its own for the window table and the framebuffers.
struct BenchMachine {
  std::filesystem::path root;
  BenchMachine() {
    char pattern[] = "/tmp/bench-window-XXXXXX";
    root = mkdtemp(pattern);
    std::ofstream(root / "machine.ini") << "[machine]\nclock_rate = 1\n";
    machine::set_root(root);
  }
  ~BenchMachine() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

HWND make_view() {
  static BenchMachine machine;
  static HWND view = [] {
    g_face = new Face;
    g_face->skin = std::make_unique<Bitmap>(kFaceWidth, kFaceHeight, 32, RGB(90, 100, 110));
    const int sizes[][2] = {{16, 16}, {24, 24}, {12, 26}, {40, 12}, {29, 29}, {40, 80}, {10, 11}, {30, 60}};
    for (auto& s : sizes) {
      g_face->masks.push_back(std::make_unique<Bitmap>(s[0], s[1], 1, RGB(255, 255, 255)));
      g_face->images.push_back(std::make_unique<Bitmap>(s[0], s[1], 32, RGB(200, 30, 30)));
      RECT hole{2, 2, s[0] - 2, s[1] - 2};
      FillRect(g_face->masks.back()->dc, &hole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    for (int i = 0; i < 300; ++i) {
      int k = i % 8;
      g_face->sprites.push_back(Sprite{(i * 37) % (kFaceWidth - 40), (i * 53) % (kFaceHeight - 80), sizes[k][0],
                                       sizes[k][1], g_face->masks[k].get(), g_face->images[k].get()});
    }
    g_face->meter = std::make_unique<Bitmap>(20, 100, 32, RGB(0, 0, 0));
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ViewProc;
    wc.lpszClassName = "BenchFaceView";
    RegisterClassA(&wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "BenchFrame";
    RegisterClassA(&wc);
    RECT r{0, 0, kFaceWidth + 4, kFaceHeight + 4};
    DWORD style = WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX | WS_CAPTION;
    AdjustWindowRectEx(&r, style, FALSE, 0);
    HWND frame = CreateWindowExA(0, "BenchFrame", "Bench Face", style | WS_VISIBLE, 0, 0, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    HWND v = CreateWindowExA(WS_EX_CLIENTEDGE, "BenchFaceView", "", WS_CHILD | WS_VISIBLE, 0, 0, kFaceWidth + 4,
                             kFaceHeight + 4, frame, nullptr, nullptr, nullptr);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return v;
  }();
  return view;
}

void BM_FullFaceRepaintThroughAWindow(benchmark::State& state) {
  HWND view = make_view();
  for (auto _ : state) {
    InvalidateRect(view, nullptr, FALSE);
    UpdateWindow(view);
  }
}
BENCHMARK(BM_FullFaceRepaintThroughAWindow)->Unit(benchmark::kMillisecond);

void BM_MeterUpdateThroughGetDC(benchmark::State& state) {
  HWND view = make_view();
  Face& f = *g_face;
  for (auto _ : state) {
    HDC dc = GetDC(view);
    map_face(dc, view);
    int u = f.level % 100;
    BitBlt(dc, 400, 100, 6, u, f.meter->dc, 9, 0, SRCCOPY);
    BitBlt(dc, 400, 100 + u, 6, 100 - u, f.meter->dc, 1, u, SRCCOPY);
    ReleaseDC(view, dc);
    f.level += 7;
  }
}
BENCHMARK(BM_MeterUpdateThroughGetDC)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
