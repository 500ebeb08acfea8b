// The I/O levels page's law: the analog levels word (0xFF8400) and the MIDI
// time-code generator's frame format and ADAT rate.
#pragma once

namespace io_levels_law {

// 0x84 in bits 16 to 23; output n professional (+4 dBu) in bit n - 1, input n in bit 7 + n.
inline int LevelsWord(const bool outputsProfessional[8], const bool inputsProfessional[8]) {
  int word = 0x840000;
  for (int n = 1; n <= 8; ++n) {
    if (outputsProfessional[n - 1]) word |= 1 << (n - 1);
    if (inputsProfessional[n - 1]) word |= 1 << (7 + n);
  }
  return word;
}
inline bool OutputProfessional(int word, int n) { return (word >> (n - 1) & 1) != 0; }
inline bool InputProfessional(int word, int n) { return (word >> (7 + n) & 1) != 0; }

// The frame-format buttons: 0 "24 Frame", 1 "25 Frame", 2 "30 Drop Frame", 3 "30 Non-Drop Frame".
struct Format {
  int frameRate;
  int dropFrame;
};
inline constexpr Format kFormats[4] = {{24, 0}, {25, 0}, {30, 1}, {30, 0}};
inline int FormatButton(int frameRate, int dropFrame) {
  if (frameRate == 24) return 0;
  if (frameRate == 25) return 1;
  return dropFrame != 0 ? 2 : 3;
}

// The ADAT sampling rate list: 0 "48    kHz", 1 "44.1 kHz" (rates in 0.01 Hz).
inline int AdatRateOf(int listIndex) { return listIndex == 0 ? 4800000 : 4410000; }
inline int AdatListIndex(int rate) { return rate == 4800000 ? 0 : 1; }

}  // namespace io_levels_law
