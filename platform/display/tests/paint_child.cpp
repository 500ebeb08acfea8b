// A program with one window, a timer and painting, for the tests to drive
// from outside. Its client area is 200 x 100: the left half red, the right
// half blue, a green square at (20, 20)-(30, 30); on its timer's third tick
// it draws a yellow mark at (150, 70)-(170, 90) through GetDC and writes
// "marked". Every mouse and key message it gets, and where it moved to, is
// one line of the machine's "paint_child" log.
//
//   display_paint_child [--title TITLE] [--dblclks]
#include <windows.h>
#include <wingdi.h>
#include <winuser.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine.h"

namespace {

// Set on the third tick and read by WM_PAINT, so a repaint after the mark was drawn brings the
// mark back.
bool g_marked = false;
int g_ticks = 0;

// The format attribute lets the compiler check the arguments against the format, as it does for
// printf.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...) {
  // A longer line is cut to 255 characters and stays terminated.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  machine::log("paint_child", line);
}

// The right and bottom edges are exclusive, as in FillRect: 20 to 30 covers pixels 20 through 29.
// The brush lives for one call, so repeated painting does not pile up GDI objects.
void fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
  RECT rect{l, t, r, b};
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void draw_mark(HDC dc) { fill(dc, 150, 70, 170, 90, RGB(255, 255, 0)); }

// A null result tells Proc that the message is no mouse message and must be handled further on.
const char* mouse_name(UINT msg) {
  switch (msg) {
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_RBUTTONDBLCLK: return "WM_RBUTTONDBLCLK";
    default: return nullptr;
  }
}

const char* key_name(UINT msg) {
  switch (msg) {
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    default: return nullptr;
  }
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (const char* name = mouse_name(msg)) {
    // The coordinates are signed 16-bit halves of lp. Without the cast to SHORT, a point left of
    // the client area such as 0xFFFB would be logged as 65531 instead of -5.
    note("%s x=%d y=%d mk=0x%02x", name, static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp)),
         static_cast<unsigned>(wp));
    return 0;
  }
  if (const char* name = key_name(msg)) {
    // An lp of 0xC0000001 gives count=1 previous=1 up=1. GetKeyState is negative while the key is
    // down.
    note("%s vk=0x%02x count=%u previous=%u up=%u shift=%d", name, static_cast<unsigned>(wp),
         static_cast<unsigned>(lp & 0xFFFF), static_cast<unsigned>((lp >> 30) & 1), static_cast<unsigned>((lp >> 31) & 1),
         GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  switch (msg) {
    case WM_CHAR:
      note("WM_CHAR char=0x%02x", static_cast<unsigned>(wp));
      return 0;
    case WM_MOVE:
      note("WM_MOVE x=%d y=%d", static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp)));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the window; without it WM_PAINT would keep coming.
      HDC dc = BeginPaint(hwnd, &ps);
      fill(dc, 0, 0, 100, 100, RGB(255, 0, 0));
      fill(dc, 100, 0, 200, 100, RGB(0, 0, 255));
      fill(dc, 20, 20, 30, 30, RGB(0, 255, 0));
      if (g_marked) draw_mark(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_TIMER:
      // Testing for exactly 3 keeps a tick that was already queued from drawing and logging again.
      if (++g_ticks == 3) {
        KillTimer(hwnd, 1);
        g_marked = true;
        HDC dc = GetDC(hwnd);
        draw_mark(dc);
        ReleaseDC(hwnd, dc);
        // Logged after the mark is drawn, because the tests take this line as the sign that the
        // picture is complete.
        note("marked");
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string title = "Paint Child";
  bool dblclks = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) title = argv[++i];
    else if (std::strcmp(argv[i], "--dblclks") == 0) dblclks = true;
  }
  WNDCLASSA wc{};
  wc.style = dblclks ? CS_DBLCLKS : 0;
  wc.lpfnWndProc = Proc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "PaintChild";
  if (!RegisterClassA(&wc)) return 1;
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT r{0, 0, 200, 100};
  // Grows r outward from the client area, so left and top turn negative; hence the size is taken
  // as differences below.
  AdjustWindowRectEx(&r, style, FALSE, 0);
  HWND hwnd = CreateWindowExA(0, "PaintChild", title.c_str(), style, 50, 60, r.right - r.left, r.bottom - r.top,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (hwnd == nullptr) return 1;
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetTimer(hwnd, 1, 20, nullptr);
  note("started");
  MSG m;
  // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // Makes the WM_CHAR messages out of key presses.
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
