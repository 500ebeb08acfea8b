// The ASIO driver's buffer switch:
//  - BM_SwitchLatenessOnTheCardClock: asiohost streams through every pair of a
//    Vireo Nova and a Vireo Kappa at the smallest buffer size on a booted
//    machine running in real time; for every switch, how far the card had
//    moved past the switch point when the driver made it (p50, p99 and worst,
//    in microseconds of card time) and how many switches were missing.
//  - BM_SwitchCopyForAllChannelsOfTwoCards: the copies of one switch for the
//    16 input and 16 output channels of those two cards, on rings in memory.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "asio_channel.h"
#include "asio_pc.h"

namespace {

using asio_test::Host;
using asio_test::word_after;
namespace fs = std::filesystem;

constexpr int kSmallestBuffer = 128;

// A machine of the two cards, booted at clock rate 1; empty when it fails.
fs::path boot_two_cards(const fs::path& dir) {
  const fs::path root = dir / "pc";
  const fs::path log = dir / "simpc.log";
  if (kx_system_test::simpc({"create", root.string()}, log) != 0) return {};
  std::ofstream(root / "machine.ini")
      << "[machine]\nclock_rate = 1\n\n[services]\nstart_timeout_ms = 300000\n\n"
      << "[card0]\nslot = 1\nsubsystem_id = 0x7F32\nboard = nova\ndsp_version = 0x0203\ninput1 = tone 1000 -12\n\n"
      << "[card1]\nslot = 4\nsubsystem_id = 0x7F35\nstatus_bits = 0x400000\ndsp_version = 0x0301\n";
  std::error_code ignored;
  fs::remove(root / "run" / "objects", ignored);
  fs::remove_all(root / "run" / "mappings", ignored);
  if (kx_system_test::simpc({"--root", root.string(), "boot", "--owner", std::to_string(::getpid())}, log) != 0) return {};
  machine::set_root(root);
  return root;
}

void BM_SwitchLatenessOnTheCardClock(benchmark::State& state) {
  char pattern[] = "/tmp/asio-bench-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  const fs::path root = boot_two_cards(dir);
  if (root.empty()) {
    state.SkipWithError("the machine did not boot");
    return;
  }
  const int client = kx_open(nullptr, 0);
  kx_set_control(client, 0, quen::SET_DSP_BUFFER_SIZE, kSmallestBuffer);
  const int64_t switches = state.range(0) * 44100 / kSmallestBuffer;
  std::string all = "0";
  for (int c = 1; c < 16; ++c) all += "," + std::to_string(c);
  std::vector<double> lateness_us;
  int64_t missing = 0;
  for (auto _ : state) {
    Host host({"--outputs", all, "--inputs", all, "--switches", std::to_string(switches)});
    host.wait();
    const auto lines = host.lines_starting("switch ");
    const std::string rate_line = host.lines_starting("rate ").empty() ? "rate 44100" : host.lines_starting("rate ")[0];
    const double rate = std::atof(rate_line.c_str() + 5);
    int64_t n = 0;
    for (const auto& line : lines) {
      ++n;
      const int64_t sample = word_after(line, "sample");
      if (sample != (n - 1) * kSmallestBuffer) ++missing;
      lateness_us.push_back((word_after(line, "position") - sample) * 1e6 / rate);
    }
    missing += switches - n;
  }
  kx_close(client);
  kx_system_test::simpc({"--root", root.string(), "shutdown"}, dir / "simpc.log");
  machine::set_root({});
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (lateness_us.empty()) {
    state.SkipWithError("no switches");
    return;
  }
  std::sort(lateness_us.begin(), lateness_us.end());
  auto at = [&](double q) { return lateness_us[std::min(lateness_us.size() - 1, static_cast<size_t>(q * lateness_us.size()))]; };
  state.counters["switches"] = static_cast<double>(lateness_us.size());
  state.counters["late_p50_us"] = at(0.50);
  state.counters["late_p99_us"] = at(0.99);
  state.counters["late_worst_us"] = lateness_us.back();
  state.counters["missing"] = static_cast<double>(missing);
}
BENCHMARK(BM_SwitchLatenessOnTheCardClock)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

struct RingBlock {
  std::vector<uint32_t> words = std::vector<uint32_t>(0x10000 / 4);
  volatile uint32_t counter = 0;
  quenasio::PairPlace place() { return {reinterpret_cast<uint8_t*>(words.data()), 0x10000, &counter}; }
};

void BM_SwitchCopyForAllChannelsOfTwoCards(benchmark::State& state) {
  const int32_t frames = static_cast<int32_t>(state.range(0));
  const ASIOSampleType type = state.range(1) == 16 ? ASIOSTInt16LSB : ASIOSTInt32LSB;
  std::vector<std::unique_ptr<RingBlock>> rings;
  std::vector<std::unique_ptr<quenasio::AsioChannel>> channels;
  for (int pair = 0; pair < 16; ++pair) {
    rings.push_back(std::make_unique<RingBlock>());
    if (pair < 8)
      channels.push_back(std::make_unique<quenasio::AsioInputChannel>(rings.back()->place(), "card", 0, 1u << 8));
    else
      channels.push_back(std::make_unique<quenasio::AsioOutputChannel>(rings.back()->place(), "card", 0, 1u));
    void* halves[2];
    channels.back()->create_buffers(0, type, frames, halves);
    channels.back()->create_buffers(1, type, frames, halves);
    channels.back()->reset(0);
  }
  int half = 0;
  for (auto _ : state) {
    for (auto& ch : channels) {
      ch->copy_half(half);
      ch->advance();
    }
    half ^= 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 32 * frames);
}
BENCHMARK(BM_SwitchCopyForAllChannelsOfTwoCards)->Args({128, 16})->Args({128, 32})->Args({2048, 16})->Args({2048, 32});

}  // namespace

BENCHMARK_MAIN();
