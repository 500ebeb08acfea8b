/*
 * Moves MIDI bytes between the mailbox rings and a simulated wire that has no clock of its own:
 * each serve() call is told the time and catches up to it. Bytes going out pass through
 * output_byte(), which keeps them, feeds the log and the sink, and watches for a position request.
 * Loopback bytes, answers and the file source all enter through receive(), which stamps each byte
 * with its arrival time and queues it. serve() then moves the bytes that are due into the MIDI-in
 * ring.
 */
#include "midi_port.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "host_memory.h"
#include "card_log.h"
#include "quen/mailbox.h"

namespace sim {
namespace {

constexpr size_t kMaxArriving = 4096;
constexpr size_t kMaxSent = 1 << 20;
constexpr size_t kMaxOutEvents = 1 << 20;
constexpr uint64_t kLoggedMessages = 200;
constexpr uint64_t kFlushUs = 1'000'000;
constexpr uint64_t kPauseBetweenPlaysUs = 1'000'000;

constexpr std::span<const uint8_t> kRequest(quen::MIDI_POSITION_REQUEST);

uint32_t slot(uint32_t ring, uint8_t i) { return quen::midi_slot_offset(ring, i); }

std::string hex(std::span<const uint8_t> bytes, size_t most) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < bytes.size() && i < most; ++i) {
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
    s += b;
  }
  if (bytes.size() > most) s += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return s;
}

}  // namespace

