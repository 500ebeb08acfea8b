// What four running cards cost the card thread: one millisecond of machine
// time per iteration, every card with all its pairs running (tones in, outputs
// read from the rings), MIBs handed back as the service does.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../card/tests/card_host.h"

namespace {

using sim::testing::CardHost;

std::unique_ptr<CardHost> running_card(sim::firmware::Family family, uint16_t subsystem) {
  sim::CardConfig config;
  config.subsystem_id = subsystem;
  if (subsystem == 0x7F32) config.board = sim::Board::Nova;
  for (auto& in : config.inputs) in = {sim::InputSource::Kind::Tone, 1000, -6, {}, 0};
  auto host = std::make_unique<CardHost>(config);
  if (!host->bring_up(family)) return nullptr;
  host->post(host->main_block());
  host->start_pairs(0x3F, 0x3F);
  return host;
}

void BM_FourCardsOneMillisecond(benchmark::State& state) {
  std::vector<std::unique_ptr<CardHost>> cards;
  cards.push_back(running_card(sim::firmware::Family::Vnov, 0x7F32));
  cards.push_back(running_card(sim::firmware::Family::Host, 0x7F30));
  cards.push_back(running_card(sim::firmware::Family::Mira, 0x7F31));
  cards.push_back(running_card(sim::firmware::Family::Vire, 0x7F35));
  for (auto& c : cards)
    if (!c) {
      state.SkipWithError("a card did not come up");
      return;
    }
  for (auto _ : state) {
    for (auto& c : cards) {
      c->command(63);
      c->run(1000);
    }
  }
  state.counters["machine_ms_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FourCardsOneMillisecond);

}  // namespace

BENCHMARK_MAIN();
