// The DSP's audio engine: moves frames between the twelve rings of the card
// buffer block and the converters while their pairs run, keeps each pair's
// position, and measures the levels for the meters.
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
  bool running(bool output, unsigned pair) const { return pair < kPairs && side(output)[pair].running; }

  // Moves the next `frames` frames of every running pair.
  void run(uint64_t frames, double rate_hz);
  // Writes the twelve position counters at `mib` + 2048.
  void write_counters(uint8_t* mib) const;
  void flush_outputs();

  // Levels since the last take: per channel the largest magnitude (24-bit).
  struct Levels {
    std::array<uint32_t, kChannels> input{};
    std::array<uint32_t, kChannels> output{};
    uint64_t bus_words = 0;  // ring words moved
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
  void measure(const int32_t* frames, unsigned count, uint32_t* levels);

  const HostMemory& memory_;
  std::array<Pair, kPairs> inputs_{};
  std::array<Pair, kPairs> outputs_{};
  std::array<std::unique_ptr<InputConverter>, kPairs> adc_;
  std::array<std::unique_ptr<OutputConverter>, kPairs> dac_;
  std::array<std::vector<int32_t>, kPairs> played_;  // each output pair's frames of the current chunk
  Levels levels_;
};

}  // namespace sim
