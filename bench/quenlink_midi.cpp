// The MME driver's MIDI work in one tick, on mailboxes in plain memory: the
// input port taking a full MIDI-in ring (32 bytes of running-status notes)
// through the time-code generator and the parser, and the output port
// moving a short message a tick through its byte ring into the MIDI-out
// ring. Both run on the driver's time-critical tick.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "midi_in_port.h"
#include "midi_out_port.h"

namespace {

using quenlink::MidiRings;

struct Mailboxes {
  alignas(4) std::array<uint8_t, 4096> mib{};
  alignas(4) std::array<uint8_t, 4096> mob{};
  MidiRings rings() { return MidiRings(reinterpret_cast<uintptr_t>(mib.data()), reinterpret_cast<uintptr_t>(mob.data())); }
};

void BM_InputTickWithAFullRing(benchmark::State& state) {
  Mailboxes m;
  uint64_t messages = 0;
  quenlink::MidiInPort port(
      m.rings(), [&](UINT, DWORD_PTR, DWORD_PTR) { ++messages; }, [] { return true; }, 0);
  port.time_code().set(quen::MTC_ENABLE, 1);  // every byte offered to the matcher as well
  port.start(0);
  uint8_t note = 0;
  DWORD now = 0;
  for (auto _ : state) {
    // The DSP fills 32 slots behind the host's read index.
    uint8_t write = m.mib[quen::MIB_MIDI_IN_WRITE_INDEX];
    for (int i = 0; i < 32; ++i) {
      const uint8_t b = i == 0 ? 0x90 : static_cast<uint8_t>(i % 2 ? note++ & 0x7F : 0x40);
      m.mib[quen::midi_slot_offset(quen::MIB_MIDI_IN_RING, write)] = b;
      write = static_cast<uint8_t>((write + 1) % quen::MIDI_IN_SLOTS);
    }
    m.mib[quen::MIB_MIDI_IN_WRITE_INDEX] = write;
    port.poll(++now);
  }
  benchmark::DoNotOptimize(messages);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 32);
}
BENCHMARK(BM_InputTickWithAFullRing);

void BM_OutputTickWithAMessage(benchmark::State& state) {
  Mailboxes m;
  quenlink::MidiOutPort port(m.rings(), [](UINT, DWORD_PTR, DWORD_PTR) {});
  DWORD message = 0x00403C90;
  for (auto _ : state) {
    port.data(message ^= 0x0100);
    port.poll();
    m.mib[quen::MIB_MIDI_OUT_READ_INDEX] = m.mob[quen::MOB_MIDI_OUT_WRITE_INDEX];  // the DSP has read it all
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 3);
}
BENCHMARK(BM_OutputTickWithAMessage);

}  // namespace

BENCHMARK_MAIN();
