// Repaints of a mixer face through a real window, drawn by the panel
// framework's skin widgets as a panel draws its face: the whole 736 x 376
// face in WM_PAINT (the skin, then the faders, keys, knobs, meters, needles
// and read-outs of a Nova face, under the view's anisotropic mapping), and
// one level meter's DrawChange through GetDC and ReleaseDC, as the panels do
// on their 70 ms tick.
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
#include "skin_widgets.h"

namespace {

// Times two ways of drawing a synthetic mixer face. PanelFace owns plain coloured bitmaps, the
// styles that refer to them and the widgets set up from those styles. On its first call make_view
// sets up the machine, then the face, then the windows, and both benchmarks share the result. A
// full repaint goes from UpdateWindow through ViewProc to PanelFace::draw, while the meter
// benchmark draws one widget straight into a DC. Both paths use map_face, so widget positions are
// in face units whatever the client size.
constexpr int kFaceWidth = 736, kFaceHeight = 376;

// A bitmap of one colour, or of a mask: black inside a border of white.
std::unique_ptr<CBitmap> solid(int w, int h, uint32_t colour) {
  std::vector<uint32_t> bits(static_cast<size_t>(w) * h, colour);
  auto b = std::make_unique<CBitmap>();
  // CreateBitmap copies the pixels, so the local vector may go out of scope. At 32 bits a pixel
  // the rows need no padding.
  b->Attach(CreateBitmap(w, h, 1, 32, bits.data()));
  return b;
}
std::unique_ptr<CBitmap> mask(int w, int h) {
  std::vector<uint32_t> bits(static_cast<size_t>(w) * h, 0xFFFFFF);
  // The outermost pixels stay white: a 4 x 4 mask has a black 2 x 2 centre.
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) bits[static_cast<size_t>(y) * w + x] = 0;
  auto b = std::make_unique<CBitmap>();
  b->Attach(CreateBitmap(w, h, 1, 32, bits.data()));
  return b;
}

// The widgets of a Nova face: 25 faders, 38 keys, 9 knobs, 22 meters, two
// needles and 27 read-outs over the skin.
struct PanelFace {
  // Has to be the first member: the initialisers below call keep, which appends to it, and members
  // are initialised in the order of their declaration.
  std::vector<std::unique_ptr<CBitmap>> bitmaps;
  // The returned pointer stays good when the vector grows, since only the unique_ptrs move and not
  // the bitmaps they own.
  CBitmap* keep(std::unique_ptr<CBitmap> b) {
    bitmaps.push_back(std::move(b));
    return bitmaps.back().get();
  }
  CBitmap* skin = keep(solid(kFaceWidth, kFaceHeight, 0xB8BCC4));
  // The sizes in a style repeat those of its bitmaps, here 12 x 120 and 12 x 26, so change them
  // together.
  FaderStyle fader{keep(solid(12, 120, 0x808890)), keep(solid(12, 26, 0x202020)), keep(mask(12, 26)), 6, 107, 6, 13,
                   12, 120, 12, 26, 0, 67};
  FaderStyle pan{keep(solid(38, 8, 0x808890)), keep(solid(16, 8, 0x606060)), keep(mask(16, 8)), 8, 4, 30, 4, 38, 8, 16,
                 8, 0, 127};
  ButtonBitmaps key{keep(solid(17, 8, 0xFF3020)), keep(solid(17, 8, 0x401010)), keep(solid(17, 8, 0x802010)),
                    keep(mask(17, 8)), 17, 8};
  KnobStyle knob{18, 17, 8, 8, 0.0f, 5.0f, 1.3f, 0.0f, 46.0f, -2.6179938f, 2.6179938f, 0};
  CBitmap* ball = keep(solid(4, 4, 0xFFA040));
  CBitmap* ball_mask = keep(mask(4, 4));
  LevelMeterStyle meter{54, 6, 1, 1, keep(solid(15, 109, 0x30FF40)), keep(solid(6, 1, 0xFFFFFF)), -53.0f, 0.0f, 40.0f};
  NeedleMeterStyle needle{keep(solid(118, 76, 0xF0E0B0)), nullptr, nullptr, 118, 76, 58, 74, 58.0f, 34.0f,
                          -40.0f, 0.0f, -0.88357294f, 0.88357294f};
  ReadoutStyle readout{RGB(0, 0, 0), 0xEAEA00, {0, 0, 0, 0}, 1, 0, 20, 11};

  std::vector<CFader> faders = std::vector<CFader>(25);
  std::vector<CStateButton> keys = std::vector<CStateButton>(38);
  std::vector<CKnob> knobs = std::vector<CKnob>(9);
  std::vector<CLevelMeter> meters = std::vector<CLevelMeter>(22);
  std::vector<CNeedleMeter> needles = std::vector<CNeedleMeter>(2);
  std::vector<CReadout> readouts = std::vector<CReadout>(27);
  // Position in the meter benchmark's level sequence; kept here, it carries on when the benchmark
  // function is called again.
  int level = 0;

