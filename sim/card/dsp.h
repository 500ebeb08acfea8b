// The card's DSP: its boot loader, the running firmware of one family, the
// mailbox protocol with the host and the periodic work (MIB, audio, MIDI).
//
// Status bits it drives: 3 and 4 toggle for download verdicts and handshakes,
// 4 toggles for every MIB handed to the host, 5 is the probe answer of the
// Nova image. The register window (bits 0 and 1, busy, host-port mode) is the
// card's.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "audio_engine.h"
#include "block_loader.h"
#include "card.h"
#include "card_config.h"
#include "host_memory.h"
#include "midi_port.h"

namespace sim {

class Dsp {
 public:
  static constexpr uint32_t kStatusBit3 = 1u << 3;
  static constexpr uint32_t kStatusBit4 = 1u << 4;
  static constexpr uint32_t kStatusBit5 = 1u << 5;

  static constexpr uint32_t kCmdHandshake = 61;
  static constexpr uint32_t kCmdMibBack = 63;
  static constexpr uint32_t kCmdMobCommit = 77;
  static constexpr uint32_t kCmdAnnounced = 79;
  static constexpr uint32_t kCmdReset = 0x805B;
  static constexpr uint32_t kCmdStart = 0x8001;

  static constexpr uint32_t kAnnounceFirst = 0x20514E4C;
  static constexpr uint32_t kAnnounceLast = 0x204C544F;

  static constexpr uint64_t kPeriodUs = 1000;          // one MIB per period
  static constexpr uint64_t kMaxCatchUpUs = 10'000'000;

  Dsp(const CardConfig& config, const HostMemory& memory);

  uint32_t status() const { return status_; }
  void data(uint32_t word);
  void command(uint32_t command);
  // Whether the card may reach host memory (PCI bus mastering).
  void set_dma(bool enabled) { dma_ = enabled; }
  void run_until(uint64_t now_us);

  // A digital input starts receiving `rate_hz` (0: nothing); a clock taken from it follows.
  void plug(DigitalInput input, uint32_t rate_hz);
  const DigitalInputs& digital_inputs() const { return digital_inputs_; }
  // An instrument plugged into (or pulled from) guitar jack `jack`: the
  // status bit that reports it follows.
  void plug_guitar(unsigned jack, bool plugged);
  GuitarJacks guitars() const { return guitar_jacks_of(status_bits_); }

  void reject_next_block() { loader_.reject_next_block(); }
  void stop_answering(bool stop) { silent_ = stop; }

  std::optional<firmware::Family> firmware() const { return firmware_; }
  const std::deque<DspMessage>& messages() const { return messages_; }
  uint32_t sample_rate_dhz() const { return firmware_ ? rate_dhz_ : 0; }
  uint64_t mibs_written() const { return mibs_; }
  MidiPort& midi() { return midi_; }
  const MidiPort& midi() const { return midi_; }
  void midi_receive(std::span<const uint8_t> bytes) { midi_.receive(bytes, now_us_); }
  void flush_outputs() {
    audio_.flush_outputs();
    midi_.flush();
  }

 private:
  void reset();
  void halt();
  void start_firmware();
  void open_mailboxes();
  void take_mob();
  void act(const DspMessage& m);
  void main_block(const std::vector<uint32_t>& w);
  void set_rate(uint32_t rate_dhz);
  uint32_t clock_rate_dhz() const;
  void rebase_clock();
  void advance(uint64_t until_us);
  void end_of_period();
  void write_mib(uint8_t* mib);
  void write_counters();
  uint8_t* dma(uint64_t bus, size_t length) const { return dma_ ? memory_.translate(bus, length) : nullptr; }
  MidiPort::TimeCode time_code() const;
  unsigned pairs() const;
  bool has_midi() const;

  const CardConfig& config_;
  const HostMemory& memory_;
  bool dma_ = true;
  BlockLoader loader_;
  std::optional<firmware::Family> firmware_;
  uint32_t status_ = 0;

  std::vector<uint32_t> announcing_;                  // announcement words so far
  std::optional<std::array<uint32_t, 6>> announced_;  // a whole announcement, waiting for 79
  bool mailboxes_ = false;
  uint64_t mib_bus_ = 0;
  uint64_t mob_bus_ = 0;
  bool dsp_owns_mib_ = false;
  bool silent_ = false;
  uint64_t mibs_ = 0;
  uint64_t mailbox_words_ = 0;  // words of the mailboxes and counters moved since the last MIB

  // Time: machine time, and the sample clock counted from a rebase point.
  bool powered_ = false;
  uint64_t now_us_ = 0;
  uint32_t rate_dhz_ = 480000;
  uint32_t clock_word_ = 8;  // the main block's clock source (word 25 bits 0-3) and rate word
  uint32_t rate_word_ = 0;
  DigitalInputs digital_inputs_;
  uint32_t status_bits_;  // those of the description, with the guitar jacks' as plugged
  uint64_t epoch_us_ = 0;
  uint64_t epoch_frames_ = 0;
  uint64_t frames_ = 0;  // since the firmware started

  AudioEngine audio_;
  MidiPort midi_;
  std::deque<DspMessage> messages_;
};

}  // namespace sim
