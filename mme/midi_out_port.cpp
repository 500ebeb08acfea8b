#include "midi_out_port.h"

#include <algorithm>
#include <iterator>

namespace quenlink {
namespace {

constexpr size_t kMostWaitingMessages = 4096;
constexpr uint8_t kAllNotesOff = 0x7B;

}  // namespace

// ---- The byte ring ----

bool MidiOutRing::put(uint8_t byte) {
  if ((write_ + 1) % kBytes == read_) return false;
  bytes_[write_] = byte;
  write_ = (write_ + 1) % kBytes;
  if (byte >= 0xF8) return true;  // real time: anywhere
  if (byte == 0xF0) {
    sysex_ = true;
    data_to_come_ = 0;
  } else if (byte == 0xF7) {
    sysex_ = false;
  } else if (byte >= 0x80) {
    sysex_ = false;
    data_to_come_ = midi_message_length(byte) - 1;
  } else if (!sysex_ && data_to_come_ > 0) {
    --data_to_come_;
  }
  return true;
}

bool MidiOutRing::take(uint8_t& byte) {
  if (empty()) return false;
  byte = bytes_[read_];
  read_ = (read_ + 1) % kBytes;
  return true;
}

void MidiOutRing::clear() {
  read_ = write_ = 0;
  sysex_ = false;
  data_to_come_ = 0;
}

// ---- The port ----

MidiOutPort::MidiOutPort(MidiRings rings, Notify notify) : rings_(rings), notify_(std::move(notify)) {
  write_index_ = rings_.dsp_out_read();  // the ring starts empty
  rings_.publish_out_write(write_index_);
}

void MidiOutPort::track_running_status(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0xF7) {
    running_status_ = byte < 0xF0 ? byte : 0;
    wire_lost_status_ = false;
  }
}

// All of a message or, when the byte ring fills, the part that fits (the
// rest is dropped).
bool MidiOutPort::put_message(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!ring_.put(bytes[i])) return false;
  return true;
}

void MidiOutPort::data(DWORD message) {
  uint8_t bytes[4];
  size_t n = 0;
  const uint8_t first = message & 0xFF;
  if (first < 0x80) {
    if (running_status_ == 0) return;  // no running status: nothing to send
    if (wire_lost_status_) {
      bytes[n++] = running_status_;
      wire_lost_status_ = false;
    }
    const int data_bytes = midi_message_length(running_status_) - 1;
    for (int i = 0; i < data_bytes; ++i) bytes[n++] = static_cast<uint8_t>(message >> (8 * i));
  } else {
    const int length = midi_message_length(first);
    for (int i = 0; i < length; ++i) bytes[n++] = static_cast<uint8_t>(message >> (8 * i));
    track_running_status(first);
  }
  // Behind a long message still going in, the message waits its turn.
  if (!waiting_.empty()) {
    if (waiting_.size() < kMostWaitingMessages) waiting_.push_back({nullptr, std::vector<uint8_t>(bytes, bytes + n)});
    return;
  }
  put_message(bytes, n);
}

DWORD MidiOutPort::long_data(MIDIHDR* header) {
  if (!header || !(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~MHDR_DONE;
  const auto* data = reinterpret_cast<const uint8_t*>(header->lpData);
  for (DWORD i = 0; data && i < header->dwBufferLength; ++i) track_running_status(data[i]);
  waiting_.push_back({header, {}});
  feed_waiting();
  return MMSYSERR_NOERROR;
}

// Waiting messages go into the byte ring in order as it has room; a long
// message's header goes back once all its bytes are in.
void MidiOutPort::feed_waiting() {
  while (!waiting_.empty()) {
    Waiting& w = waiting_.front();
    if (!w.header) {
      if (ring_.free() < w.bytes.size()) return;
      put_message(w.bytes.data(), w.bytes.size());
      waiting_.pop_front();
      continue;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(w.header->lpData);
    const size_t length = data ? w.header->dwBufferLength : 0;
    while (w.sent < length && ring_.put(data[w.sent])) ++w.sent;
    if (w.sent < length) return;
    MIDIHDR* done = w.header;
    waiting_.pop_front();
    done->dwFlags = (done->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    notify_(MOM_DONE, reinterpret_cast<DWORD_PTR>(done), 0);
  }
}

bool MidiOutPort::busy() const {
  return std::any_of(waiting_.begin(), waiting_.end(), [](const Waiting& w) { return w.header != nullptr; });
}

void MidiOutPort::reset() {
  running_status_ = 0;
  wire_lost_status_ = false;
  write_index_ = rings_.dsp_out_read();  // what the DSP has not read yet is dropped
  rings_.publish_out_write(write_index_);
  ring_.clear();
  while (!waiting_.empty()) {
    MIDIHDR* h = waiting_.front().header;
    waiting_.pop_front();
    if (!h) continue;
    h->dwFlags = (h->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    notify_(MOM_DONE, reinterpret_cast<DWORD_PTR>(h), 0);
  }
  // Notes that were sounding are turned off on every channel.
  for (uint8_t channel = 0; channel < 16; ++channel) {
    const uint8_t off[3] = {static_cast<uint8_t>(0xB0 | channel), kAllNotesOff, 0};
    put_message(off, 3);
  }
}

void MidiOutPort::poll() {
  feed_waiting();
  if (request_.load() && waiting_.empty() && ring_.between_messages() && ring_.free() >= std::size(quen::MIDI_POSITION_REQUEST)) {
    put_message(quen::MIDI_POSITION_REQUEST, std::size(quen::MIDI_POSITION_REQUEST));
    wire_lost_status_ = running_status_ != 0;
    request_.store(false);
  }
  const uint32_t dsp_read = rings_.dsp_out_read();
  uint8_t byte;
  while ((write_index_ + 1) % quen::MIDI_OUT_SLOTS != dsp_read && ring_.take(byte)) {
    rings_.put_out(write_index_, byte);
    write_index_ = (write_index_ + 1) % quen::MIDI_OUT_SLOTS;
  }
  rings_.publish_out_write(write_index_);
}

}  // namespace quenlink
