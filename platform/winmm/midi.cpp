// midiOut* and midiIn*: the application's MIDI calls, checked and passed to
// the driver of the port.
#include <windows.h>
#include <mmddk.h>

#include "devices.h"
#include "error_text.h"

using winmm::Kind;

namespace {

HANDLE h(HMIDIOUT m) { return reinterpret_cast<HANDLE>(m); }
HANDLE h(HMIDIIN m) { return reinterpret_cast<HANDLE>(m); }

}  // namespace

extern "C" {

// ---- MIDI output ----

UINT WINAPI midiOutGetNumDevs(void) { return winmm::num_devs(Kind::MidiOut); }

MMRESULT WINAPI midiOutGetDevCapsW(UINT_PTR id, LPMIDIOUTCAPSW caps, UINT size) {
  return winmm::dev_caps(Kind::MidiOut, id, caps, size, sizeof(MIDIOUTCAPSW));
}

MMRESULT WINAPI midiOutGetDevCapsA(UINT_PTR id, LPMIDIOUTCAPSA caps, UINT size) {
  auto rest = [](const MIDIOUTCAPSW& wide, MIDIOUTCAPSA& narrow) {
    narrow.wTechnology = wide.wTechnology;
    narrow.wVoices = wide.wVoices;
    narrow.wNotes = wide.wNotes;
    narrow.wChannelMask = wide.wChannelMask;
    narrow.dwSupport = wide.dwSupport;
  };
  return winmm::narrow_caps<MIDIOUTCAPSW>(Kind::MidiOut, id, caps, size, rest);
}

MMRESULT WINAPI midiOutGetErrorTextA(MMRESULT e, LPSTR text, UINT size) {
  return winmm::error_text_a(MIDIERR_BASE, e, text, size);
}
MMRESULT WINAPI midiOutGetErrorTextW(MMRESULT e, LPWSTR text, UINT size) {
  return winmm::error_text_w(MIDIERR_BASE, e, text, size);
}

MMRESULT WINAPI midiOutOpen(LPHMIDIOUT out, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  return winmm::open(Kind::MidiOut, reinterpret_cast<HANDLE*>(out), id, nullptr, callback, instance, flags);
}

MMRESULT WINAPI midiOutClose(HMIDIOUT m) { return winmm::close(Kind::MidiOut, h(m)); }

MMRESULT WINAPI midiOutPrepareHeader(HMIDIOUT m, LPMIDIHDR header, UINT size) {
  return winmm::prepare(Kind::MidiOut, h(m), header, size, sizeof(MIDIHDR), false);
}
MMRESULT WINAPI midiOutUnprepareHeader(HMIDIOUT m, LPMIDIHDR header, UINT size) {
  return winmm::prepare(Kind::MidiOut, h(m), header, size, sizeof(MIDIHDR), true);
}

MMRESULT WINAPI midiOutShortMsg(HMIDIOUT m, DWORD message) {
  return winmm::send(Kind::MidiOut, h(m), MODM_DATA, message, 0);
}

MMRESULT WINAPI midiOutLongMsg(HMIDIOUT m, LPMIDIHDR header, UINT size) {
  return winmm::send_sized(Kind::MidiOut, h(m), MODM_LONGDATA, header, size, sizeof(MIDIHDR));
}

MMRESULT WINAPI midiOutReset(HMIDIOUT m) { return winmm::send(Kind::MidiOut, h(m), MODM_RESET, 0, 0); }

MMRESULT WINAPI midiOutGetID(HMIDIOUT m, LPUINT id) { return winmm::get_id(Kind::MidiOut, h(m), id); }

MMRESULT WINAPI midiOutMessage(HMIDIOUT m, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2) {
  return winmm::send(Kind::MidiOut, h(m), msg, dw1, dw2);
}

// ---- MIDI input ----

UINT WINAPI midiInGetNumDevs(void) { return winmm::num_devs(Kind::MidiIn); }

MMRESULT WINAPI midiInGetDevCapsW(UINT_PTR id, LPMIDIINCAPSW caps, UINT size) {
  return winmm::dev_caps(Kind::MidiIn, id, caps, size, sizeof(MIDIINCAPSW));
}

MMRESULT WINAPI midiInGetDevCapsA(UINT_PTR id, LPMIDIINCAPSA caps, UINT size) {
  auto rest = [](const MIDIINCAPSW& wide, MIDIINCAPSA& narrow) { narrow.dwSupport = wide.dwSupport; };
  return winmm::narrow_caps<MIDIINCAPSW>(Kind::MidiIn, id, caps, size, rest);
}

MMRESULT WINAPI midiInGetErrorTextA(MMRESULT e, LPSTR text, UINT size) {
  return winmm::error_text_a(MIDIERR_BASE, e, text, size);
}
MMRESULT WINAPI midiInGetErrorTextW(MMRESULT e, LPWSTR text, UINT size) {
  return winmm::error_text_w(MIDIERR_BASE, e, text, size);
}

MMRESULT WINAPI midiInOpen(LPHMIDIIN out, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  return winmm::open(Kind::MidiIn, reinterpret_cast<HANDLE*>(out), id, nullptr, callback, instance, flags);
}

MMRESULT WINAPI midiInClose(HMIDIIN m) { return winmm::close(Kind::MidiIn, h(m)); }

MMRESULT WINAPI midiInPrepareHeader(HMIDIIN m, LPMIDIHDR header, UINT size) {
  return winmm::prepare(Kind::MidiIn, h(m), header, size, sizeof(MIDIHDR), false);
}
MMRESULT WINAPI midiInUnprepareHeader(HMIDIIN m, LPMIDIHDR header, UINT size) {
  return winmm::prepare(Kind::MidiIn, h(m), header, size, sizeof(MIDIHDR), true);
}

MMRESULT WINAPI midiInAddBuffer(HMIDIIN m, LPMIDIHDR header, UINT size) {
  return winmm::send_sized(Kind::MidiIn, h(m), MIDM_ADDBUFFER, header, size, sizeof(MIDIHDR));
}

MMRESULT WINAPI midiInStart(HMIDIIN m) { return winmm::send(Kind::MidiIn, h(m), MIDM_START, 0, 0); }
MMRESULT WINAPI midiInStop(HMIDIIN m) { return winmm::send(Kind::MidiIn, h(m), MIDM_STOP, 0, 0); }
MMRESULT WINAPI midiInReset(HMIDIIN m) { return winmm::send(Kind::MidiIn, h(m), MIDM_RESET, 0, 0); }

MMRESULT WINAPI midiInGetID(HMIDIIN m, LPUINT id) { return winmm::get_id(Kind::MidiIn, h(m), id); }

MMRESULT WINAPI midiInMessage(HMIDIIN m, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2) {
  return winmm::send(Kind::MidiIn, h(m), msg, dw1, dw2);
}

}  // extern "C"
