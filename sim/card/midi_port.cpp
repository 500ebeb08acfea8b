/*
 * Moves MIDI bytes between the card and two rings in host memory, and answers position requests
 * found in the outgoing stream. serve drains MIDI-out first, so an answer queued by output_byte
 * can enter MIDI-in during the same call. Bytes that do not fit wait in pending_in_ for the next
 * one.
 */
#include "midi_port.h"

#include <array>

#include "host_memory.h"

namespace sim {
namespace {

constexpr uint32_t kOutRing = 2048;       // in the MOB
constexpr uint32_t kOutWriteIndex = 2061; // in the MOB
constexpr uint32_t kOutReadIndex = 2141;  // in the MIB
constexpr uint32_t kInRing = 2096;        // in the MIB
constexpr uint32_t kInWriteIndex = 2142;  // in the MIB
constexpr uint32_t kInReadIndex = 2062;   // in the MOB
constexpr uint8_t kOutSlots = 9;
constexpr uint8_t kInSlots = 33;
constexpr size_t kMaxPending = 4096;
constexpr size_t kMaxSent = 1 << 20;

constexpr std::array<uint8_t, 9> kRequest = {0xF0, 0x00, 0x00, 0x0E, 0x08, 0x00, 0x0E, 0x01, 0xF7};

// Byte 0 of each 4-byte group is skipped: MIDI-out slot 4 lies at 2048 + 4 + 1 + 1 = 2054.
uint32_t slot(uint32_t ring, uint8_t i) { return ring + 4 * (i / 3) + i % 3 + 1; }

}  // namespace

// A half-matched request is forgotten too, but the record of sent bytes stays.
void MidiPort::reset() {
  out_read_ = 0;
  in_write_ = 0;
  pending_in_.clear();
  request_matched_ = 0;
}

// When the queue is full, the newest bytes are dropped.
void MidiPort::receive(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes)
    if (pending_in_.size() < kMaxPending) pending_in_.push_back(b);
}

void MidiPort::output_byte(uint8_t byte, const TimeCode& time_code) {
  if (sent_.size() < kMaxSent) sent_.push_back(byte);
  if (loopback_) receive({&byte, 1});

  if (byte == kRequest[request_matched_]) {
    ++request_matched_;
  } else {
    // The mismatching byte may itself begin a new request. Looking back no further is enough
    // because 0xF0 occurs only at the start of the pattern.
    request_matched_ = byte == kRequest[0] ? 1 : 0;
  }
  if (request_matched_ == kRequest.size()) {
    request_matched_ = 0;
    receive(kRequest);  // the echo
    receive(report(time_code));
  }
}

void MidiPort::serve(uint8_t* mib, const uint8_t* mob, const TimeCode& time_code) {
  uint8_t host_write = HostMemory::load8(mob + kOutWriteIndex);
  // An index outside the ring is ignored, since out_read_ wraps within 0-8 and would never reach
  // it, leaving the loop endless.
  if (host_write < kOutSlots) {
    while (out_read_ != host_write) {
      output_byte(HostMemory::load8(mob + slot(kOutRing, out_read_)), time_code);
      out_read_ = static_cast<uint8_t>((out_read_ + 1) % kOutSlots);
    }
  }
  uint8_t host_read = HostMemory::load8(mob + kInReadIndex);
  if (host_read < kInSlots) {
    // One slot stays free so that equal indices mean empty; at most 32 bytes wait for the host.
    while (!pending_in_.empty() && (in_write_ + 1) % kInSlots != host_read) {
      HostMemory::store8(mib + slot(kInRing, in_write_), pending_in_.front());
      pending_in_.pop_front();
      in_write_ = static_cast<uint8_t>((in_write_ + 1) % kInSlots);
    }
  }
  publish(mib);
}

void MidiPort::publish(uint8_t* mib) const {
  HostMemory::store8(mib + kOutReadIndex, out_read_);
  HostMemory::store8(mib + kInWriteIndex, in_write_);
}

// Unsigned wraparound makes the sum modulo 2^32: position 0 at 48000 Hz gives V = 0x0926A400.
std::vector<uint8_t> MidiPort::report(const TimeCode& tc) {
  // The host takes the position as P = V + rate * 86400 - 5,760,000 (mod 2^32).
  const uint32_t v = tc.position - tc.rate_hz * 86400u + 5760000u;
  // MIDI data bytes need bit 7 clear, so V's 32 bits are spread over five bytes.
  auto b = [](uint32_t x) { return static_cast<uint8_t>(x & 0x7F); };
  return {0xF0, 0x00, 0x00, 0x0E, 0x08, 0x00, 0x48, 0x01,
          0x00,                                   // b8: unused
          static_cast<uint8_t>(tc.running ? 7 : 1),  // b9: running or standing still
          0x01,                                   // b10
          b(v >> 24),                             // V bits 24-30
          b((v >> 31) | (v >> 16 & 0x3F) << 1),     // V bit 31, bits 16-21
          b((v >> 22 & 3) | (v >> 8 & 0x1F) << 2),  // V bits 22-23, bits 8-12
          b((v >> 13 & 7) | (v & 0xF) << 3),        // V bits 13-15, bits 0-3
          b(v >> 4 & 0xF),                        // V bits 4-7
          0xF7};
}

}  // namespace sim
