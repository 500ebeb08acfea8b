// A simulated PCI audio card: its identity and configuration header, its four
// registers, and the DSP firmware model behind them that moves audio between
// the card buffer block in host memory and the card's converters.
//
// The kernel host owns the cards of its machine. It routes config-space and
// register accesses here synchronously (the access itself is the event), gives
// each card the common buffer the driver allocated for it, and lets the card
// run on the machine clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sim {

struct CardConfig;  // one card of the machine description (sim/machine)

class Card {
 public:
  explicit Card(const CardConfig& config);
  ~Card();
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

  // PCI configuration space (the 64-byte header and the rest of the 256 bytes).
  // Accesses of 1, 2 or 4 bytes; out-of-range offsets read as all ones and ignore writes.
  uint32_t config_read(unsigned offset, unsigned size) const;
  void config_write(unsigned offset, unsigned size, uint32_t value);

  // The register window behind BAR0: 32-bit accesses at byte offsets.
  static constexpr uint32_t kRegisterWindowSize = 0x20;
  uint32_t register_read(uint32_t offset);
  void register_write(uint32_t offset, uint32_t value);

  // Host memory the card reaches by DMA: the common buffer of the card buffer
  // block, at `host` in the kernel host and `bus_address` on the PCI bus.
  // Bus addresses the firmware is given are translated back through this.
  void attach_host_memory(void* host, uint64_t bus_address, size_t length);
  void detach_host_memory();

  // Runs the card up to machine time `now_us` (DSP periods, audio, MIDI,
  // time code). The kernel host calls it from its card thread.
  void run_until(uint64_t now_us);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