  PanelFace() {
    for (int k = 0; k < 25; ++k) {
      // The first 17 are upright faders 40 apart, the other 8 are pans 47 apart in a row beneath.
      // The last pan starts at 3 + 47 * 7 = 332.
      faders[k].Init(k < 17 ? &fader : &pan, k < 17 ? 28 + 40 * k : 3 + 47 * (k - 17), k < 17 ? 224 : 362);
      faders[k].SetValue(static_cast<float>(k * 5 % 67));
    }
    for (int k = 0; k < 38; ++k) {
      // Two rows of 19: key 18 ends the upper row at x = 686 and key 19 starts the lower one at x
      // = 2.
      keys[k].Init(&key, 2 + (k % 19) * 38, k < 19 ? 305 : 330);
      keys[k].SetState(k % 3);
    }
    for (int k = 0; k < 9; ++k) {
      knobs[k].Init(&knob, 26 + 47 * k, 44);
      knobs[k].SetValue(static_cast<float>(k * 5));
    }
    for (int k = 0; k < 22; ++k) {
      meters[k].Init(&meter, 29 + 32 * k, 88);
      meters[k].SetLevel(-3.0f - k);
    }
    needles[0].Init(&needle, 454, 29);
    needles[1].Init(&needle, 585, 29);
    for (int k = 0; k < 27; ++k) {
      // The last read-out starts at 3 + 27 * 26 = 705 and, 20 wide, still fits the face. The
      // values run from -17.5 to 8.5, so both signs are formatted.
      readouts[k].Init(&readout, 3 + 27 * k, 206);
      readouts[k].SetFormat("%4.1f");
      readouts[k].SetValue(-17.5f + k);
    }
  }

  void draw(CDC* dc) {
    // The skin covers the whole face, so it has to be drawn before the widgets.
    CopyBitmap(dc, 0, 0, kFaceWidth, kFaceHeight, skin);
    for (CFader& f : faders) f.Draw(dc);
    for (CStateButton& b : keys) b.Draw(dc);
    for (CKnob& k : knobs) k.Draw(dc, skin, ball, ball_mask);
    for (CLevelMeter& m : meters) m.Draw(dc);
    for (CNeedleMeter& n : needles) n.Draw(dc);
    for (CReadout& r : readouts) r.Draw(dc, skin);
  }
};

// Set before the windows are created, because ViewProc uses it without a null check.
PanelFace* g_face = nullptr;

// Needed for each DC obtained, as the window class has no DC of its own to keep the mapping. The
// mode is set first because the extents have no effect in the default MM_TEXT mode.
void map_face(HDC dc, HWND hwnd) {
  RECT c;
  GetClientRect(hwnd, &c);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, kFaceWidth, kFaceHeight, nullptr);
  SetViewportExtEx(dc, c.right, c.bottom, nullptr);
}

LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Reports the background as erased; the skin paints over all of it anyway.
  if (msg == WM_ERASEBKGND) return 1;
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  map_face(dc, hwnd);
  CDC cdc;
  cdc.Attach(dc);
  g_face->draw(&cdc);
  // The DC belongs to BeginPaint, so the wrapper must let go of it before EndPaint and before its
  // own destructor runs.
  cdc.Detach();
  EndPaint(hwnd, &ps);
  return 0;
}

// A machine of its own for the window table and the framebuffers.
struct BenchMachine {
  std::filesystem::path root;
  BenchMachine() {
    char pattern[] = "/tmp/bench-window-XXXXXX";
    root = mkdtemp(pattern);
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the root is set.
    std::ofstream(root / "machine.ini") << "[machine]\nclock_rate = 1\n";
    machine::set_root(root);
  }
  ~BenchMachine() {
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

HWND make_view() {
  // Declared before the view so that the machine's root is set before any window is created.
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
    // Grows the rectangle from client to outer size; left and top can turn negative, hence the
    // differences passed as width and height.
    AdjustWindowRectEx(&r, style, FALSE, 0);
    HWND frame = CreateWindowExA(0, "BenchFrame", "Bench Face", style | WS_VISIBLE, 0, 0, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    HWND v = CreateWindowExA(WS_EX_CLIENTEDGE, "BenchFaceView", "", WS_CHILD | WS_VISIBLE, 0, 0, kFaceWidth + 4,
                             kFaceHeight + 4, frame, nullptr, nullptr, nullptr);
    // Works off the messages left from creation, a first paint included, so that they do not fall
    // into the timed loops.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return v;
  }();
  return view;
}

void BM_FullFaceRepaintThroughAWindow(benchmark::State& state) {
  HWND view = make_view();
  for (auto _ : state) {
    // UpdateWindow sends WM_PAINT directly and returns when it has been handled, but does nothing
    // if no area is invalid, so each iteration invalidates first.
    InvalidateRect(view, nullptr, FALSE);
    UpdateWindow(view);
  }
}
BENCHMARK(BM_FullFaceRepaintThroughAWindow)->Unit(benchmark::kMillisecond);

void BM_MeterUpdateThroughGetDC(benchmark::State& state) {
  HWND view = make_view();
  PanelFace& f = *g_face;
  CLevelMeter& meter = f.meters[0];
  for (auto _ : state) {
    HDC dc = GetDC(view);
    map_face(dc, view);
    // A level that changes every tick: rising by 7 dB steps, then falling.
    meter.SetLevel(-40.0f + static_cast<float>(f.level % 39));
    CDC cdc;
    cdc.Attach(dc);
    meter.DrawChange(&cdc);
    cdc.Detach();
    ReleaseDC(view, dc);
    f.level += 7;
  }
}
BENCHMARK(BM_MeterUpdateThroughGetDC)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
