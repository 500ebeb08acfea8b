#include "midi_devices.h"

#include <cstdio>
#include <cstdlib>

namespace midiio {

void list_devices() {
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    MIDIOUTCAPSA c{};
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

}  // namespace midiio
