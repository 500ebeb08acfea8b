// The control vocabulary of a mixer face as data: where each widget stands,
// which control identifier it reads and writes, the law that turns a
// position into the value shown and the read-out's format. One set of
// tables per panel (NovaTables() for the Vireo Nova face); the procedures
// below serve every panel's tables alike.
#pragma once

#include <string>

#include "afxwin.h"

namespace face {

// A row of widgets of one style: x = x + k * step, k = 0 .. count - 1.
struct Group {
  int count, x, y, step, style;
  bool onFace;  // drawn, hit-tested and notified; otherwise built only
};

// A value law: segments of (start, step, positions).
struct Segment {
  float start, step;
  int positions;
};
struct Law {
  const Segment* segments;
  int count;
};

struct FaderStyleRow {
  int startX, startY, endX, endY, width, height, capWidth, capHeight;
  float minimum, maximum;
  UINT track, cap, capMask;  // bitmap resource ids
};

struct ButtonStyleRow {
  UINT on, off, pressed, mask;
  int width, height;
};

struct KnobStyleRow {
  float maximum;
  int width, height, centerX, centerY;
  float radius, ballRadius;
};

// How a knob slot's read-out shows its value.
enum class KnobForm { Gain, F51, F52, F30, F40, Frequency, OffOr30, Time, Plain30 };
struct KnobSlotRow {
  int firstSlot, lastSlot;
  int law;      // -1: by the input's source value (laws 0, 1, 2)
  KnobForm form;
};

struct Point {
  int x, y;
};

struct ClockRow {
  const char* label;
  int code;  // clock code written for this selector position
};

// A card type the panel serves, with the main window's title on it.
struct CardTitle {
  int type;
  const char* title;
};

// Everything a panel's face is made of.
struct FaceTables {
  const CardTitle* cards; int cardTitleCount;  // the card types the panel serves
  const char* otherTitle;  // the title on a card of any other type
  const char* const* modelNames;  // the card menu's model names of types 1 .. 8
  int faderLaw;  // the law of the gain faders' read-outs
  // The measured clock counts as locked above this rate; a locked read-out
  // is redrawn when the rate moved by more than the step.
  double lockedAboveKhz, rateStepKhz;

  const Group* faderGroups; int faderGroupCount;
  const FaderStyleRow* faderStyles; int faderStyleCount;
  const Group* buttonGroups; int buttonGroupCount;
  const ButtonStyleRow* buttonStyles; int buttonStyleCount;
  const Group* knobGroups; int knobGroupCount;
  const int* emptyKnobSlots; int emptyKnobSlotCount;
  int knobSlotCount;
  const KnobStyleRow* knobStyles; int knobStyleCount;
  const Law* laws; int lawCount;
  const KnobSlotRow* knobSlots; int knobSlotRowCount;

  // Face knobs: their slots and control identifiers, and read-out places.
  const int* faceKnobSlots; const int* faceKnobIds; const Point* faceKnobReadouts; int faceKnobCount;
  // Gain faders shown with a read-out: identifier (the first of a pair) and read-out place.
  const int* faderIds; const Point* faderReadouts; int gainFaderCount;
  const int* pairedFaderIds;  // the second channel moved with a fader, 0 for none
  const int* panIds; int panCount;  // pan faders follow the gain faders
  const int* muteIds; const int* pairedMuteIds; int muteCount;
  const int* muteButtons;  // button number of each mute
  const int* soloButtons;  // button number of each solo
  const int* linkIds; const int* linkButtons; int linkCount;
  const int* sourceIds; int sourceCount;  // input-source switches
  Point sourceSwitch; int sourceStep;

  // Meters in the order of the one meter request.
  const int* meterIds; const Point* meterPlaces; int meterCount;
  const int* meterStyle;      // 0 input and playback, 1 monitor
  const int* meterReadoutOf;  // read-out number of each meter, -1 none
  const Point* meterReadouts; int meterReadoutCount;
  int clipLampRise;  // clip lamps stand this much above their meter

  const ClockRow* clock; int clockCount;
  const int* clockPositionOfCode; int clockCodeCount;

