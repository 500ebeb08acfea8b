// The MIDI-in parser: bytes from the card to the application's messages.
// Short messages (running status resolved) and single status bytes go out as
// data, SysEx bytes to the long buffers, and what belongs to no message as an
// error; each with its time in milliseconds since the input started.
#pragma once

#include <windows.h>

#include <cstdint>

namespace quenlink {

class MidiParser {
 public:
  struct Output {
    virtual ~Output() = default;
    virtual void data(DWORD message, DWORD time) = 0;   // MIM_DATA
    virtual void error(DWORD message, DWORD time) = 0;  // MIM_ERROR
    // A SysEx byte (F0, data, F7) or the status byte that ends a SysEx
    // (`ends` set; the byte is not part of it).
    virtual void sysex(uint8_t byte, DWORD time, bool ends) = 0;
  };

  void clear() { *this = MidiParser{}; }
  void feed(uint8_t byte, DWORD time, Output& out);

 private:
  bool sysex_ = false;
  uint8_t running_ = 0;
  DWORD message_ = 0;  // packed, status in the low byte; 0 while only prepared
  int index_ = 0;      // next byte position in the message; 0 when none is collected
  int missing_ = 0;
  DWORD time_ = 0;
};

}  // namespace quenlink
