// DeviceIoControl round trips from this process into a kernel host (the
// kernel tests' host with its test driver and a fake card), in a temporary
// machine. Reports the median and 99th percentile of single calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "device.h"
#include "machine.h"

// Spawns ntos_test_host on a temporary machine root, opens its TestDev0 device and times single
// DeviceIoControl calls from this process. main sets the machine up once before the benchmarks and
// tears it down after them, or at once when the start fails. The benchmarks go through round_trip
// and share the one handle in g_device; each call of round_trip keeps its own buffers and samples
// and passes the samples to report.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The test driver's echo code and its card's hardware id (platform/ntos/tests).
constexpr DWORD kEcho = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD kSum = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x903, METHOD_NEITHER, FILE_ANY_ACCESS);

fs::path g_root;
pid_t g_host = -1;
HANDLE g_device = INVALID_HANDLE_VALUE;

// Creates the key if it is missing, then writes one value. size is in bytes and for a REG_SZ
// counts the terminating zero, so "TestDrv" goes in with 8.
void set(const char* path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

bool host_answers() {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (g_root / "run" / "kernel.sock").string();
  // The path needs room for its terminating zero. One that is too long counts as no answer, so
  // start_machine gives up at its deadline.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(s);
  return ok;
}

bool start_machine() {
  char pattern[] = "/tmp/bench-kernel-XXXXXX";
  if (!::mkdtemp(pattern)) return false;
  g_root = pattern;
  std::ofstream(g_root / "machine.ini") << "[machine]\nclock_rate = 1\n[fakecards]\ncount = 1\n";
  machine::set_root(g_root);
  // By the Windows service values, Type 1 is a kernel driver and Start 3 is a start on demand.
  DWORD one = 1, demand = 3;
  set("SYSTEM\\CurrentControlSet\\Services\\TestDrv", "Type", REG_DWORD, &one, 4);
  set("SYSTEM\\CurrentControlSet\\Services\\TestDrv", "Start", REG_DWORD, &demand, 4);
  set("SYSTEM\\CurrentControlSet\\Control\\CriticalDeviceDatabase\\PCI#VEN_1AF4&DEV_7E57", "Service", REG_SZ,
      "TestDrv", 8);
  std::string host = (fs::read_symlink("/proc/self/exe").parent_path() / "ntos_test_host").string();
  char* argv[] = {host.data(), nullptr};
  if (::posix_spawn(&g_host, host.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!host_answers()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  g_device = k32::open_device("TestDev0", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  return g_device != INVALID_HANDLE_VALUE;
}

// Works after a start that stopped halfway, as each step first checks that its part was set up.
// The host is reaped before the directory goes, so it is no longer running while its files are
// deleted.
void stop_machine() {
  if (g_device != INVALID_HANDLE_VALUE) CloseHandle(g_device);
  if (g_host > 0) {
    ::kill(g_host, SIGTERM);
    ::waitpid(g_host, nullptr, 0);
  }
  std::error_code ec;
  if (!g_root.empty()) fs::remove_all(g_root, ec);
}

void report(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  // Per thread; averaged over the threads of a multi-threaded run.
  state.counters["median_us"] = benchmark::Counter(us[us.size() / 2], benchmark::Counter::kAvgThreads);
  // Integer index into the sorted samples: 1000 calls give index 990 and a single call gives 0, so
  // it stays below the size.
  state.counters["p99_us"] = benchmark::Counter(us[us.size() * 99 / 100], benchmark::Counter::kAvgThreads);
}

void round_trip(benchmark::State& state, DWORD code, size_t bytes) {
  std::vector<uint8_t> in(bytes, 7), out(bytes < 4 ? 4 : bytes);
  std::vector<double> us;
  // push_back runs outside t0 to t1 but inside the time Google Benchmark takes itself; reserving
  // keeps reallocation out of the first 1,048,576 calls.
  us.reserve(1 << 20);
  for (auto _ : state) {
    DWORD returned = 0;
    auto t0 = std::chrono::steady_clock::now();
    BOOL ok = DeviceIoControl(g_device, code, in.data(), static_cast<DWORD>(in.size()), out.data(),
                              static_cast<DWORD>(out.size()), &returned, nullptr);
    auto t1 = std::chrono::steady_clock::now();
    // SkipWithError does not leave the loop by itself, hence the break.
    if (!ok) {
      state.SkipWithError("DeviceIoControl failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  report(state, us);
}

void BM_BufferedRoundTrip(benchmark::State& state) { round_trip(state, kEcho, static_cast<size_t>(state.range(0))); }
BENCHMARK(BM_BufferedRoundTrip)->Arg(4)->Arg(4096)->Arg(152000);

void BM_NeitherRoundTrip(benchmark::State& state) { round_trip(state, kSum, 4); }
BENCHMARK(BM_NeitherRoundTrip);

// Three threads on one handle, as the service issues its calls.
void BM_ThreeThreadsOneHandle(benchmark::State& state) { round_trip(state, kEcho, 4); }
BENCHMARK(BM_ThreeThreadsOneHandle)->Threads(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!start_machine()) {
    std::fprintf(stderr, "deviceio_roundtrip: the test kernel host did not start\n");
    stop_machine();
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stop_machine();
  return 0;
}
