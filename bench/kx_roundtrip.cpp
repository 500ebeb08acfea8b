// Round trips of kx_get_control (the DSP buffer size) and kx_set_control
// (the client's current card, a set the service keeps in memory) through the
// client access library: against a stand-in service in another process of a machine of the
// benchmark's own, and against the real service on a machine booted by
// simpc (skipped when that machine does not come up).
//
// Against the booted service also with the driver's request ring flooded:
// two threads taking and giving back output pairs and setting a fader
// through the kernel driver, one ring request after the other, each answered
// by the service's tick.
//
// Reports the median and 99th percentile round trip as counters.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_service.h"
#include "machine.h"
#include "quen/driver_ioctl.h"
#include "quenthk.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kStopEvent = "kx-roundtrip-stop";

int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

fs::path bin_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

int run(const std::vector<std::string>& args, bool quiet = true) {
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  int status = -1;
  if (posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The stand-in service's process: answers until the stop event is set.
int serve() {
  fake_service::FakeService service;
  if (!service.ready()) return 2;
  service.set_control(0, quen::SET_DSP_BUFFER_SIZE, 512);
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, kStopEvent);
  WaitForSingleObject(stop, INFINITE);
  return 0;
}

// A machine of the benchmark's own with the stand-in service in another process.
class FakeMachine {
 public:
  FakeMachine() {
    char pattern[] = "/tmp/kx-roundtrip-XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = 1\n";
    machine::set_root(root_);
    stop_ = CreateEventA(nullptr, TRUE, FALSE, kStopEvent);
    std::string exe = (bin_dir() / "bench_kx_roundtrip").string();
    std::string flag = "--serve";
    char* argv[] = {exe.data(), flag.data(), nullptr};
    if (posix_spawn(&child_, exe.c_str(), nullptr, nullptr, argv, environ) != 0) child_ = -1;
  }
  ~FakeMachine() {
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    SetEvent(stop_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
    CloseHandle(stop_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  bool started() const { return child_ > 0; }

 private:
  fs::path root_;
  HANDLE stop_ = nullptr;
  pid_t child_ = -1;
};

// A simulated PC made and booted by simpc, with the real service.
class BootedMachine {
 public:
  BootedMachine() {
    char pattern[] = "/tmp/kx-roundtrip-pc-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    pc_ = dir_ / "pc";
    const std::string simpc = (bin_dir() / "simpc").string();
    booted_ = run({simpc, "create", pc_.string()}) == 0 && run({simpc, "--root", pc_.string(), "boot", "--owner", std::to_string(::getpid())}) == 0;
    if (booted_) machine::set_root(pc_);
  }
  ~BootedMachine() {
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    run({(bin_dir() / "simpc").string(), "--root", pc_.string(), "shutdown"});
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  bool booted() const { return booted_; }

 private:
  fs::path dir_, pc_;
  bool booted_ = false;
};

enum class Call { Get, Set };

// Threads that keep the driver's request ring busy while they live.
class RingFloods {
 public:
  explicit RingFloods(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { flood(i == 0 ? 0x08 : 0x10); });
  }
  ~RingFloods() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  bool failed() const { return failed_; }

 private:
  void flood(uint32_t pairs) {
    HANDLE device = CreateFileA(quen::DRIVER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
      failed_ = true;
      return;
    }
    const uint32_t codes[] = {quen::IOCTL_RING_REQUEST_1, quen::IOCTL_RING_REQUEST_2, quen::IOCTL_RING_REQUEST_7};
    for (uint32_t i = 0; !stop_; ++i) {
      const uint32_t code = codes[i % 3];
      const uint32_t in[3] = {0, code == quen::IOCTL_RING_REQUEST_7 ? quen::control_id(0x41, quen::BLOCK_FADER, 1) : pairs,
                              code == quen::IOCTL_RING_REQUEST_7 ? i % 68 : 0u};
      uint32_t out = 0;
      DWORD got = 0;
      if (!DeviceIoControl(device, code, const_cast<uint32_t*>(in), sizeof in, &out, sizeof out, &got, nullptr)) {
        failed_ = true;
        break;
      }
    }
    CloseHandle(device);
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::vector<std::thread> threads_;
};

void measure(benchmark::State& state, Call call) {
  const int client = kx_open(nullptr, 0);
  if (client <= 0) {
    state.SkipWithError("the service cannot be reached");
    return;
  }
  std::vector<int64_t> rounds;
  rounds.reserve(1 << 20);
  int value = 0;
  for (auto _ : state) {
    const int64_t t0 = now_ns();
    const int ok = call == Call::Get ? kx_get_control(client, 0, quen::SET_DSP_BUFFER_SIZE, &value)
                                     : kx_set_control(client, 0, quen::SELECT_CLIENT_CARD, 0);
    const int64_t t = now_ns() - t0;
    if (ok != 1) {
      state.SkipWithError("a request failed");
      break;
    }
    if (rounds.size() < rounds.capacity()) rounds.push_back(t);
  }
  kx_close(client);
  if (rounds.empty()) return;
  std::sort(rounds.begin(), rounds.end());
  state.counters["median_us"] = rounds[rounds.size() / 2] / 1000.0;
  state.counters["p99_us"] = rounds[rounds.size() * 99 / 100] / 1000.0;
}

// One machine at a time, kept over the runs Google Benchmark makes of each
// benchmark: the stand-in's first, then the booted one.
std::unique_ptr<FakeMachine> g_fake;
std::unique_ptr<BootedMachine> g_booted;

FakeMachine& fake_machine() {
  if (!g_fake) {
    g_fake = std::make_unique<FakeMachine>();
    // The stand-in makes its objects before it answers; wait (bounded) for them.
    for (int i = 0; i < 5000 && g_fake->started(); ++i) {
      if (const int client = kx_open(nullptr, 0)) {
        kx_close(client);
        break;
      }
      Sleep(1);
    }
  }
  return *g_fake;
}

BootedMachine& booted_machine() {
  if (!g_booted) {
    g_fake.reset();
    g_booted = std::make_unique<BootedMachine>();
  }
  return *g_booted;
}

void BM_KxRoundTripStandInService(benchmark::State& state) {
  if (!fake_machine().started()) {
    state.SkipWithError("cannot start the stand-in service");
    return;
  }
  measure(state, state.range(0) == 0 ? Call::Get : Call::Set);
}
BENCHMARK(BM_KxRoundTripStandInService)->Arg(0)->Arg(1)->ArgName("set")->UseRealTime();

void BM_KxRoundTripBootedService(benchmark::State& state) {
  if (!booted_machine().booted()) {
    state.SkipWithError("the simulated PC did not boot");
    return;
  }
  measure(state, state.range(0) == 0 ? Call::Get : Call::Set);
}
BENCHMARK(BM_KxRoundTripBootedService)->Arg(0)->Arg(1)->ArgName("set")->UseRealTime();

void BM_KxRoundTripBootedServiceRingFlooded(benchmark::State& state) {
  if (!booted_machine().booted()) {
    state.SkipWithError("the simulated PC did not boot");
    return;
  }
  RingFloods floods(2);
  measure(state, state.range(0) == 0 ? Call::Get : Call::Set);
  if (floods.failed()) state.SkipWithError("the driver could not be reached");
}
BENCHMARK(BM_KxRoundTripBootedServiceRingFlooded)->Arg(0)->Arg(1)->ArgName("set")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--serve") return serve();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_fake.reset();
  g_booted.reset();
  return 0;
}
