// The MIDI-out side of a card's port: what the application sends (short
// messages with running status, long messages) goes through a 10,000-byte
// byte ring into the MIDI-out ring of the mailboxes, a tick at a time. Every
// member runs with the driver lock held; the time-code thread only sets the
// trigger.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "midi_rings.h"
#include "quen/midi_message.h"

namespace quenlink {

using quen::midi_message_length;

// The byte ring between the application and the tick, and where the bytes
// in it stand in the message stream (so a request can go in between
// messages).
class MidiOutRing {
 public:
  static constexpr size_t kBytes = 10000;

  bool put(uint8_t byte);  // false when full: the byte is not taken
  bool take(uint8_t& byte);
  size_t free() const { return (read_ + kBytes - write_ - 1) % kBytes; }
  bool empty() const { return read_ == write_; }
  void clear();
  // Neither inside a SysEx nor inside a message with data still to come.
  bool between_messages() const { return !sysex_ && data_to_come_ == 0; }

 private:
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(kBytes);
  size_t read_ = 0;
  size_t write_ = 0;
  bool sysex_ = false;
  int data_to_come_ = 0;
};

class MidiOutPort {
 public:
  using Notify = std::function<void(UINT message, DWORD_PTR param1, DWORD_PTR param2)>;

  MidiOutPort(MidiRings rings, Notify notify);

  void data(DWORD message);             // MODM_DATA
  DWORD long_data(MIDIHDR* header);     // MODM_LONGDATA: 0 or MIDIERR_UNPREPARED / MIDIERR_STILLPLAYING
  void reset();                         // MODM_RESET
  void poll();                          // every tick
  // A long message of the application is not all in the byte ring yet.
  bool busy() const;
  // Everything sent has been taken by the DSP.
  bool drained() const { return waiting_.empty() && ring_.empty() && rings_.dsp_out_read() == write_index_; }

  // The time-code thread saw the trigger: a position request goes out at the
  // next message boundary.
  void request_position() { request_.store(true); }

 private:
  struct Waiting {
    MIDIHDR* header;             // null for a short message
    std::vector<uint8_t> bytes;  // a short message's bytes
    size_t sent = 0;
  };
  void track_running_status(uint8_t byte);
  void feed_waiting();
  bool put_message(const uint8_t* bytes, size_t n);

  MidiRings rings_;
  Notify notify_;
  uint32_t write_index_ = 0;
  uint8_t running_status_ = 0;
  // A request went out since the last status byte: the card's receiver has
  // forgotten the running status, so the next message carries it again.
  bool wire_lost_status_ = false;
  MidiOutRing ring_;
  std::deque<Waiting> waiting_;
  std::atomic<bool> request_{false};
};

}  // namespace quenlink
