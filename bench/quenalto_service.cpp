// The persistence service on simulated PCs running in real time (clock rate 1)
// with the default four cards:
//   RequestRoundTrip   one client request (a control read) from a process of
//                      the machine to the booted service and back; median and
//                      99th percentile (target: 20 us median)
//   ServiceCpu         the service process's CPU time while its four cards are
//                      idle, in percent of one core (target: 2 % or less), and
//                      the kernel host's beside it
//   TickLateness       how late in its period the 1 ms service tick runs,
//                      doing its real work for four cards through the kernel
//                      driver (median, 99th percentile and worst; target: 99th
//                      under 200 us), how long that work takes (target: under
//                      50 us) and the periods a late tick skipped
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "in_process_card_system.h"
#include "process_identity.h"
#include "quen/control_id.h"
#include "quenalto_pc.h"
#include "service_child.h"
#include "service_client.h"

namespace {

using namespace quenalto_test;
using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The pid of the machine's process whose command name starts with `command_prefix`.
pid_t machine_pid(const fs::path& root, const std::string& command_prefix) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    std::getline(comm, command);
    if (command.rfind(command_prefix, 0) != 0) continue;
    const pid_t pid = std::stoi(name);
    if (k32::process_environment_value(pid, "SIMPC_ROOT") == root.string()) return pid;
  }
  return -1;
}

// User and system CPU time of a process, in seconds.
double cpu_seconds(pid_t pid) {
  const std::string stat = k32::read_process_file(pid, "stat").value_or("");
  if (stat.rfind(')') == std::string::npos) return 0;
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 13; ++i) fields >> field;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The booted machine of the first two benchmarks, made when first needed.
std::unique_ptr<QuenaltoPc> g_booted;
QuenaltoPc* booted() {
  if (!g_booted) {
    g_booted = std::make_unique<QuenaltoPc>(PcOptions{.clock_rate = 1});
    if (!g_booted->error().empty()) std::fprintf(stderr, "no machine: %s\n", g_booted->error().c_str());
  }
  return g_booted.get();
}

void RequestRoundTrip(benchmark::State& state) {
  QuenaltoPc* pc = booted();
  ServiceClient client;
  if (!pc->error().empty() || !client.connect()) {
    state.SkipWithError("the service is not running");
    return;
  }
  const uint32_t id = client.open(nullptr);
  std::vector<double> us;
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(client.get(id, 0, 0x010401));
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  client.close(id);
  state.counters["median_us"] = percentile(us, 0.5);
  state.counters["p99_us"] = percentile(us, 0.99);
}
BENCHMARK(RequestRoundTrip)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void ServiceCpu(benchmark::State& state) {
  QuenaltoPc* pc = booted();
  const pid_t pid = pc->error().empty() ? machine_pid(pc->root(), "quenalto.exe") : -1;
  // The kernel host's share: its connection threads answer the service's calls
  // (its card thread runs the simulated cards, idle service or not).
  const pid_t kernel = pc->error().empty() ? machine_pid(pc->root(), "quenalto_test_k") : -1;
  if (pid < 0) {
    state.SkipWithError("no service process");
    return;
  }
  double percent = 0, kernel_percent = 0;
  for (auto _ : state) {
    const double cpu = cpu_seconds(pid);
    const double kernel_cpu = kernel > 0 ? cpu_seconds(kernel) : 0;
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    percent = 100 * (cpu_seconds(pid) - cpu) / wall;
    if (kernel > 0) kernel_percent = 100 * (cpu_seconds(kernel) - kernel_cpu) / wall;
  }
  state.counters["cpu_percent"] = percent;
  state.counters["kernel_host_cpu_percent"] = kernel_percent;
}
BENCHMARK(ServiceCpu)->Iterations(1)->Unit(benchmark::kSecond);

