// The 1 ms multimedia timer while every core of the machine is busy: its mean
// period, and how late its callbacks come. Lateness is measured against the
// ideal schedule (a whole number of periods after the earliest callback), so
// it is what the audio drivers' buffer switch would see.
#include <windows.h>
#include <mmsystem.h>

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kCallbacks = 5000;
constexpr int64_t kPeriodNs = 1'000'000;

int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Record {
  std::vector<int64_t> at = std::vector<int64_t>(kCallbacks);
  std::atomic<int> count{0};
  std::mutex mutex;
  std::condition_variable done;
};

void CALLBACK OnTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* r = reinterpret_cast<Record*>(user);
  int i = r->count.load(std::memory_order_relaxed);
  if (i >= kCallbacks) return;
  r->at[i] = now_ns();
  r->count.store(i + 1, std::memory_order_release);
  if (i + 1 == kCallbacks) {
    std::lock_guard lock(r->mutex);
    r->done.notify_all();
  }
}

// Argument: how many cores are kept busy (-1: all of them, -2: all but one).
void BM_OneMillisecondTimerUnderLoad(benchmark::State& state) {
  unsigned all = std::max(1u, std::thread::hardware_concurrency());
  long n = static_cast<long>(state.range(0));
  unsigned cores = n < 0 ? static_cast<unsigned>(std::max(0L, static_cast<long>(all) + 1 + n)) : static_cast<unsigned>(n);
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < cores; ++i)
      load.emplace_back([&] {
        volatile uint64_t x = 0;
        while (!stop.load(std::memory_order_relaxed)) x = x + 1;
      });
    Record r;
    timeBeginPeriod(1);
    UINT id = timeSetEvent(1, 1, OnTick, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC);
    {
      std::unique_lock lock(r.mutex);
      r.done.wait(lock, [&] { return r.count.load() >= kCallbacks; });
    }
    timeKillEvent(id);
    timeEndPeriod(1);
    stop = true;
    for (auto& t : load) t.join();

    int64_t baseline = INT64_MAX;
    for (int k = 0; k < kCallbacks; ++k) baseline = std::min(baseline, r.at[k] - k * kPeriodNs);
    std::vector<int64_t> late(kCallbacks);
    for (int k = 0; k < kCallbacks; ++k) late[k] = r.at[k] - k * kPeriodNs - baseline;
    std::sort(late.begin(), late.end());
    double mean_period_us = double(r.at[kCallbacks - 1] - r.at[0]) / (kCallbacks - 1) / 1000.0;
    state.counters["cores_loaded"] = cores;
    state.counters["mean_period_us"] = mean_period_us;
    state.counters["lateness_p50_us"] = double(late[kCallbacks / 2]) / 1000.0;
    state.counters["lateness_p99_us"] = double(late[kCallbacks * 99 / 100]) / 1000.0;
    state.counters["lateness_max_us"] = double(late.back()) / 1000.0;
  }
}
BENCHMARK(BM_OneMillisecondTimerUnderLoad)->Arg(0)->Arg(-2)->Arg(-1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
