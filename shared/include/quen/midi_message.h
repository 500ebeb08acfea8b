// MIDI messages as they go over the wire.
#pragma once

#include <cstdint>

namespace quen {

// The bytes of a message that starts with `status`, the status included: 3
// for notes, key pressure, controllers, pitch bend and song position; 2 for
// program change, channel pressure, quarter frame and song select; 1 for the
// rest (SysEx's own length is its own matter). A data byte counts 1.
constexpr int midi_message_length(uint8_t status) {
  if (status < 0x80) return 1;
  if (status < 0xC0 || (status >= 0xE0 && status < 0xF0) || status == 0xF2) return 3;
  if (status < 0xE0 || status == 0xF1 || status == 0xF3) return 2;
  return 1;
}

}  // namespace quen
