// Standard MIDI files and MIDI byte streams, with no part of the Windows
// stand-in: what the machine's MIDI tools and the simulated card's MIDI port
// read and write.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quen/midi_message.h"

namespace midifile {

// One message as it travels on the wire, status byte included: a channel or
// system message, a whole SysEx (F0 ... F7), or, for a file's escape event,
// its bytes as they stand. `time_us` counts from the start of the song.
struct Event {
  uint64_t time_us = 0;
  std::vector<uint8_t> bytes;
  bool operator==(const Event&) const = default;
};

// The events of a file of format 0 or 1 (tracks merged, tempo changes of any
// track applied to all) or of format 2 (tracks one after another), in time
// order; meta events are left out. Nothing, with `error` set, for a file that
// is not a standard MIDI file or is cut short.
std::optional<std::vector<Event>> read(std::span<const uint8_t> file, std::string& error);

// A format 0 file of `events` at 1 ms per tick (500 ticks a quarter at 120
// beats a minute). Channel messages are written with their status, SysEx as
// F0 events, everything else as escape (F7) events.
std::vector<uint8_t> write(const std::vector<Event>& events);

// Cuts a byte stream into events: running status resolved, real-time bytes
// (F8-FF) as events of their own wherever they fall, SysEx gathered up to its
// F7 (or to the status byte that ends it). A byte that belongs to no message
// is an event of its own.
class StreamParser {
 public:
  // Appends to `out` what `byte` completes (at most two events).
  void feed(uint8_t byte, uint64_t time_us, std::vector<Event>& out);

 private:
  std::vector<uint8_t> message_;
  uint8_t running_ = 0;
  int missing_ = 0;
  bool sysex_ = false;
  uint64_t time_us_ = 0;
};

}  // namespace midifile
