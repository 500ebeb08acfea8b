#include "meter_law.h"

#include <cmath>
#include <cstdio>

namespace meter_law {

float LevelOf(int reading) {
  if (reading < 0) return 0.0f;
  return static_cast<float>(reading) * (1.0f / 2147483648.0f);
}

float Smoothed(float level, float previous) {
  if (level < previous) return 0.4f * level + 0.6f * previous;
  return level;
}

float DecibelsOf(float level) { return 20.0f * std::log10(level + 1e-7f); }

int PositionOf(float dB) {
  // Each segment's slope is a single-precision constant; the position is
  // worked out from them in double, so -10 dB gives 39.9999995 and shows 39.
  double d = dB;
  double pos;
  if (dB < -70.0f)
    pos = 0.0;
  else if (dB < -50.0f)
    pos = 10.0 - (-50.0 - d) * 0.5;
  else if (dB < -30.0f)
    pos = 20.0 - (-30.0 - d) * 0.5;
  else if (dB < -20.0f)
    pos = 30.0 - (-20.0 - d) * 1.0;
  else if (dB < -10.0f)
    pos = 40.0 - (-10.0 - d) * 1.0;
  else if (dB < -7.0f)
    pos = 50.0 - (-7.0 - d) * static_cast<double>(3.3333334f);
  else if (dB < -5.0f)
    pos = 60.0 - (-5.0 - d) * 5.0;
  else if (dB < -3.0f)
    pos = 70.0 - (-3.0 - d) * 5.0;
  else if (dB < -2.0f)
    pos = 80.0 - (-2.0 - d) * 10.0;
  else if (dB < -1.0f)
    pos = 90.0 - (-1.0 - d) * 10.0;
  else
    pos = 100.0 + d * 10.0;
  if (!(pos > 0.0)) return 0;
  if (pos > 100.0) return 100;
  return static_cast<int>(pos);
}

namespace {

COLORREF ColourOf(double v) {
  if (v > -1) return 0x0000FF;
  if (v > -5) return 0x00E4F0;
  return 0x000000;
}

std::string Format(const char* format, double v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

}  // namespace

Caption MasterCaption(float dB, bool diagnostics) {
  if (dB == kNoPeak) return {"-INF", 0x000000};
  Caption c{Format("%3.1f", dB), ColourOf(dB)};
  if (!diagnostics && dB <= -60.0f) c.text = "-INF";
  return c;
}

Caption InputCaption(float dB, bool diagnostics) {
  if (dB == kNoPeak) return {"", 0x000000};
  int t = static_cast<int>(dB);
  Caption c{Format("%2.0f", dB), ColourOf(t)};
  if (!diagnostics && t <= -60) c.text.clear();
  return c;
}

std::string RateText(int rate) { return Format("%7.3f kHz", rate * 0.0001); }

std::string PeriodRateText(int count) {
  if (count == 0) return "0.00 kHz";
  return Format("%7.3f kHz", (2.048e10 / count) * 0.001);
}

bool CableWarning::HardwareReading(bool cable_fault) {
  bool show = false;
  if (cable_fault && count == 20) {
    count = 0;
    show = true;
  }
  if (cable_fault) ++count;
  return show;
}

bool CableWarning::SoftwareReading(bool cable_fault) {
  if (!cable_fault) return false;
  if (count == 20) {
    count = 0;
    return true;
  }
  ++count;
  return false;
}

}  // namespace meter_law
