// Round trip of an event ping-pong between two processes of one machine:
// this process sets "ping" and waits for "pong"; a copy of this program,
// started with --pong, waits for "ping" and sets "pong".
//
// Reports the median and 99th percentile round trip as counters.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine.h"

// Measures how long two processes take to wake each other through a pair of named events. The
// benchmark makes a temporary machine, the events and a shared "stop" word, and only then spawns
// the copy, because pong opens these objects and exits with 2 if one is absent. At the end it sets
// the word, wakes the copy once more and reaps it.
extern char** environ;

namespace {

constexpr DWORD kLongWait = 30000;

int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// The answering side, in the other process. The first word of "stop" ends it.
int pong() {
  HANDLE ping = OpenEventA(SYNCHRONIZE, FALSE, "ping");
  HANDLE reply = OpenEventA(EVENT_MODIFY_STATE, FALSE, "pong");
  HANDLE stop_map = OpenFileMappingA(FILE_MAP_READ, FALSE, "stop");
  if (!ping || !reply || !stop_map) return 2;
  auto* stop = static_cast<volatile LONG*>(MapViewOfFile(stop_map, FILE_MAP_READ, 0, 0, 0));
  for (;;) {
    // The bounded wait ends this process with 3 after 30 seconds without a ping, for instance when
    // the benchmark side has died.
    if (WaitForSingleObject(ping, kLongWait) != WAIT_OBJECT_0) return 3;
    if (*stop) return 0;
    SetEvent(reply);
  }
}

void BM_EventPingPongBetweenProcesses(benchmark::State& state) {
  char pattern[] = "/tmp/k32-pingpong-XXXXXX";
  std::filesystem::path root = ::mkdtemp(pattern);
  std::ofstream(root / "machine.ini") << "[machine]\nclock_rate = 1\n";
  machine::set_root(root);

  // Auto-reset and initially unset: each successful wait consumes the signal, so the next round
  // blocks until a new SetEvent.
  HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, "ping");
  HANDLE reply = CreateEventA(nullptr, FALSE, FALSE, "pong");
  // Memory backed by the paging file starts zeroed, so the stop word reads 0 until the benchmark
  // sets it.
  HANDLE stop_map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "stop");
  auto* stop = static_cast<volatile LONG*>(MapViewOfFile(stop_map, FILE_MAP_WRITE, 0, 0, 0));

  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string flag = "--pong";
  char* argv[] = {exe.data(), flag.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, environ) != 0) {
    state.SkipWithError("cannot start the answering process");
    return;
  }

  std::vector<int64_t> rounds;
  rounds.reserve(1 << 20);
  for (auto _ : state) {
    int64_t t0 = now_ns();
    SetEvent(ping);
    if (WaitForSingleObject(reply, kLongWait) != WAIT_OBJECT_0) {
      state.SkipWithError("no answer");
      break;
    }
    // Rounds beyond the reserved capacity are run but not recorded, so the vector never
    // reallocates during the loop.
    if (rounds.size() < rounds.capacity()) rounds.push_back(now_ns() - t0);
  }

  *stop = 1;
  // pong reads the stop word only after a wake-up, so the word is written first. Without this last
  // ping, waitpid would block until the child's own wait timed out.
  SetEvent(ping);
  int status = 0;
  ::waitpid(child, &status, 0);
  UnmapViewOfFile(const_cast<LONG*>(stop));
  CloseHandle(stop_map);
  CloseHandle(reply);
  CloseHandle(ping);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);

  if (!rounds.empty()) {
    std::sort(rounds.begin(), rounds.end());
    state.counters["median_us"] = rounds[rounds.size() / 2] / 1000.0;
    state.counters["p99_us"] = rounds[rounds.size() * 99 / 100] / 1000.0;
  }
}
// Both sides mostly sleep in waits, so CPU time would understate a round trip.
BENCHMARK(BM_EventPingPongBetweenProcesses)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--pong") == 0) return pong();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
