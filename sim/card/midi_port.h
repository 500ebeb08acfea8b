// The DSP side of the MIDI rings in the mailboxes, and its answers to time-code
// position requests.
//
// MIDI-out (host to DSP): 9 slots at MOB + 2048, the host's write index in byte
// MOB + 2061, the DSP's read index in byte MIB + 2141. MIDI-in (DSP to host):
// 33 slots at MIB + 2096, the DSP's write index in byte MIB + 2142, the host's
// read index in byte MOB + 2062. Slot i of a ring is byte 4 (i / 3) + i % 3 + 1.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace sim {

class MidiPort {
 public:
  // Where the time code stands when a request comes.
  struct TimeCode {
    uint32_t position;  // sample frames
    uint32_t rate_hz;
    bool running;
  };

  explicit MidiPort(bool loopback) : loopback_(loopback) {}

  // Both of the DSP's indices back to 0, pending bytes dropped.
  void reset();
  // Drains MIDI-out up to the host's write index and fills MIDI-in up to the
  // host's read index; publishes the DSP's indices.
  void serve(uint8_t* mib, const uint8_t* mob, const TimeCode& time_code);
  void publish(uint8_t* mib) const;

  // Bytes arriving at the card's MIDI input.
  void receive(std::span<const uint8_t> bytes);
  // Every byte the card's MIDI output has sent (the first 1 MiB).
  const std::vector<uint8_t>& sent() const { return sent_; }

  // The 17-byte position report for `time_code`.
  static std::vector<uint8_t> report(const TimeCode& time_code);

 private:
  void output_byte(uint8_t byte, const TimeCode& time_code);

  bool loopback_;
  uint8_t out_read_ = 0;  // next MIDI-out slot the DSP reads
  uint8_t in_write_ = 0;  // next MIDI-in slot the DSP writes
  std::deque<uint8_t> pending_in_;
  std::vector<uint8_t> sent_;
  size_t request_matched_ = 0;  // bytes of a position request seen in a row
};

}  // namespace sim