MidiPort::MidiPort(const MidiSource& source, const MidiSink& sink, std::string name)
    : source_(source), sink_(sink), name_(std::move(name)) {
  if (source_.kind == MidiSource::Kind::File) {
    std::ifstream in(source_.file, std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // Logged when the file does not open, since midifile::read() is not called then.
    std::string error = "it cannot be read";
    auto song = in ? midifile::read(bytes, error) : std::nullopt;
    if (song && !song->empty())
      song_ = std::move(*song);
    else
      card_log(name_ + ": MIDI input file " + source_.file.string() + " plays nothing: " +
                                  (song ? "it holds no events" : error));
  }
}

MidiPort::~MidiPort() {
  flush();
  if (out_started_)
    card_log(name_ + ": MIDI out sent " + std::to_string(out_messages_) + " messages");
}

// Only the wires, the rings and the file source start over. The bytes sent, the message count and
// the time origin of the output go on, so one output file spans several firmware starts.
void MidiPort::reset(uint64_t now_us) {
  out_read_ = 0;
  in_write_ = 0;
  arriving_.clear();
  request_matched_ = 0;
  last_serve_us_ = out_line_free_us_ = in_line_free_us_ = now_us;
  next_event_ = 0;
  play_start_us_ = now_us;
  file_running_status_ = 0;
}

void MidiPort::receive(std::span<const uint8_t> bytes, uint64_t at_us) {
  for (uint8_t b : bytes) {
    // Bytes follow each other on one wire: two bytes given at 1000 us to an idle line arrive at
    // 1320 and 1640. Arrival times therefore never decrease along the queue, and serve() can stop
    // at the first byte that is not due.
    in_line_free_us_ = std::max(in_line_free_us_, at_us) + kByteUs;
    if (arriving_.size() < kMaxArriving)
      arriving_.push_back({in_line_free_us_, b});
    else
      ++overruns_;
  }
}

// Events of the file are put on the wire when they are due and the wire has
// carried what came before, so a passage denser than the wire rate comes late
// rather than lost. After the last event and a pause the file starts again.
void MidiPort::play_file(uint64_t now_us) {
  if (song_.empty()) return;
  while (in_line_free_us_ <= now_us) {
    if (next_event_ == song_.size()) {
      // The next play is timed from the song, not from the moment of the call, so late calls add
      // no drift. With the last event at 4 s, plays start 5 s apart.
      play_start_us_ += song_.back().time_us + kPauseBetweenPlaysUs;
      next_event_ = 0;
    }
    const midifile::Event& e = song_[next_event_];
    const uint64_t at = play_start_us_ + e.time_us;
    if (at > now_us) break;
    // Running status, as a keyboard sends: a channel message that repeats
    // the status before it goes without it.
    const uint8_t status = e.bytes[0];
    // Two note-ons, 90 3C 40 and 90 3E 40, go out as 90 3C 40 3E 40.
    const bool repeat = status >= 0x80 && status < 0xF0 && status == file_running_status_;
    receive(std::span(e.bytes).subspan(repeat ? 1 : 0), at);
    // System messages F0 to F7 cancel running status; real-time bytes from F8 up leave it as it
    // is.
    if (status >= 0x80 && status < 0xF8) file_running_status_ = status < 0xF0 ? status : 0;
    ++next_event_;
  }
}

void MidiPort::log_message(const midifile::Event& e) {
  // Counting comes before the limit check because the destructor reports the full number.
  if (++out_messages_ > kLoggedMessages) return;
  card_log(name_ + ": MIDI out at " + std::to_string(e.time_us / 1000) + " ms: " + hex(e.bytes, 16) +
                              (out_messages_ == kLoggedMessages ? " (further messages are only counted)" : ""));
}

void MidiPort::output_byte(uint8_t byte, uint64_t at_us, const TimeCode& time_code) {
  if (!out_started_) {
    out_started_ = true;
    out_origin_us_ = at_us;
  }
  if (sent_.size() < kMaxSent) sent_.push_back(byte);
  const bool loopback = source_.kind == MidiSource::Kind::Loopback;
  // at_us is when the byte's last bit is out. receive() adds a byte time, so taking one off here
  // makes the byte arrive at at_us on an idle input wire.
  if (loopback) receive({&byte, 1}, at_us - kByteUs);  // the byte comes in while it goes out

  std::vector<midifile::Event> done;
  out_parser_.feed(byte, at_us - out_origin_us_, done);
  for (auto& e : done) {
    // Logging has to come before the move below, which takes the event's contents.
    log_message(e);
    if (sink_.kind == MidiSink::Kind::File && out_events_.size() < kMaxOutEvents) {
      out_events_.push_back(std::move(e));
      out_dirty_ = true;
    }
  }
  if (sink_.kind == MidiSink::Kind::Raw) {
    if (!raw_.is_open()) {
      raw_.open(sink_.file, std::ios::binary | std::ios::trunc);
      if (!raw_) card_log(name_ + ": MIDI output file " + sink_.file.string() + " cannot be written");
    }
    raw_.put(static_cast<char>(byte));
  }

  // The match is kept between calls, so a request may be spread over several serve() calls. A byte
  // that breaks it may itself begin a new request. Comparing it with the first byte alone is
  // enough as long as that byte does not occur again inside the request.
  if (byte == kRequest[request_matched_]) {
    ++request_matched_;
  } else {
    request_matched_ = byte == kRequest[0] ? 1 : 0;
  }
  if (request_matched_ == kRequest.size()) {
    request_matched_ = 0;
    // The card echoes the request, then answers; through a loopback the
    // request has come back already.
    if (!loopback) receive(kRequest, at_us);
    // Queued behind the echo by receive(); the 17 bytes take 5.44 ms on the wire.
    receive(report(time_code), at_us);
  }
}

void MidiPort::serve(uint8_t* mib, const uint8_t* mob, uint64_t now_us, const TimeCode& time_code) {
  const uint8_t host_write = HostMemory::load8(mob + quen::MOB_MIDI_OUT_WRITE_INDEX);
  // Idle time is not saved up: sending starts no earlier than the previous call. With that call at
  // 10,000 us and now_us at 11,000, four bytes start, and the last ends at 11,280, which is
  // carried over to the next call.
  uint64_t line = std::max(out_line_free_us_, last_serve_us_);
  if (host_write < quen::MIDI_OUT_SLOTS) {
    while (out_read_ != host_write && line < now_us) {
      const uint8_t byte = HostMemory::load8(mob + slot(quen::MOB_MIDI_OUT_RING, out_read_));
      out_read_ = static_cast<uint8_t>((out_read_ + 1) % quen::MIDI_OUT_SLOTS);
      line += kByteUs;
      output_byte(byte, line, time_code);
    }
  }
  out_line_free_us_ = line;
  last_serve_us_ = now_us;

  // Output has been handled first, so a looped-back byte that is already due reaches the ring in
  // this same call.
  play_file(now_us);
  // A host index out of range leaves no room.
  const uint8_t host_read = HostMemory::load8(mob + quen::MOB_MIDI_IN_READ_INDEX);
  while (!arriving_.empty() && arriving_.front().at_us <= now_us) {
    // Equal indices mean an empty ring, so one slot stays free to tell a full one apart.
    if (host_read < quen::MIDI_IN_SLOTS && (in_write_ + 1) % quen::MIDI_IN_SLOTS != host_read) {
      HostMemory::store8(mib + slot(quen::MIB_MIDI_IN_RING, in_write_), arriving_.front().byte);
      in_write_ = static_cast<uint8_t>((in_write_ + 1) % quen::MIDI_IN_SLOTS);
    } else {
      ++overruns_;
    }
    arriving_.pop_front();
  }
  publish(mib);
  if (now_us - flushed_us_ >= kFlushUs) {
    flushed_us_ = now_us;
    flush();
  }
}

void MidiPort::publish(uint8_t* mib) const {
  HostMemory::store8(mib + quen::MIB_MIDI_OUT_READ_INDEX, out_read_);
  HostMemory::store8(mib + quen::MIB_MIDI_IN_WRITE_INDEX, in_write_);
}

void MidiPort::flush() {
  if (raw_.is_open()) raw_.flush();
  if (sink_.kind != MidiSink::Kind::File || !out_dirty_) return;
  out_dirty_ = false;
  // The file is written anew from all the events kept so far, which is why a flush without new
  // events returns early.
  const std::vector<uint8_t> bytes = midifile::write(out_events_);
  std::ofstream out(sink_.file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) card_log(name_ + ": MIDI output file " + sink_.file.string() + " cannot be written");
}

std::vector<uint8_t> MidiPort::report(const TimeCode& tc) {
  // The host takes the position as P = V + rate * 86400 - 5,760,000 (mod 2^32).
  const uint32_t v = tc.position - tc.rate_hz * 86400u + 5760000u;
  auto b = [](uint32_t x) { return static_cast<uint8_t>(x & 0x7F); };
  std::vector<uint8_t> r(std::begin(quen::MIDI_POSITION_REPORT_HEAD), std::end(quen::MIDI_POSITION_REPORT_HEAD));
  r.insert(r.end(), {
                        0x00,                                      // b8: unused
                        static_cast<uint8_t>(tc.running ? 7 : 1),  // b9: running or standing still
                        0x01,                                      // b10
                        b(v >> 24),                                // V bits 24-30
                        b((v >> 31) | (v >> 16 & 0x3F) << 1),      // V bit 31, bits 16-21
                        b((v >> 22 & 3) | (v >> 8 & 0x1F) << 2),   // V bits 22-23, bits 8-12
                        b((v >> 13 & 7) | (v & 0xF) << 3),         // V bits 13-15, bits 0-3
                        b(v >> 4 & 0xF),                           // V bits 4-7
                        0xF7,
                    });
  return r;
}

}  // namespace sim