// The service's tick, timed: how far into its period each tick starts, and
// how long the tick's work takes.
struct TickTimes {
  void around(const std::function<void()>& tick) {
    const auto now = Clock::now();
    if (!started) {
      first = now;
      started = true;
    }
    // Against its own period of the grid the first tick set: a period
    // that was skipped is counted by the tick source, not here.
    const double since_us = std::chrono::duration<double, std::micro>(now - first).count();
    // Centred on the grid point: a tick a little early is a little early, not a period late.
    const double late = since_us - 1000.0 * std::floor((since_us + 500.0) / 1000.0);
    tick();
    const double cost = std::chrono::duration<double, std::micro>(Clock::now() - now).count();
    if (late_us.size() < kSamples) {
      late_us.push_back(late);
      cost_us.push_back(cost);
    }
  }
  static constexpr size_t kSamples = 10000;
  std::vector<double> late_us;
  std::vector<double> cost_us;
  Clock::time_point first;
  bool started = false;
};

// The figures of TickLateness, as its measuring process prints them.
struct TickFigures {
  double median_us = 0, p99_us = 0, max_us = 0, tick_median_us = 0, tick_p99_us = 0, periods_skipped = 0;
};

// Runs the service's card system in this process on the machine of
// SIMPC_ROOT and prints its figures, or "error WHY". This process must have
// the service's account: the service manager started it.
int measure_ticks() {
  TickTimes ticks;
  ticks.late_us.reserve(TickTimes::kSamples);
  ticks.cost_us.reserve(TickTimes::kSamples);
  quenalto_testing::InProcessCardSystem system([&ticks](const std::function<void()>& tick) { ticks.around(tick); });
  if (system.open() != 0) {
    std::printf("error no kernel host\n");
    return 1;
  }
  if (system.start() != 0) {
    std::printf("error the cards did not come up\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(TickTimes::kSamples + 500));
  system.stop();
  // The first ones set the cards up.
  const size_t skip = std::min<size_t>(100, ticks.late_us.size());
  std::vector<double> late(ticks.late_us.begin() + skip, ticks.late_us.end());
  std::vector<double> cost(ticks.cost_us.begin() + skip, ticks.cost_us.end());
  std::printf("figures %f %f %f %f %f %f\n", percentile(late, 0.5), percentile(late, 0.99),
              late.empty() ? 0 : *std::max_element(late.begin(), late.end()), percentile(cost, 0.5),
              percentile(cost, 0.99), static_cast<double>(system.periods_skipped()));
  return 0;
}

constexpr const char* kMeasureTicks = "--measure-ticks";

void TickLateness(benchmark::State& state) {
  // The service's card system in a process of its own that the service
  // manager runs with the service's account, on a machine with no service of
  // its own (and no other machine running beside it).
  g_booted.reset();
  QuenaltoPc pc({.clock_rate = 1, .kernel_only = true});
  if (!pc.error().empty()) {
    state.SkipWithError("no kernel host");
    return;
  }
  HKEY service = nullptr;
  const DWORD disabled = SERVICE_DISABLED;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Quenaltopm", 0, KEY_SET_VALUE,
                    &service) == ERROR_SUCCESS) {
    RegSetValueExA(service, "Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&disabled), sizeof disabled);
    RegCloseKey(service);
  }
  test_support::ServiceManagerProcess manager(pc.root());
  if (!manager.running()) {
    state.SkipWithError("no service manager");
    return;
  }
  TickFigures f;
  for (auto _ : state) {
    test_support::ServiceChild measuring(pc.root(), "bench_quenalto_service", {kMeasureTicks}, "LocalSystem", {},
                                         pc.root() / "measure-ticks.stderr");
    const std::string said = measuring.read_line(std::chrono::minutes(2)).value_or("error no figures");
    std::istringstream words(said);
    std::string kind;
    words >> kind >> f.median_us >> f.p99_us >> f.max_us >> f.tick_median_us >> f.tick_p99_us >> f.periods_skipped;
    if (kind != "figures" || !words) {
      state.SkipWithError(said.c_str());
      return;
    }
    measuring.wait();
  }
  state.counters["median_us"] = f.median_us;
  state.counters["p99_us"] = f.p99_us;
  state.counters["max_us"] = f.max_us;
  // Every card hands over a MIB each millisecond: the tick's work for four busy cards (target: under 50 us).
  state.counters["tick_median_us"] = f.tick_median_us;
  state.counters["tick_p99_us"] = f.tick_p99_us;
  state.counters["periods_skipped"] = f.periods_skipped;
}
BENCHMARK(TickLateness)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == kMeasureTicks) return measure_ticks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  g_booted.reset();
  benchmark::Shutdown();
  return 0;
}
