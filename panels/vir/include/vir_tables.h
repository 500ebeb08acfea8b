// The Vir face as data: where each widget of the 600 x 500 face stands,
// which control it reads and writes, the value laws of its knobs and
// faders, the read-out formats and the keyboard's navigation table. The
// view (vir_view.cpp) draws and drives these; the rules here have no window.
#pragma once

#include <string>

#include "face_tables.h"

namespace vir {

inline constexpr int kFaceWidth = 600, kFaceHeight = 500;
inline constexpr int kDuo = 5, kKappa = 7;  // the card types the panel serves

// ---- widgets ----

inline constexpr int kKnobIndexCount = 53;  // knob indices 0-52; 41, 43, 45, 49 and 50 are holes
inline constexpr int kKnobReadoutCount = 46;
inline constexpr int kFaderCount = 16;  // 0-3 inputs, 4-9 playback, 10-11 monitor, 12-15 pans
inline constexpr int kGainFaderCount = 12;
inline constexpr int kButtonCount = 43;
inline constexpr int kMeterCount = 12;  // inputs 1-4, playback 1-6, monitor L and R
inline constexpr int kStripCount = 7;   // inputs 1-4 and the playback pairs 1-2, 3-4, 5-6

// Button numbers.
enum Button {
  kLink12 = 0, kLink34 = 1,
  kMeterPoint1 = 2,       // 2-5
  kCompSwitch1 = 6,       // 6-9
  kEqSwitch1 = 10,        // 10-13
  kReverbSwitch = 14,
  kCompPresets1 = 15,     // 15-18
  kEqPresets1 = 19,       // 19-22
  kReverbPresets = 23,
  kMute1 = 24,            // 24-30: inputs 1-4, pairs 1-2, 3-4, 5-6
  kSolo1 = 31,            // 31-37
  kPeakHold = 38, kPeakReset = 39,
  kPatchBay = 40, kPresets = 41, kAdvanced = 42,
};

struct KnobStyleRow {
  int steps, width, height, centerX, centerY;
  float radius, ballRadius;
};
extern const KnobStyleRow kKnobStyles[14];

// A row of widgets: x_k = x + k * dx.
struct Row {
  int count, x, y, dx, style;
};
// Knob rows 0-14 with the knob index of each member.
struct KnobRow {
  Row row;
  int indices[4];
};
extern const KnobRow kKnobRows[15];
extern const Row kButtonRows[15];
extern const Row kReadoutRows[17];  // rows 0-11 knob read-outs, 12-16 fader read-outs
extern const int kReadoutWidths[17];

struct FaderPlace {
  int x, y, style;
};
extern const FaderPlace kFaders[kFaderCount];

extern const int kMeterX[kMeterCount];
extern const int kMeterY[kMeterCount];
extern const int kMeterIds[kMeterCount];

// ---- controls ----

// The control of a knob index for a card type (0 for a hole); the second
// channel a pair knob also writes (0 for none).
int KnobControl(int knob, int cardType);
int KnobPairedControl(int knob);
// The knob whose control this is for the card type, or -1.
int KnobOfControl(int id, int cardType);
bool KnobExists(int knob);
int KnobReadoutOf(int knob);  // -1 for a hole

int GainSwitchControl(int input, int cardType);  // input 0-3
int GainFaderControl(int fader);                 // fader 0-11
int PairedFaderControl(int fader);               // 0 when the fader moves alone
int PanControl(int input);                       // input 0-3
int MuteControl(int strip);                      // strip 0-6 (the left channel of a pair)
int PairedMuteControl(int strip);                // the right channel of a pair, else 0
int MeterPointControl(int input);
int EffectSwitchControl(int button);             // buttons 6-14, else 0
int LinkControl(int link);                       // 0 inputs 1-2, 1 inputs 3-4

inline constexpr int kSourceControl3 = 0x032101, kSourceControl4 = 0x042101;
inline constexpr int kReverbType = 0x706, kClockSource = 0x2601, kMeasuredClock = 0x5401;
inline constexpr int kRoutingFirst = 0x801;  // 0x801-0x803

// ---- laws and read-outs ----

extern const face::Law kLaws[17];
inline constexpr int kFaderLaw = 12;
// The law of a knob index before any gain switch has been seen.
int DefaultKnobLaw(int knob);
// The input-gain law of a switch position (-1 for none): the Duo's positions
// 0-2 give laws 0-2; the Kappa's position 0 law 15, 1 law 16.
int GainLawOfSwitch(int cardType, int position);

float ApplyLaw(int law, int position);
face::ReadoutText KnobReadout(int knob, int law, int position);

// The fader read-out keeps its mode (text, negative, zero, positive) and
// changes its format only when the value crosses into another mode.
struct FaderReadoutState {
  int mode = -1;
  face::ReadoutText Show(int position);
};

// Clock selector: positions 0-5 write codes 0, 1, 2, 9, 4, 3; a code read
// back shows at its position (codes outside 0-9 at position 0).
int ClockCodeOfPosition(int position);
int ClockPositionOfCode(int code);
extern const char kClockNames[];
// What the shared face procedures read of the panel: the card types it
// serves and their titles, the card menu's model names, the measured clock
// (locked above 30 kHz, redrawn on moves of more than 0.01 kHz) and the
// meters of the one meter request with their read-outs (inputs 1-4 and the
// monitor).
const face::FaceTables& Tables();
extern const char kReverbNames[];

// ---- keyboard navigation ----

inline constexpr int kNavRows = 115;
inline constexpr int kNavGroups = 18;
// Tab, Shift+Tab, Ctrl+Left, Ctrl+Right, Ctrl+Up, Ctrl+Down.
inline constexpr int kNavColumns = 6;
extern const int kNavTable[kNavRows][kNavColumns];
extern const int kNavGroupStarts[kNavGroups];
int NavGroupOf(int row);
// The navigation table with the S/PDIF-mode changes when spdif is true.
int NavNext(int row, int column, bool spdif);
// The focus rectangle of a row.
struct Rect {
  int x, y, w, h;
};
Rect FocusRect(int row);

}  // namespace vir
