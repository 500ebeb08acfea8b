// The MME driver's sample conversion on its main path: 16-bit stereo
// application data into a card's ring (and back), one ring of 64 KiB at a
// time. Bytes processed are application bytes; the target is 1 GB/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "convert.h"

namespace {

constexpr size_t kRingBytes = 0x10000;

void BM_PlaybackStereo16(benchmark::State& state) {
  std::vector<int16_t> app(kRingBytes / 4);
  for (size_t i = 0; i < app.size(); ++i) app[i] = static_cast<int16_t>(i * 37);
  std::vector<uint32_t> ring(kRingBytes / 4);
  for (auto _ : state) {
    quenlink::ConvertSamples(app.data(), ring.data(), kRingBytes, 2, quenlink::APP_TO_RING_STEREO);
    benchmark::DoNotOptimize(ring.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRingBytes / 2);
}
BENCHMARK(BM_PlaybackStereo16);

void BM_RecordingStereo16(benchmark::State& state) {
  std::vector<uint32_t> ring(kRingBytes / 4);
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<uint32_t>(i * 0x9E3779B9u);
  std::vector<int16_t> app(kRingBytes / 4);
  for (auto _ : state) {
    quenlink::ConvertSamples(ring.data(), app.data(), kRingBytes, 2, quenlink::RING_TO_APP_STEREO);
    benchmark::DoNotOptimize(app.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRingBytes / 2);
}
BENCHMARK(BM_RecordingStereo16);

}  // namespace

BENCHMARK_MAIN();
