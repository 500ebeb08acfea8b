// Helper program the user32 tests run in other processes of their machine.
//   serve TITLE CLASS   a hidden top-level window; prints hwnd=N, then pumps
//                       messages until WM_QUIT (see WindowProc for what it answers)
//   post HWND COUNT     posts COUNT numbered messages, then one more; prints
//                       extra=<error of that one>; exits 1 if any of the COUNT failed
//   post-one HWND       one post; prints error=<last error> (0 when it was taken)
//   atom NAME           prints RegisterWindowMessageA(NAME)
//   messagebox TYPE     prints MessageBoxA's answer for a box of style TYPE
#include <windows.h>
#include <winuser.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "child_protocol.h"

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case child_protocol::kEcho:
      return static_cast<LRESULT>(wp * 2) + lp;
    case child_protocol::kDie:
      std::fflush(stdout);
      _exit(7);
    case child_protocol::kSendBack:
      // Sends to a window of the process that is waiting for this answer.
      return SendMessageA(reinterpret_cast<HWND>(wp), child_protocol::kEcho, static_cast<WPARAM>(lp), 1) + 1;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

HWND parse_hwnd(const char* s) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(s, nullptr, 0))); }

int serve(const char* title, const char* class_name) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.lpszClassName = class_name;
  if (!RegisterClassA(&wc)) return 2;
  HWND hwnd = CreateWindowExA(0, class_name, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  if (!hwnd) return 3;
  std::printf("hwnd=%u\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)));
  std::fflush(stdout);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  return 0;
}

int post(HWND hwnd, int count) {
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    LPARAM lp = static_cast<LPARAM>(0x123456789ABCDEF0LL ^ i);
    if (!PostMessageA(hwnd, child_protocol::kNumbered, static_cast<WPARAM>(i), lp)) ++failures;
  }
  SetLastError(0);
  PostMessageA(hwnd, child_protocol::kNumbered, static_cast<WPARAM>(count), 0);
  std::printf("extra=%lu\n", static_cast<unsigned long>(GetLastError()));
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 4) return serve(argv[2], argv[3]);
  if (mode == "post" && argc == 4) return post(parse_hwnd(argv[2]), std::atoi(argv[3]));
  if (mode == "post-one" && argc == 3) {
    SetLastError(0);
    PostMessageA(parse_hwnd(argv[2]), child_protocol::kNumbered, 1, 2);
    std::printf("error=%lu\n", static_cast<unsigned long>(GetLastError()));
    return 0;
  }
  if (mode == "atom" && argc == 3) {
    std::printf("%u\n", RegisterWindowMessageA(argv[2]));
    return 0;
  }
  if (mode == "messagebox" && argc == 3) {
    std::printf("%d\n", MessageBoxA(nullptr, "text", "caption", static_cast<UINT>(std::strtoul(argv[2], nullptr, 0))));
    return 0;
  }
  std::fprintf(stderr, "usage: user32_window_child serve|post|post-one|atom|messagebox ...\n");
  return 2;
}
