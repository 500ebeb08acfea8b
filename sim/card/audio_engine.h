// The DSP's audio engine: the converters run all the time and every stretch
// goes through the mixer; running pairs move frames between the twelve rings
// of the card buffer block and the mixer (playback channels in, record
// channels out), and the engine keeps each pair's position and the levels
// for the meters.
//
// A ring holds 8-byte frames (left word, right word). A running pair at
// position f (frames moved since its start) takes or puts frame f at byte
// (8 f) mod ring size; its position counter reads (f / 32 mod 0x20000) << 8, a
// stopped pair's reads 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "card_config.h"
#include "converters.h"
#include "host_memory.h"
#include "mixer.h"

namespace sim {

class AudioEngine {
 public:
  static constexpr uint32_t kCounterOffset = 2048;  // input pairs, then output pairs, in the MIB
  static constexpr unsigned kChannels = 2 * kPairs;

  AudioEngine(const CardConfig& config, const HostMemory& memory);

  // Where the rings lie on the bus; a ring outside host memory moves nothing.
  void set_ring(bool output, unsigned pair, uint64_t bus_address, uint32_t size);
  // Starts the pairs of the masks (bit n = pair n) below `pairs`; running pairs go on.
  void start(unsigned input_mask, unsigned output_mask, unsigned pairs);
  void stop(unsigned input_mask, unsigned output_mask);
  void stop_all() { stop(0x3F, 0x3F); }
  // The mixer's settings: a message the host sent, or all back as at firmware start.
  void apply(const dsp::Message& message) { mixer_.apply(message); }
  void reset_mix() { mixer_.reset(); }
  bool running(bool output, unsigned pair) const { return pair < kPairs && side(output)[pair].running; }

  // Runs the next `frames` frames: converters, mixer and every running pair.
  void run(uint64_t frames, double rate_hz);
  // Writes the twelve position counters at `mib` + 2048.
  void write_counters(uint8_t* mib) const;
  void flush_outputs();

  // Levels since the last take: per channel the largest magnitude (24-bit).
  struct Levels {
    std::array<uint32_t, kChannels> input{};   // inputs at their meter points
    std::array<uint32_t, kChannels> output{};  // what the outputs play
    std::array<uint32_t, 2> bus{};             // buses 1 and 2
    uint64_t bus_words = 0;                    // ring words moved
  };
  Levels take_levels();

 private:
  struct Pair {
    bool running = false;
    uint64_t position = 0;
    uint64_t ring_bus = 0;
    uint32_t ring_size = 0;
  };
  const std::array<Pair, kPairs>& side(bool output) const { return output ? outputs_ : inputs_; }
  void run_chunk(unsigned frames, double rate_hz);

  const HostMemory& memory_;
  std::array<Pair, kPairs> inputs_{};
  std::array<Pair, kPairs> outputs_{};
  std::array<std::unique_ptr<InputConverter>, kPairs> adc_;
  std::array<std::unique_ptr<OutputConverter>, kPairs> dac_;
  Mixer mixer_;
  // The current stretch: converter frames (interleaved) and the mixer's channels.
  std::vector<int32_t> frames_;
  std::vector<int32_t> loop_;
  Mixer::Block inputs_block_{}, playback_block_{}, outputs_block_{}, records_block_{};
  uint64_t bus_words_ = 0;
};

}  // namespace sim
