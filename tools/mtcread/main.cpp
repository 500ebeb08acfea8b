// mtcread: opens a MIDI-in device of the machine and prints the MIDI time code
// it receives.
//
//   mtcread [--device N|NAME] [--cycles N] [--seconds S]
//
// Each whole cycle of eight quarter frames (pieces 0 to 7 in order) is a line
// "T ms: hh:mm:ss:ff RATE" on the standard output, with the driver's time of
// its first piece and the rate it names (24 fps, 25 fps, 30 fps drop, 30
// fps). A cycle broken by a missing or repeated piece is left out. It stops
// after N cycles or S seconds, whichever comes first; without either, when it
// is stopped (Ctrl+C, or the end of its standard input).
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "midi_devices.h"
#include "options.h"

namespace {

std::mutex g_mutex;
std::vector<std::pair<uint8_t, DWORD>> g_quarters;  // data byte, time

void CALLBACK on_midi(HMIDIIN, UINT msg, DWORD_PTR, DWORD_PTR p1, DWORD_PTR p2) {
  if (msg != MIM_DATA || (p1 & 0xFF) != 0xF1) return;
  {
    std::lock_guard lock(g_mutex);
    g_quarters.push_back({static_cast<uint8_t>(p1 >> 8 & 0x7F), static_cast<DWORD>(p2)});
  }
  SetEvent(midiio::wake_event());
}

int usage() {
  std::fprintf(stderr, "usage: mtcread [--device N|NAME] [--cycles N] [--seconds S]\n");
  return 2;
}

const char* rate_name(unsigned code) {
  switch (code) {
    case 0: return "24 fps";
    case 1: return "25 fps";
    case 2: return "30 fps drop";
    default: return "30 fps";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string device = "0";
  long long cycles_wanted = -1;
  double seconds = -1;
  for (midiio::Options o(argc, argv); o.next();) {
    const std::string a = o.word();
    if (a == "--device") {
      if (!o.text(device)) return usage();
    } else if (a == "--cycles") {
      if (!o.count(cycles_wanted)) return usage();
    } else if (a == "--seconds") {
      if (!o.seconds(seconds)) return usage();
    } else {
      return usage();
    }
  }
  midiio::stop_on_signals(cycles_wanted < 0 && seconds < 0);
  HMIDIIN in = midiio::open_input("mtcread", device, reinterpret_cast<DWORD_PTR>(on_midi));
  if (!in) return 1;
  std::printf("reading time code from %s\n", device.c_str());
  std::fflush(stdout);
  midiInStart(in);
  const DWORD start = timeGetTime();
  unsigned nibbles[8] = {};
  int next_piece = 0;
  DWORD cycle_time = 0;
  long long cycles = 0;
  while (!midiio::stop_requested() && (cycles_wanted < 0 || cycles < cycles_wanted) &&
         (seconds < 0 || timeGetTime() - start < static_cast<DWORD>(seconds * 1000))) {
    WaitForSingleObject(midiio::wake_event(), 100);
    std::vector<std::pair<uint8_t, DWORD>> got;
    {
      std::lock_guard lock(g_mutex);
      got.swap(g_quarters);
    }
    for (const auto& [data, time] : got) {
      const int piece = data >> 4;
      if (piece != next_piece) {
        next_piece = 0;  // broken: wait for the next piece 0
        if (piece != 0) continue;
      }
      if (piece == 0) cycle_time = time;
      nibbles[piece] = data & 0xF;
      if (++next_piece < 8) continue;
      next_piece = 0;
      const unsigned frames = nibbles[0] | nibbles[1] << 4, secs = nibbles[2] | nibbles[3] << 4;
      const unsigned minutes = nibbles[4] | nibbles[5] << 4, hours = nibbles[6] | (nibbles[7] & 1) << 4;
      std::printf("%lu ms: %02u:%02u:%02u:%02u %s\n", static_cast<unsigned long>(cycle_time), hours, minutes, secs,
                  frames, rate_name(nibbles[7] >> 1 & 3));
      std::fflush(stdout);
      if (++cycles == cycles_wanted) break;
    }
  }
  midiInStop(in);
  midiInReset(in);
  midiInClose(in);
  std::printf("read %lld cycles\n", cycles);
  return 0;
}
