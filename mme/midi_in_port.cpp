#include "midi_in_port.h"

namespace quenlink {

MidiInPort::MidiInPort(MidiRings rings, Notify notify, std::function<bool()> trigger, DWORD now)
    : rings_(rings),
      notify_(std::move(notify)),
      time_code_([this] { return rings_.time_counter(); }, std::move(trigger)),
      start_(now) {
  resync();  // what came before the open is not the application's
}

void MidiInPort::resync() {
  read_index_ = rings_.dsp_in_write();
  rings_.publish_in_read(read_index_);
}

DWORD MidiInPort::add_buffer(MIDIHDR* h) {
  if (!h || !(h->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (h->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  h->dwFlags = (h->dwFlags | MHDR_INQUEUE) & ~MHDR_DONE;
  h->dwBytesRecorded = 0;
  buffers_.push_back(h);
  return MMSYSERR_NOERROR;
}

void MidiInPort::start(DWORD now) {
  if (started_) return;
  parser_.clear();
  start_ = now;
  // Bytes that came in between open (or stop) and start are stale.
  resync();
  started_ = true;
}

void MidiInPort::stop() {
  if (!started_) return;
  started_ = false;
  if (!buffers_.empty() && buffers_.front()->dwBytesRecorded > 0) {
    MIDIHDR* h = buffers_.front();
    buffers_.pop_front();
    give_back(h, MIM_LONGERROR, sysex_time_);
  }
}

void MidiInPort::reset(DWORD now) {
  started_ = false;
  resync();
  while (!buffers_.empty()) {
    MIDIHDR* h = buffers_.front();
    buffers_.pop_front();
    give_back(h, MIM_LONGDATA, now - start_);
  }
}

void MidiInPort::give_back(MIDIHDR* h, UINT message, DWORD time) {
  h->dwFlags = (h->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
  notify_(message, reinterpret_cast<DWORD_PTR>(h), time);
}

void MidiInPort::poll(DWORD now) {
  if (!started_) return;
  now_ = now;
  const uint32_t write = rings_.dsp_in_write();
  while (read_index_ != write) {
    const uint8_t byte = rings_.in_byte(read_index_);
    read_index_ = (read_index_ + 1) % quen::MIDI_IN_SLOTS;
    const TimeCodeGenerator::Offer o = time_code_.offer(byte);
    switch (o.kind) {
      case TimeCodeGenerator::Offer::PASS:
        parse(byte);
        break;
      case TimeCodeGenerator::Offer::GIVE_BACK:
        for (size_t i = 0; i < o.count; ++i) parse(o.bytes[i]);
        break;
      case TimeCodeGenerator::Offer::QUARTER_FRAME:
        parse_quarter_frames(o.quarters);
        break;
      default:
        break;  // held or consumed
    }
  }
  rings_.publish_in_read(read_index_);
  parse_quarter_frames(time_code_.tick());
}

void MidiInPort::parse_quarter_frames(const TimeCodeGenerator::QuarterFrames& q) {
  for (size_t i = 0; i < q.count; ++i) {
    parse(0xF1);
    parse(q.bytes[i]);
  }
}

void MidiInPort::parse(uint8_t byte) { parser_.feed(byte, now_ - start_, *this); }

void MidiInPort::data(DWORD message, DWORD time) { notify_(MIM_DATA, message, time); }

void MidiInPort::error(DWORD message, DWORD time) { notify_(MIM_ERROR, message, time); }

// The long buffer step: SysEx bytes fill the first queued buffer, which goes
// back at F7, when full, or when a status byte ends the SysEx; a SysEx that
// fills its buffer goes on in the next. With no buffer the bytes are lost.
void MidiInPort::sysex(uint8_t byte, DWORD time, bool ends) {
  sysex_time_ = time;
  while (!buffers_.empty() && (buffers_.front()->dwBufferLength == 0 || !buffers_.front()->lpData)) {
    MIDIHDR* h = buffers_.front();
    buffers_.pop_front();
    give_back(h, MIM_LONGDATA, time);
  }
  if (buffers_.empty()) return;
  MIDIHDR* h = buffers_.front();
  if (!ends) reinterpret_cast<uint8_t*>(h->lpData)[h->dwBytesRecorded++] = byte;
  if (byte == 0xF7 || h->dwBytesRecorded >= h->dwBufferLength || (ends && h->dwBytesRecorded > 0)) {
    buffers_.pop_front();
    give_back(h, MIM_LONGDATA, time);
  }
}

}  // namespace quenlink
