#include "midi_parser.h"

#include "midi_out_port.h"

namespace quenlink {

void MidiParser::feed(uint8_t b, DWORD t, Output& out) {
  if (b >= 0xF8) {
    out.data(b, t);
    return;
  }
  if (b >= 0x80) {
    if (sysex_) {
      sysex_ = false;
      out.sysex(b, time_, b != 0xF7);
      if (b == 0xF7) return;
    }
    // A message with a byte of its own in but not complete is an error; one
    // only prepared under running status is not.
    if (index_ != 0 && message_ != 0) out.error(message_, time_);
    message_ = 0;
    index_ = 0;
    missing_ = 0;
    time_ = t;
    if (b < 0xF0) {
      running_ = b;
      message_ = b;
      index_ = 1;
      missing_ = midi_message_length(b) - 1;
      return;
    }
    // Every system message ends running status.
    running_ = 0;
    switch (b) {
      case 0xF0:
        sysex_ = true;
        out.sysex(b, t, false);
        break;
      case 0xF1:
      case 0xF2:
      case 0xF3:
        message_ = b;
        index_ = 1;
        missing_ = midi_message_length(b) - 1;
        break;
      case 0xF7:
        out.error(b, t);  // no SysEx to end
        break;
      default:
        out.data(b, t);  // F4 to F6
        break;
    }
    return;
  }
  if (sysex_) {
    out.sysex(b, time_, false);
    return;
  }
  if (index_ == 0) {
    out.error(b, t);  // no message to join
    return;
  }
  if (index_ == 1 && message_ == 0) {
    message_ = running_;
    time_ = t;
  }
  message_ |= DWORD{b} << (8 * index_);
  ++index_;
  if (--missing_ > 0) return;
  out.data(message_, time_);
  message_ = 0;
  if (running_ != 0) {
    missing_ = index_ - 1;
    index_ = 1;
  } else {
    index_ = 0;
  }
}

}  // namespace quenlink
