// A simulated PCI audio card: its identity and configuration header, its four
// registers, and the DSP firmware model behind them that moves audio between
// the card buffer block in host memory and the card's converters.
//
// The kernel host owns the cards of its machine. It routes config-space and
// register accesses here synchronously (the access itself is the event), gives
// each card the common buffer the driver allocated for it, and lets the card
// run on the machine clock.
//
// Every member is safe to call from several threads; the card's behaviour
// depends only on the sequence of calls and the times given to run_until.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "card_config.h"
#include "firmware_image.h"

namespace sim {


// One message the DSP took from the outbound mailbox: its code (bits 16-23 of
// the header) and its words as DSP words (24 bits, header first).
struct DspMessage {
  uint32_t code = 0;
  std::vector<uint32_t> words;
  uint64_t time_us = 0;  // machine time it was taken
};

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
  // While memory decoding is off (config command bit 1) it reads all ones.
  static constexpr uint32_t kRegisterWindowSize = 0x20;
  static constexpr uint32_t kControl = 0x10;
  static constexpr uint32_t kStatus = 0x14;
  static constexpr uint32_t kCommand = 0x18;
  static constexpr uint32_t kData = 0x1C;
  uint32_t register_read(uint32_t offset);
  void register_write(uint32_t offset, uint32_t value);

  // Host memory the card reaches by DMA: the common buffer of the card buffer
  // block, at `host` in the kernel host and `bus_address` on the PCI bus.
  // Bus addresses the firmware is given are translated back through this.
  void attach_host_memory(void* host, uint64_t bus_address, size_t length);
  void detach_host_memory();

  // Runs the card up to machine time `now_us` (DSP periods, audio, MIDI,
  // time code). The kernel host calls it from its card thread. The first call
  // only sets the card's clock; a gap of more than 10 s is not caught up.
  void run_until(uint64_t now_us);

  // --- What the card shows tests and tools ---
  const CardConfig& config() const;
  std::optional<firmware::Family> running_firmware() const;
  // Every message the DSP took (the latest 4096), oldest first.
  std::vector<DspMessage> messages() const;
  std::optional<DspMessage> last_message(uint32_t code) const;
  // The sample clock in 0.1 Hz; 0 without a clock.
  uint32_t sample_rate_dhz() const;
  uint64_t mibs_written() const;
  // Bytes the card's MIDI output has sent; bytes to arrive at its MIDI input.
  std::vector<uint8_t> midi_sent() const;
  void midi_receive(std::span<const uint8_t> bytes);
  // What a digital input receives (a rate in Hz; 0: nothing), as from a cable
  // plugged in or pulled out while the machine runs. A clock taken from that
  // input follows at once.
  void plug(DigitalInput input, uint32_t rate_hz);
  DigitalInputs digital_inputs() const;
  // An instrument plugged into or pulled from a guitar jack (status bits 13, 14).
  void plug_guitar(unsigned jack, bool plugged);
  GuitarJacks guitars() const;
  // Brings output files up to date (they are also finished when the card goes).
  void flush_outputs();

  // --- Test hooks ---
  // Keeps the command register busy; commands written meanwhile wait (the
  // last one) until the hold ends.
  void hold_command_busy(bool hold);
  // The next download block that ends is rejected, whatever it holds.
  void reject_next_block();
  // The DSP stops handing over MIBs (everything else goes on).
  void stop_answering(bool stop);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
