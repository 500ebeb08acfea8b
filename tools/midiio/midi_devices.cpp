/*
 * Looks up and opens MIDI devices through the multimedia calls, and holds the one stop flag and
 * wake event that a whole tool shares. open_input() turns the user's word into an id with
 * find_device() and words a refusal with error_text(). A signal, or the end of the input read by a
 * background thread, goes through on_signal(), which sets the flag before the event, so a loop
 * woken by it already finds stop_requested() true.
 */
#include "midi_devices.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace midiio {

void list_devices() {
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    MIDIOUTCAPSA c{};
    // A device that gives no capabilities is left out, while the others keep the numbers
    // find_device() takes.
    if (midiOutGetDevCapsA(i, &c, sizeof c) != MMSYSERR_NOERROR) continue;
    std::printf("out %u: %s  (manufacturer %u, product %u, version %u.%u, technology %u, channels 0x%X)\n", i,
                c.szPname, c.wMid, c.wPid, c.vDriverVersion >> 8, c.vDriverVersion & 0xFF, c.wTechnology,
                c.wChannelMask);
  }
  for (UINT i = 0; i < midiInGetNumDevs(); ++i) {
    MIDIINCAPSA c{};
    if (midiInGetDevCapsA(i, &c, sizeof c) != MMSYSERR_NOERROR) continue;
    std::printf("in %u: %s  (manufacturer %u, product %u, version %u.%u)\n", i, c.szPname, c.wMid, c.wPid,
                c.vDriverVersion >> 8, c.vDriverVersion & 0xFF);
  }
}

int find_device(bool output, const std::string& which) {
  const UINT count = output ? midiOutGetNumDevs() : midiInGetNumDevs();
  char* end = nullptr;
  const long n = std::strtol(which.c_str(), &end, 10);
  // A word that is a number throughout is never tried as a name: with two devices "1" gives 1 and
  // "2" gives -1. "2x" stops the conversion at the x and goes to the name search. An empty word
  // would otherwise convert to 0 and pick the first device.
  if (!which.empty() && *end == 0) return n >= 0 && n < static_cast<long>(count) ? static_cast<int>(n) : -1;
  for (UINT i = 0; i < count; ++i) {
    if (output) {
      MIDIOUTCAPSA c{};
      if (midiOutGetDevCapsA(i, &c, sizeof c) == MMSYSERR_NOERROR && which == c.szPname) return static_cast<int>(i);
    } else {
      MIDIINCAPSA c{};
      if (midiInGetDevCapsA(i, &c, sizeof c) == MMSYSERR_NOERROR && which == c.szPname) return static_cast<int>(i);
    }
  }
  return -1;
}

std::string error_text(bool output, MMRESULT r) {
  char text[MAXERRORLENGTH] = "";
  if (output)
    midiOutGetErrorTextA(r, text, sizeof text);
  else
    midiInGetErrorTextA(r, text, sizeof text);
  return std::to_string(r) + " (" + text + ")";
}

HMIDIIN open_input(const char* tool, const std::string& which, DWORD_PTR callback) {
  const int id = find_device(false, which);
  if (id < 0) {
    std::fprintf(stderr, "%s: no MIDI-in device %s\n", tool, which.c_str());
    return nullptr;
  }
  HMIDIIN in = nullptr;
  const MMRESULT r = midiInOpen(&in, static_cast<UINT>(id), callback, 0, CALLBACK_FUNCTION);
  if (r == MMSYSERR_NOERROR) return in;
  std::fprintf(stderr, "%s: the device refused the open: %s\n", tool, error_text(false, r).c_str());
  return nullptr;
}

namespace {

std::atomic<bool> g_stop{false};

void on_signal(int) {
  g_stop = true;
  SetEvent(wake_event());
}

}  // namespace

void stop_on_signals(bool end_of_input) {
  // Creates the event now, so that the handler never has to run the static's first initialisation
  // inside a signal.
  wake_event();
  signal(SIGINT, on_signal);
  signal(SIGTERM, on_signal);
  if (!end_of_input) return;
  std::thread([] {
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    on_signal(0);
  }).detach();
}

bool stop_requested() { return g_stop; }

HANDLE wake_event() {
  static HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return event;
}

}  // namespace midiio