  const UINT* skins; int skinCount;  // face skins 0 .. count - 1

  // Buttons by role, numbers of the button list.
  int peakHoldButton, peakResetButton, routingButton, presetsButton, advancedButton;
  int brightnessSlot;         // the knob the open clock list covers
  int clockCoveredFader;      // the fader whose read-out the open clock list covers
};

const FaceTables& NovaTables();

// ---- the procedures every panel's tables use ----

// Whether the panel serves a card type, and its title on that type.
bool Serves(const FaceTables& t, int type);
const char* TitleOf(const FaceTables& t, int type);
// The card menu's entry of card `card` (0 .. 3) of a type: "&1:" and the
// type's model name, at most 12 characters.
std::string CardMenuText(const FaceTables& t, int card, int type);

// Position p of a law: the first segment whose positions p has not used up;
// before the first position the first value, after the last the last one.
float ApplyLaw(const Law& law, int position);
float ApplyLaw(const FaceTables& t, int law, int position);

// The law of a knob slot; slots whose law follows the input source take
// the source value 0, 1 or 2 (-1 when the source value is out of range).
int LawOfSlot(const FaceTables& t, int slot, int sourceValue);

// What a read-out shows: a text alone, or a number in a format with a suffix.
struct ReadoutText {
  bool textOnly = false;
  std::string text;    // the whole text when textOnly, else the suffix
  std::string format;  // printf format of the number
  float value = 0;
  std::string Render() const;  // as the read-out draws it
};

ReadoutText KnobReadout(const FaceTables& t, int slot, int position, int sourceValue);
// A gain fader's read-out by the panel's fader law: "OFF" at or below
// -69.95 dB, "%d" within 0.05 dB of 0, else "%4.1f".
ReadoutText FaderReadout(const FaceTables& t, int position);

// A fader's new position for a key: Page Up and Page Down a fifth of the
// range (truncated) up or down, Home the maximum, End the minimum, Right and Up one more,
// Left and Down one less; clamped to the range. Other keys keep the value.
float FaderKeyValue(UINT key, float value, float minimum, float maximum);

// The widget place of member k of a group.
inline Point PlaceOf(const Group& g, int k) { return {g.x + k * g.step, g.y}; }
// The group and member of widget number n of a list of groups (false past the last).
bool FindInGroups(const Group* groups, int count, int n, int* group, int* member);
int WidgetCount(const Group* groups, int count);

// Clock selector: the code a position writes and the position a code read
// back stands for (-1 for a code outside the table). Positions past the
// list show as its last item.
int ClockCodeOfPosition(const FaceTables& t, int position);
int ClockPositionOfCode(const FaceTables& t, int code);
const char* ClockLabelOfCode(const FaceTables& t, int code);

// A meter value as dB, in double: 20 log10((value + 1) / 2^31), the value
// taken as 0 .. 2^31 - 1.
double MeterLevelDb(long long value);
// The level given to a level meter: levels at or above 0 dB stand at the
// top of the bar (just under 0 dB, which the meter accepts).
float BarLevel(double db);

// The measured clock: the rate in kHz of 0x5401's 0.1 Hz units, and the
// read-out text (above the panel's lock rate "%6.3f" with " kHz", else
// "Unlocked").
double ClockRateKhz(int value);
double ClockRateFromCounterKhz(int counter);
bool ClockLocked(const FaceTables& t, double khz);
ReadoutText ClockReadout(const FaceTables& t, double khz);

// A meter read-out: blank below -40 dB, else "%5.1f".
ReadoutText MeterReadout(double db);

// The clip lamp of a meter: lit above -0.5 dB, held 5 ticks after.
struct ClipLamp {
  bool lit = false;
  int hold = 0;
  // One tick with the level tested; true when the lamp changed.
  bool Tick(double db);
};

// The needle of a monitor meter: ballistics over the ticks.
struct Needle {
  double target = -40, position = -40, step = 0;
  // One tick with the meter's level (dB); the value shown, -40 .. 0.
  double Tick(double db);
};

}  // namespace face
