// A card's two MIDI rings in its mailboxes (layout in quen/mailbox.h), as the
// driver reads and writes them. The mailboxes are writable by every process
// that maps the card, so each index the DSP publishes is reduced to its ring
// before it is used.
#pragma once

#include <cstdint>

#include "quen/mailbox.h"

namespace quenlink {

class MidiRings {
 public:
  MidiRings() = default;
  MidiRings(uintptr_t mib, uintptr_t mob)
      : mib_(reinterpret_cast<volatile uint8_t*>(mib)), mob_(reinterpret_cast<volatile uint8_t*>(mob)) {}
  bool ok() const { return mib_ != nullptr && mob_ != nullptr; }

  // MIDI out: slots the host writes, the DSP's read index.
  uint32_t dsp_out_read() const { return mib_[quen::MIB_MIDI_OUT_READ_INDEX] % quen::MIDI_OUT_SLOTS; }
  void put_out(uint32_t slot, uint8_t byte) {
    mob_[quen::midi_slot_offset(quen::MOB_MIDI_OUT_RING, slot % quen::MIDI_OUT_SLOTS)] = byte;
  }
  void publish_out_write(uint32_t index) {
    mob_[quen::MOB_MIDI_OUT_WRITE_INDEX] = static_cast<uint8_t>(index % quen::MIDI_OUT_SLOTS);
  }

  // MIDI in: slots the DSP writes, the host's read index.
  uint32_t dsp_in_write() const { return mib_[quen::MIB_MIDI_IN_WRITE_INDEX] % quen::MIDI_IN_SLOTS; }
  uint8_t in_byte(uint32_t slot) const {
    return mib_[quen::midi_slot_offset(quen::MIB_MIDI_IN_RING, slot % quen::MIDI_IN_SLOTS)];
  }
  void publish_in_read(uint32_t index) {
    mob_[quen::MOB_MIDI_IN_READ_INDEX] = static_cast<uint8_t>(index % quen::MIDI_IN_SLOTS);
  }

  // The card's time in units of 32 frames (24 bits).
  uint32_t time_counter() const {
    return *reinterpret_cast<volatile const uint32_t*>(mib_ + quen::MIB_TIME_COUNTER) >> 8;
  }

 private:
  volatile uint8_t* mib_ = nullptr;
  volatile uint8_t* mob_ = nullptr;
};

}  // namespace quenlink
