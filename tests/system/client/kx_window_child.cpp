// A client program of a booted machine for the end-to-end tests: a window
// registered with the service through the client access library, driven by
// commands on standard input, one answer line each on standard output.
//   (at start)          prints "client <id>"
//   set CARD ID VALUE   kx_set_control; prints "set <result>"
//   card CARD           makes CARD this client's current card; prints "card <result>"
//   drain               prints "messages <n>" and "<wParam> <lParam>" per
//                       notification already in the queue
//   wait                waits (30 s at most) for a notification; prints
//                       "message <wParam> <lParam>" or "none"
//   hold-lock           takes the machine's request mutex as a request
//                       does, prints "holding", and never lets it go
//   hammer ID COUNT     COUNT sets and reads of control ID on card 0 with
//                       values of its own; prints "hammer ok" or what went wrong
#include <windows.h>
#include <winuser.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "quenthk.h"

namespace {

constexpr UINT kNotification = 0x4000;
constexpr DWORD kLongWait = 30000;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string drain() {
  std::string list;
  int n = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, kNotification, kNotification, PM_REMOVE)) {
    ++n;
    list += "\n" + std::to_string(m.wParam) + " " + std::to_string(m.lParam);
  }
  return "messages " + std::to_string(n) + list;
}

std::string wait_for_notification() {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    if (PeekMessageA(&m, nullptr, kNotification, kNotification, PM_REMOVE))
      return "message " + std::to_string(m.wParam) + " " + std::to_string(m.lParam);
    const DWORD waited = GetTickCount() - start;
    if (waited >= kLongWait) return "none";
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kLongWait - waited, QS_ALLINPUT);
  }
}

std::string hammer(int client, int id, int count) {
  for (int i = 0; i < count; ++i) {
    const int mine = (getpid() % 1000) * 10000 + i;
    if (kx_set_control(client, 0, id, mine) != 1) return "hammer set failed at " + std::to_string(i);
    int value = -1;
    if (kx_get_control(client, 0, id, &value) != 1) return "hammer get failed at " + std::to_string(i);
    if (value != mine) return "hammer got " + std::to_string(value) + " for " + std::to_string(mine);
  }
  return "hammer ok";
}

}  // namespace

int main() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = window_proc;
  wc.lpszClassName = "KxTestClient";
  if (!RegisterClassA(&wc)) return 2;
  HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "kx test client", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
  if (!hwnd) return 3;
  const int client = kx_open(hwnd, kNotification);
  say("client " + std::to_string(client));

  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, stdin)) {
    std::istringstream words(buffer);
    std::string command, a, b, c;
    words >> command >> a >> b >> c;
    auto number = [](const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 0)); };
    if (command == "set") {
      say("set " + std::to_string(kx_set_control(client, number(a), number(b), number(c))));
    } else if (command == "card") {
      say("card " + std::to_string(kx_set_control(client, number(a), quen::SELECT_CLIENT_CARD, number(a))));
    } else if (command == "drain") {
      say(drain());
    } else if (command == "wait") {
      say(wait_for_notification());
    } else if (command == "hold-lock") {
      HANDLE mutex = CreateMutexA(nullptr, FALSE, quen::SERVICE_REQUEST_MUTEX_NAME);
      if (mutex && WaitForSingleObject(mutex, kLongWait) == WAIT_OBJECT_0) say("holding");
      else say("not holding");
    } else if (command == "hammer") {
      say(hammer(client, number(a), number(b)));
    } else if (command == "quit") {
      break;
    } else {
      say("unknown " + command);
    }
  }
  kx_close(client);
  DestroyWindow(hwnd);
  return 0;
}
