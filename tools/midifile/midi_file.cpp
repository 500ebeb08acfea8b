#include "midi_file.h"

#include <algorithm>
#include <map>

namespace midifile {
namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds a quarter note
constexpr uint16_t kWrittenDivision = 500;  // ticks a quarter: 1 ms a tick at the default tempo

uint32_t be(std::span<const uint8_t> b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[at + i];
  return v;
}

class Cursor {
 public:
  Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  bool has(size_t n) const { return bytes_.size() - at_ >= n; }
  uint8_t peek() const { return bytes_[at_]; }
  uint8_t byte() { return bytes_[at_++]; }
  std::span<const uint8_t> take(size_t n) {
    auto s = bytes_.subspan(at_, n);
    at_ += n;
    return s;
  }
  // A variable-length quantity of at most four bytes.
  std::optional<uint32_t> vlq() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (done()) return std::nullopt;
      const uint8_t b = byte();
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    return std::nullopt;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

struct TickEvent {
  uint64_t tick;
  int track;
  size_t order;
  std::vector<uint8_t> bytes;
};

// One track's events in ticks; tempo changes go to `tempos`.
bool read_track(std::span<const uint8_t> data, int track, uint64_t start_tick, std::vector<TickEvent>& out,
                std::map<uint64_t, uint32_t>& tempos, uint64_t& end_tick, std::string& error) {
  Cursor c(data);
  uint64_t tick = start_tick;
  uint8_t running = 0;
  auto cut = [&] {
    error = "track " + std::to_string(track) + " is cut short";
    return false;
  };
  while (!c.done()) {
    auto delta = c.vlq();
    if (!delta || c.done()) return cut();
    tick += *delta;
    uint8_t status = c.peek();
    if (status < 0x80) {
      if (running == 0) {
        error = "track " + std::to_string(track) + ": a data byte with no status";
        return false;
      }
      status = running;
    } else {
      c.byte();
    }
    if (status == 0xFF) {
      if (!c.has(1)) return cut();
      const uint8_t type = c.byte();
      auto length = c.vlq();
      if (!length || !c.has(*length)) return cut();
      auto body = c.take(*length);
      if (type == 0x51 && body.size() == 3) tempos[tick] = be(body, 0, 3);
      if (type == 0x2F) break;
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      running = 0;
      auto length = c.vlq();
      if (!length || !c.has(*length)) return cut();
      auto body = c.take(*length);
      const size_t head = status == 0xF0 ? 1 : 0;
      TickEvent e{tick, track, out.size(), std::vector<uint8_t>(head + body.size())};
      if (head) e.bytes[0] = 0xF0;
      std::copy(body.begin(), body.end(), e.bytes.begin() + static_cast<long>(head));
      if (!e.bytes.empty()) out.push_back(std::move(e));
      continue;
    }
    if (status < 0xF0) running = status;
    const int data_bytes = quen::midi_message_length(status) - 1;
    if (!c.has(data_bytes)) return cut();
    TickEvent e{tick, track, out.size(), std::vector<uint8_t>(static_cast<size_t>(1 + data_bytes))};
    e.bytes[0] = status;
    for (int i = 1; i <= data_bytes; ++i) {
      if (c.peek() >= 0x80) {
        error = "track " + std::to_string(track) + ": a status byte inside a message";
        return false;
      }
      e.bytes[static_cast<size_t>(i)] = c.byte();
    }
    out.push_back(std::move(e));
  }
  end_tick = tick;
  return true;
}

void put_vlq(std::vector<uint8_t>& out, uint64_t v) {
  v = std::min<uint64_t>(v, 0x0FFFFFFF);
  uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v && n < 4);
  while (n-- > 0) out.push_back(static_cast<uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

void put_be(std::vector<uint8_t>& out, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Times past 2^53 us (285 years) are refused: a double holds every
// microsecond below that, and the cast to an integer stays defined.
bool in_range(double us, std::string& error) {
  if (us < 0x1p53) return true;
  error = "an event comes later than 2^53 microseconds";
  return false;
}

}  // namespace

std::optional<std::vector<Event>> read(std::span<const uint8_t> file, std::string& error) {
  if (file.size() < 14 || be(file, 0, 4) != 0x4D546864 /* MThd */) {
    error = "not a standard MIDI file";
    return std::nullopt;
  }
  const uint32_t header = be(file, 4, 4);
  if (header < 6 || header > file.size() - 8) {
    error = "the header is cut short";
    return std::nullopt;
  }
  const uint32_t format = be(file, 8, 2);
  const uint32_t tracks = be(file, 10, 2);
  const uint32_t division = be(file, 12, 2);
  if (format > 2 || division == 0) {
    error = "format " + std::to_string(format) + " with division " + std::to_string(division) + " is not known";
    return std::nullopt;
  }
  std::vector<TickEvent> ticked;
  std::map<uint64_t, uint32_t> tempos;
  size_t at = 8 + size_t{header};
  uint64_t start = 0;
  for (uint32_t t = 0; t < tracks; ++t) {
    // Chunks of other types are skipped.
    while (at + 8 <= file.size() && be(file, at, 4) != 0x4D54726B /* MTrk */) at += 8 + size_t{be(file, at + 4, 4)};
    if (at + 8 > file.size()) {
      error = "track " + std::to_string(t) + " is missing";
      return std::nullopt;
    }
    const uint32_t length = be(file, at + 4, 4);
    if (file.size() - at - 8 < length) {
      error = "track " + std::to_string(t) + " is cut short";
      return std::nullopt;
    }
    uint64_t end = 0;
    if (!read_track(file.subspan(at + 8, length), static_cast<int>(t), start, ticked, tempos, end, error))
      return std::nullopt;
    if (format == 2) start = end;
    at += 8 + size_t{length};
  }
  std::stable_sort(ticked.begin(), ticked.end(), [](const TickEvent& a, const TickEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.track != b.track ? a.track < b.track : a.order < b.order;
  });

  // Ticks to microseconds: SMPTE divisions count frames and ticks a frame;
  // metrical ones follow the tempo map.
  std::vector<Event> events;
  events.reserve(ticked.size());
  if (division & 0x8000) {
    const int fps = 256 - static_cast<int>(division >> 8);
    const uint32_t per_frame = division & 0xFF;
    const double tick_us = fps > 0 && per_frame ? 1e6 / (fps == 29 ? 29.97 : fps) / per_frame : 0;
    for (auto& e : ticked) {
      const double us = double(e.tick) * tick_us;
      if (!in_range(us, error)) return std::nullopt;
      events.push_back({static_cast<uint64_t>(us), std::move(e.bytes)});
    }
    return events;
  }
  uint64_t tempo_tick = 0;
  double tempo_us = 0;
  uint32_t tempo = kDefaultTempo;
  auto next = tempos.begin();
  for (auto& e : ticked) {
    while (next != tempos.end() && next->first <= e.tick) {
      tempo_us += double(next->first - tempo_tick) * tempo / division;
      tempo_tick = next->first;
      tempo = next->second;
      ++next;
    }
    const double us = tempo_us + double(e.tick - tempo_tick) * tempo / division + 0.5;
    if (!in_range(us, error)) return std::nullopt;
    events.push_back({static_cast<uint64_t>(us), std::move(e.bytes)});
  }
  return events;
}

std::vector<uint8_t> write(const std::vector<Event>& events) {
  std::vector<uint8_t> track;
  uint64_t last_ms = 0;
  for (const Event& e : events) {
    if (e.bytes.empty()) continue;
    const uint64_t ms = std::max(last_ms, e.time_us / 1000);
    put_vlq(track, ms - last_ms);
    last_ms = ms;
    const uint8_t status = e.bytes[0];
    const bool channel = status >= 0x80 && status < 0xF0 && e.bytes.size() == size_t(quen::midi_message_length(status));
    if (channel) {
      track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    } else if (status == 0xF0) {
      track.push_back(0xF0);
      put_vlq(track, e.bytes.size() - 1);
      track.insert(track.end(), e.bytes.begin() + 1, e.bytes.end());
    } else {
      track.push_back(0xF7);
      put_vlq(track, e.bytes.size());
      track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
  put_be(out, 6, 4);
  put_be(out, 0, 2);
  put_be(out, 1, 2);
  put_be(out, kWrittenDivision, 2);
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  put_be(out, static_cast<uint32_t>(track.size()), 4);
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

void StreamParser::feed(uint8_t byte, uint64_t time_us, std::vector<Event>& out) {
  if (byte >= 0xF8) {
    out.push_back({time_us, {byte}});
    return;
  }
  if (byte >= 0x80) {
    const bool closes = sysex_ && byte == 0xF7;
    if (closes) message_.push_back(byte);
    // An open SysEx ends here; a message cut short goes out as it stands.
    if (sysex_ || (!message_.empty() && missing_ > 0)) out.push_back({time_us_, std::move(message_)});
    sysex_ = false;
    message_.clear();
    missing_ = 0;
    if (closes) return;
    time_us_ = time_us;
    if (byte == 0xF0) {
      sysex_ = true;
      running_ = 0;
      message_.push_back(byte);
      return;
    }
    running_ = byte < 0xF0 ? byte : 0;
    missing_ = quen::midi_message_length(byte) - 1;
    if (missing_ == 0) {
      out.push_back({time_us, {byte}});
      return;
    }
    message_.push_back(byte);
    return;
  }
  if (sysex_) {
    message_.push_back(byte);
    return;
  }
  if (missing_ == 0) {
    if (running_ == 0) {
      out.push_back({time_us, {byte}});
      return;
    }
    message_ = {running_};
    missing_ = quen::midi_message_length(running_) - 1;
    time_us_ = time_us;
  }
  message_.push_back(byte);
  if (--missing_ == 0) {
    out.push_back({time_us_, std::move(message_)});
    message_.clear();
  }
}

}  // namespace midifile
