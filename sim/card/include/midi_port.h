// The DSP side of the MIDI rings in the mailboxes (layout in quen/mailbox.h),
// the card's MIDI port behind them, and its answers to time-code position
// requests.
//
// The port moves bytes at the wire rate, 31,250 baud: a byte every 320 us in
// each direction. Its input comes from the machine description's source
// (nothing, a loopback of the output, or a standard MIDI file played over and
// over in its own time, with running status); a byte that arrives while the MIDI-in ring is full
// is lost, as on the card. Its output goes to the simcard log (the first
// messages and a count) and to the description's sink.
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "card_config.h"
#include "midi_file.h"

namespace sim {

class MidiPort {
 public:
  // Where the time code stands when a request comes.
  struct TimeCode {
    uint32_t position;  // sample frames
    uint32_t rate_hz;
    bool running;
  };
  static constexpr uint64_t kByteUs = 320;  // ten bits at 31,250 baud

  // `name` goes in front of the port's log lines.
  MidiPort(const MidiSource& source, const MidiSink& sink, std::string name);
  ~MidiPort();
  MidiPort(const MidiPort&) = delete;
  MidiPort& operator=(const MidiPort&) = delete;

  // Firmware start or halt at `now_us`: both of the DSP's indices back to 0,
  // bytes on the way dropped, a file source from its start.
  void reset(uint64_t now_us);
  // Sends MIDI-out bytes from the DSP's read index towards the host's write
  // index and fills MIDI-in up to one slot before the host's read index, as
  // far as the wire has carried them by `now_us`; publishes the DSP's indices.
  void serve(uint8_t* mib, const uint8_t* mob, uint64_t now_us, const TimeCode& time_code);
  void publish(uint8_t* mib) const;

  // Bytes that start to arrive at the card's MIDI input at `at_us`.
  void receive(std::span<const uint8_t> bytes, uint64_t at_us);
  // Every byte the card's MIDI output has sent (the first 1 MiB).
  const std::vector<uint8_t>& sent() const { return sent_; }
  // Bytes lost because the MIDI-in ring was full.
  uint64_t overruns() const { return overruns_; }
  // The output file brought up to date.
  void flush();

  // The 17-byte position report for `time_code`.
  static std::vector<uint8_t> report(const TimeCode& time_code);

 private:
  struct Arrival {
    uint64_t at_us;  // when its last bit is in
    uint8_t byte;
  };
  void output_byte(uint8_t byte, uint64_t at_us, const TimeCode& time_code);
  void play_file(uint64_t now_us);
  void log_message(const midifile::Event& e);

  MidiSource source_;
  MidiSink sink_;
  std::string name_;

  uint8_t out_read_ = 0;  // next MIDI-out slot the DSP reads
  uint8_t in_write_ = 0;  // next MIDI-in slot the DSP writes
  uint64_t last_serve_us_ = 0;
  uint64_t out_line_free_us_ = 0;  // when the output wire has sent what it was given
  uint64_t in_line_free_us_ = 0;   // when the input wire has brought what it was given
  std::deque<Arrival> arriving_;
  std::vector<uint8_t> sent_;
  size_t request_matched_ = 0;  // bytes of a position request seen in a row
  uint64_t overruns_ = 0;

  // The file source: its events, the next one, and where this play started.
  std::vector<midifile::Event> song_;
  size_t next_event_ = 0;
  uint64_t play_start_us_ = 0;
  uint8_t file_running_status_ = 0;

  // The output: messages for the log and the standard MIDI file.
  midifile::StreamParser out_parser_;
  std::vector<midifile::Event> out_events_;
  uint64_t out_messages_ = 0;
  uint64_t out_origin_us_ = 0;  // card time of the first byte sent
  bool out_started_ = false;
  uint64_t flushed_us_ = 0;
  std::ofstream raw_;
  bool out_dirty_ = false;
};

}  // namespace sim
