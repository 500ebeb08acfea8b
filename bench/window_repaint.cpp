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
#include "mixer_face.h"

namespace {

using namespace bench_face;

// The face the view paints, and the meter strip its partial updates draw.
struct PanelFace {
  Face face{300};
  Bitmap meter{20, 100, 32, RGB(0, 0, 0)};
  int level = 0;
};

PanelFace* g_face = nullptr;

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
  g_face->face.draw(dc);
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
    g_face = new PanelFace;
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
  PanelFace& f = *g_face;
  for (auto _ : state) {
    HDC dc = GetDC(view);
    map_face(dc, view);
    int u = f.level % 100;
    BitBlt(dc, 400, 100, 6, u, f.meter.dc, 9, 0, SRCCOPY);
    BitBlt(dc, 400, 100 + u, 6, 100 - u, f.meter.dc, 1, u, SRCCOPY);
    ReleaseDC(view, dc);
    f.level += 7;
  }
}
BENCHMARK(BM_MeterUpdateThroughGetDC)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
