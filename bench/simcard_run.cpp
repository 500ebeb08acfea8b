// What four running cards cost the card thread: one millisecond of machine
// time per iteration, every card with all its pairs running (tones in, outputs
// read from the rings), MIBs handed back as the service does; once with the
// mixer at its start (every gain unity) and once with a full mix: every input
// through a level and a pan into bus 1, the monitor mix taking every source,
// outputs fed from the mix and bus 2 through their levels, every input's
// equaliser and compressor at work and the reverb fed by every send.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "card_host.h"

namespace {

using sim::testing::CardHost;

// A full mix: nothing at unity, every source in use.
void mix_everything(CardHost& host) {
  std::vector<uint32_t> routing{0xC5000E, 0x1819, 0x1C1D, 0x1819, 0x1C1D, 0x1819, 0x1B1B,
                                0x0001,   0x1819, 0x0405, 0x1C1D, 0x0809, 0x1B1B, 0x1B1B};
  std::vector<uint32_t> monitor(26, 0);
  monitor[0] = 0xC4001A;
  for (unsigned i = 1; i <= 25; ++i)
    if (i <= 10 || (i >= 13 && i <= 22) || i == 25) monitor[i] = 200 << 8 | 150;
  routing.insert(routing.end(), monitor.begin(), monitor.end());
  host.post(routing);
  std::vector<uint32_t> levels;
  for (uint32_t ch : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 0x41u, 0x42u, 0x43u, 0x44u, 0x45u, 0x46u, 0x47u, 0x48u,
                      0x49u, 0x4Au, 0x81u, 0x82u}) {
    levels.insert(levels.end(), {0xCD0003, (ch - 1) << 8, 0x2D6A86});  // -3 dB
    if (ch <= 10) levels.insert(levels.end(), {0xCF0004, ch - 1, 0x600000, 0x200000});
    if (levels.size() > 56) {
      host.post(levels);
      levels.clear();
    }
  }
  host.post(levels);
  // Every input's equaliser (three one-pole low-passes) and compressor (threshold
  // -48 dBFS, ratio 4: always at work) on.
  for (uint32_t ch = 0; ch < 10; ++ch) {
    std::vector<uint32_t> inserts{0xC80011, ch << 8};
    for (int band = 0; band < 3; ++band) inserts.insert(inserts.end(), {0xE00000, 0, 0x200000, 0, 0});
    inserts.insert(inserts.end(), {0xC70006, ch << 8, 0x27DD8C, 0xA00000, 0x060000, 0x000100});
    host.post(inserts);
  }
  // The reverb on, every input and playback channel sending into it.
  const uint32_t n[] = {7992, 1207, 2225, 8971, 9632, 3350, 3910, 10553, 11590, 4555, 5575, 12128, 13288, 6565,
                        14011, 620, 7223, 3354, 9960, 4836, 4876, 11678, 11729};
  std::vector<uint32_t> taps(53, 0);
  taps[0] = 0xCA0035;
  for (unsigned k = 0; k < 14; ++k) {
    taps[1 + 2 * k] = static_cast<uint32_t>((700 + n[k]) * 0.6);
    taps[2 + 2 * k] = k % 2 ? 0xCE147B : 0x31EB85;  // -0.39, 0.39
  }
  for (unsigned k = 0; k < 9; ++k) taps[29 + k] = static_cast<uint32_t>((700 + n[14 + k]) * 0.6);
  taps[38] = 421;
  for (unsigned k = 0; k < 13; ++k) taps[39 + k] = 171 + 900 * k;
  host.post(taps);
  std::vector<uint32_t> reverb{0xCB000B, 0x6B851F, 0x733333, 0x666666, 0x21EB85, 0x578D4F, 0x246A7F, 0x5B9581, 9,
                               0x000219, 0};
  for (uint32_t ch : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 0x41u, 0x42u, 0x43u, 0x44u, 0x45u, 0x46u})
    reverb.insert(reverb.end(), {0xCE0003, ch - 1, 0x400000});
  host.post(reverb);
}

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

void BM_FourCardsOneMillisecond(benchmark::State& state, bool full_mix) {
  std::vector<std::unique_ptr<CardHost>> cards;
  cards.push_back(running_card(sim::firmware::Family::Vnov, 0x7F32));
  cards.push_back(running_card(sim::firmware::Family::Host, 0x7F30));
  cards.push_back(running_card(sim::firmware::Family::Mira, 0x7F31));
  cards.push_back(running_card(sim::firmware::Family::Vire, 0x7F35));
  for (auto& c : cards) {
    if (!c) {
      state.SkipWithError("a card did not come up");
      return;
    }
    if (full_mix) {
      mix_everything(*c);
      if (!c->next_mib() || c->mib_word(26) == 0 || c->mib_word(27) == 0) {
        state.SkipWithError("the mix did not reach the buses");
        return;
      }
    }
  }
  for (auto _ : state) {
    for (auto& c : cards) {
      c->command(63);
      c->run(1000);
    }
  }
  state.counters["machine_ms_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_FourCardsOneMillisecond, unity, false);
BENCHMARK_CAPTURE(BM_FourCardsOneMillisecond, full_mix, true);

}  // namespace

BENCHMARK_MAIN();
