// The MIDI-in side of a card's port: bytes from the MIDI-in ring of the
// mailboxes, offered first to the time-code generator and then parsed into
// the application's short messages and long (SysEx) buffers, with the
// milliseconds since the input started. Every member runs with the driver
// lock held.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <deque>
#include <functional>

#include "midi_parser.h"
#include "midi_rings.h"
#include "time_code.h"

namespace quenlink {

class MidiInPort : private MidiParser::Output {
 public:
  using Notify = std::function<void(UINT message, DWORD_PTR param1, DWORD_PTR param2)>;

  // `trigger` wakes the output port of the same device for a position request.
  MidiInPort(MidiRings rings, Notify notify, std::function<bool()> trigger, DWORD now);

  DWORD add_buffer(MIDIHDR* header);  // 0, MIDIERR_UNPREPARED or MIDIERR_STILLPLAYING
  void start(DWORD now);
  void stop();
  void reset(DWORD now);
  bool has_buffers() const { return !buffers_.empty(); }
  void poll(DWORD now);

  TimeCodeGenerator& time_code() { return time_code_; }

 private:
  void data(DWORD message, DWORD time) override;
  void error(DWORD message, DWORD time) override;
  void sysex(uint8_t byte, DWORD time, bool ends) override;
  void parse(uint8_t byte);
  void parse_quarter_frames(const TimeCodeGenerator::QuarterFrames& quarters);
  void resync();
  void give_back(MIDIHDR* header, UINT message, DWORD time);

  MidiRings rings_;
  Notify notify_;
  TimeCodeGenerator time_code_;
  uint32_t read_index_ = 0;
  DWORD start_ = 0;
  DWORD now_ = 0;
  bool started_ = false;
  MidiParser parser_;
  std::deque<MIDIHDR*> buffers_;
  DWORD sysex_time_ = 0;
};

}  // namespace quenlink
