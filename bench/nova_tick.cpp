// The Nova panel's 70 ms tick on a booted machine (the default four cards,
// the service's own tick running): the panel runs one tick when asked and
// says how long it took (the guitar flags, lamps and measured clock, the 22
// meters in one request through the client library, their partial redraws,
// read-outs, clip lamps and needles). Counters: p50, p99 and worst in
// microseconds, and p99 as a share of the 70 ms period.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "kx_pc.h"
#include "test_processes.h"

namespace {

namespace fs = std::filesystem;
constexpr UINT kTimedTick = WM_APP + 22;
constexpr double kPeriodUs = 70000;

void BM_NovaTickOnABootedMachine(benchmark::State& state) {
  kx_system_test::KxPc pc("");
  if (!pc.error().empty()) {
    state.SkipWithError(pc.error().c_str());
    return;
  }
  test_support::ChildProcess panel(kx_system_test::bin_dir() / "Nova", {},
                                   test_support::Environment{{machine::kRootVariable, pc.root().string()}});
  HWND view = nullptr;
  test_support::eventually([&] {
    HWND frame = FindWindowA(nullptr, "Vireo Nova  Control Panel");
    view = frame ? GetDlgItem(frame, 0xE900) : nullptr;
    return view != nullptr && SendMessageA(view, kTimedTick, 0, 0) >= 0;
  });
  if (view == nullptr) {
    state.SkipWithError("the panel did not open");
    return;
  }
  std::vector<double> us;
  for (auto _ : state) {
    LRESULT ns = SendMessageA(view, kTimedTick, 0, 0);
    if (ns < 0) {  // the panel's own tick was running: ask again
      state.SetIterationTime(0);
      continue;
    }
    us.push_back(static_cast<double>(ns) / 1000.0);
    state.SetIterationTime(static_cast<double>(ns) / 1e9);
  }
  if (us.empty()) {
    state.SkipWithError("no tick was timed");
    return;
  }
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))]; };
  state.counters["ticks"] = static_cast<double>(us.size());
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["worst_us"] = us.back();
  state.counters["p99_of_period"] = at(0.99) / kPeriodUs;
}
BENCHMARK(BM_NovaTickOnABootedMachine)->Iterations(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
