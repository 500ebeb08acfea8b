// The level meters' law: a reading's level, its fall smoothing, its
// decibels, the indicator position of the point table, and the read-outs'
// captions and colours; the measured-rate read-out; the cable warning's
// count.
#pragma once

#include <windows.h>

#include <cfloat>
#include <string>

namespace meter_law {

// The held peak that was never set.
inline constexpr float kNoPeak = -FLT_MAX;

// A reading (2^31 full scale) as a fraction of full scale; a negative
// reading counts as silence.
float LevelOf(int reading);
// A fall is smoothed (0.4 of the new level, 0.6 of the old); a rise is taken at once.
float Smoothed(float level, float previous);
float DecibelsOf(float level);
// The indicator's position, 0 to 100.
int PositionOf(float dB);

struct Caption {
  std::string text;
  COLORREF colour;
};
// A master meter's read-out ("%3.1f", "-INF" at -60 dB and below unless in
// diagnostics mode); a peak never set shows "-INF".
Caption MasterCaption(float dB, bool diagnostics);
// An input meter's read-out ("%2.0f", empty at -60 dB and below unless in
// diagnostics mode); a peak never set shows empty.
Caption InputCaption(float dB, bool diagnostics);

// The measured rate from 0x5401 (0.1 Hz), or from the period count 0x58FE
// when the rate reads 0.
std::string RateText(int rate);
std::string PeriodRateText(int count);

// The cable warning's count, shared by every page. Each call is one status
// reading with bit 15 set or not; true when the warning is to be shown now.
struct CableWarning {
  int count = 0;
  // The hardware pages: shown when the count reaches 20, counted after.
  bool HardwareReading(bool cable_fault);
  // The software and statistics pages: shown on 20, else counted.
  bool SoftwareReading(bool cable_fault);
};

}  // namespace meter_law
