// Cross-process PostMessageA -> GetMessageA latency. This process posts to a
// window of an echo process (this program started again with --echo), which
// measures how long each message took to arrive and posts the figure back.
// Counters: one-way latency median and 99th percentile, in microseconds.
#include <windows.h>
#include <winuser.h>

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine.h"

extern char** environ;

namespace {

constexpr UINT kHello = WM_USER;      // echo -> bench: wParam = the echo's window
constexpr UINT kPing = WM_USER + 1;   // bench -> echo: lParam = send time (ns)
constexpr UINT kPong = WM_USER + 2;   // echo -> bench: wParam = one-way latency (ns)

int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

HWND make_window(const char* name) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
  return CreateWindowExA(0, name, name, 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

int run_echo(HWND bench) {
  HWND self = make_window("LatencyEcho");
  PostMessageA(bench, kHello, reinterpret_cast<WPARAM>(self), 0);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.message == kPing) PostMessageA(bench, kPong, static_cast<WPARAM>(now_ns() - m.lParam), 0);
  }
  return 0;
}

struct Echo {
  pid_t pid = 0;
  HWND hwnd = nullptr;
};

Echo start_echo(HWND bench) {
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string arg = std::to_string(reinterpret_cast<uintptr_t>(bench));
  char echo_flag[] = "--echo";
  char* argv[] = {exe.data(), echo_flag, arg.data(), nullptr};
  Echo e;
  posix_spawn(&e.pid, exe.c_str(), nullptr, nullptr, argv, environ);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0)
    if (m.message == kHello) break;
  e.hwnd = reinterpret_cast<HWND>(m.wParam);
  return e;
}

double percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return double(v[std::min(v.size() - 1, size_t(p * double(v.size())))]) / 1000.0;
}

void BM_PostMessageAcrossProcesses(benchmark::State& state) {
  HWND bench = make_window("LatencyBench");
  Echo echo = start_echo(bench);
  std::vector<int64_t> one_way;
  one_way.reserve(1 << 20);
  MSG m;
  for (auto _ : state) {
    PostMessageA(echo.hwnd, kPing, 0, static_cast<LPARAM>(now_ns()));
    while (GetMessageA(&m, nullptr, 0, 0) > 0 && m.message != kPong) {
    }
    one_way.push_back(static_cast<int64_t>(m.wParam));
  }
  state.counters["one_way_median_us"] = percentile(one_way, 0.5);
  state.counters["one_way_p99_us"] = percentile(one_way, 0.99);
  PostMessageA(echo.hwnd, WM_QUIT, 0, 0);
  waitpid(echo.pid, nullptr, 0);
  DestroyWindow(bench);
}
BENCHMARK(BM_PostMessageAcrossProcesses)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--echo")
    return run_echo(reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 0))));
  // A machine of its own, shared with the echo process through SIMPC_ROOT.
  char pattern[] = "/tmp/bench-postmessage-XXXXXX";
  std::filesystem::path root = mkdtemp(pattern);
  std::ofstream(root / "machine.ini") << "[machine]\nclock_rate = 1\n";
  machine::set_root(root);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
