// The card's PCI configuration space: a type-0 header in the first 64 bytes,
// nothing behind it. The card comes up as the firmware of the PC left it
// (BAR0 assigned, memory decoding and bus mastering on); a DSP reset loses
// that setup, which the host must write back.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

struct CardConfig;

class PciConfig {
 public:
  static constexpr unsigned kSize = 256;
  static constexpr uint16_t kMemorySpace = 0x0002;
  static constexpr uint16_t kBusMaster = 0x0004;

  explicit PciConfig(const CardConfig& config);

  uint32_t read(unsigned offset, unsigned size) const;
  void write(unsigned offset, unsigned size, uint32_t value);

  // What a DSP reset does to the header: command, BAR0, cache line size,
  // latency timer and interrupt line return to their unconfigured values.
  void scramble();

  bool memory_enabled() const { return command() & kMemorySpace; }
  bool bus_master() const { return command() & kBusMaster; }

 private:
  uint16_t command() const { return static_cast<uint16_t>(bytes_[4] | bytes_[5] << 8); }
  void write_byte(unsigned offset, uint8_t value);

  std::array<uint8_t, kSize> bytes_{};
};

}  // namespace sim
