// The Vir face's tables and the rules that read them.
#include "vir_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vir {

// steps, width, height, centre x, centre y, R, r
const KnobStyleRow kKnobStyles[14] = {
    {46, 24, 16, 12, 8, 5, 1.3f},   {72, 28, 30, 11, 21, 5, 1.3f},  {36, 27, 30, 12, 21, 5, 1.3f},
    {44, 28, 26, 11, 18, 5, 1.3f},  {43, 28, 26, 13, 18, 5, 1.3f},  {48, 27, 30, 12, 21, 5, 1.3f},
    {48, 27, 30, 14, 21, 5, 1.3f},  {48, 27, 26, 12, 18, 5, 1.3f},  {42, 28, 26, 14, 18, 5, 1.3f},
    {100, 23, 20, 11, 11, 5, 1.3f}, {53, 34, 25, 18, 15, 7, 2.0f},  {100, 34, 25, 16, 15, 7, 2.0f},
    {48, 24, 16, 12, 8, 5, 1.3f},   {36, 24, 16, 12, 8, 5, 1.3f},
};

// Row 0 takes style 0 on a Vireo Duo and 13 on a Vireo Kappa (the view sets it).
const KnobRow kKnobRows[15] = {
    {{4, 42, 45, 66, 0}, {0, 1, 2, 3}},       {{4, 8, 79, 66, 1}, {4, 5, 6, 7}},
    {{4, 38, 79, 66, 2}, {8, 9, 10, 11}},     {{4, 8, 123, 66, 3}, {12, 13, 14, 15}},
    {{4, 37, 123, 66, 4}, {16, 17, 18, 19}},  {{4, 8, 193, 66, 5}, {20, 21, 22, 23}},
    {{4, 37, 193, 66, 6}, {24, 25, 26, 27}},  {{4, 8, 237, 66, 7}, {28, 29, 30, 31}},
    {{4, 37, 237, 66, 8}, {32, 33, 34, 35}},  {{4, 39, 309, 66, 9}, {36, 37, 38, 39}},
    {{3, 309, 309, 80, 9}, {40, 42, 44, -1}}, {{1, 296, 165, 0, 10}, {46, -1, -1, -1}},
    {{1, 378, 165, 0, 11}, {47, -1, -1, -1}}, {{1, 461, 165, 0, 11}, {48, -1, -1, -1}},
    {{2, 174, 45, 66, 12}, {51, 52, -1, -1}},
};

// A button's number is its place in the running count that BuildWidgets makes over these rows,
// whose fields are count, x, y, spacing and style. Row 0 gives buttons 0 and 1 at x 370 and 503,
// row 1 gives 2 to 5, and the whole table makes 43. Changing a count or the order of the rows
// renumbers the buttons that follow, and constants such as kCompSwitch1 and kMute1 index by that
// number.
const Row kButtonRows[15] = {
    {2, 3, 370, 133, 1},  {4, 8, 400, 66, 2},   {4, 53, 164, 66, 0}, {4, 53, 278, 66, 0}, {1, 562, 195, 0, 0},
    {4, 7, 164, 66, 0},   {4, 7, 278, 66, 0},   {1, 516, 195, 0, 0}, {4, 8, 430, 66, 3},  {3, 277, 483, 80, 3},
    {4, 8, 456, 66, 4},   {3, 311, 483, 80, 4}, {1, 523, 483, 0, 3}, {1, 559, 483, 0, 4}, {3, 303, 250, 67, 1},
};

// Rows 0 to 11 make the 46 knob read-outs and rows 12 to 16 the twelve read-outs of faders 0 to
// 11, both numbered in running order. KnobReadoutOf depends on this: row 10 holds read-outs 40 to
// 42 and row 11 holds 43 to 45.
const Row kReadoutRows[17] = {
    {4, 10, 47, 66, 0},   {4, 5, 110, 66, 0},  {4, 31, 110, 66, 0}, {4, 5, 150, 66, 0},  {4, 31, 150, 66, 0},
    {4, 5, 224, 66, 0},   {4, 31, 224, 66, 0}, {4, 5, 264, 66, 0},  {4, 31, 264, 66, 0}, {4, 6, 313, 66, 0},
    {3, 277, 313, 80, 0}, {3, 293, 193, 81, 0}, {4, 36, 330, 66, 0}, {2, 277, 330, 31, 0}, {2, 357, 330, 31, 0},
    {2, 437, 330, 31, 0}, {2, 523, 308, 33, 0},
};
// Runs parallel to kReadoutRows. For the knob rows BuildWidgets turns the width into a style: 27
// is style 0, 33 is style 1 and anything else is the 45-wide style 2. The fader rows take style 0
// without a look here.
const int kReadoutWidths[17] = {27, 27, 33, 27, 33, 27, 33, 27, 33, 27, 27, 45, 27, 27, 27, 27, 27};

// The index is the fader number used throughout: 0 to 3 for the inputs, 4 to 9 for three left and
// right pairs, 10 and 11 for the pair on the longer track, and 12 to 15 for pan. FocusRect takes
// the x of faders 0 to 9 from here, so a fader moved in this table takes its focus frame along.
const FaderPlace kFaders[kFaderCount] = {
    {49, 346, 0},  {115, 346, 0}, {181, 346, 0}, {247, 346, 0}, {277, 346, 0}, {321, 346, 0},
    {357, 346, 0}, {401, 346, 0}, {437, 346, 0}, {481, 346, 0}, {523, 323, 1}, {569, 323, 1},
    {8, 483, 2},   {74, 483, 2},  {140, 483, 2}, {206, 483, 2},
};

// kMeterX, kMeterY and kMeterIds share one index and must keep the same order. The clip lamps and
// the level read-outs of the first four meters are placed relative to this x as well.
const int kMeterX[kMeterCount] = {37, 103, 169, 235, 295, 309, 375, 389, 455, 469, 542, 557};
const int kMeterY[kMeterCount] = {357, 357, 357, 357, 357, 357, 357, 357, 357, 357, 335, 335};
// The view builds its meter request from these ids in this order, so position i here is also meter
// i, clip lamp i and entry i of kMeterReadoutOf.
const int kMeterIds[kMeterCount] = {0x015101, 0x025101, 0x035101, 0x045101, 0x415101, 0x425101,
                                    0x435101, 0x445101, 0x455101, 0x465101, 0x815201, 0x825201};

// ---- controls ----

namespace {

// The upper half of an id holds the input counted from one, the lower half the control. Input 2
// with 0x0104 gives 0x030104.
constexpr int input_id(int input, int low) { return ((input + 1) << 16) | low; }

}  // namespace

// Knob indices have gaps. 41, 43 and 45 would be the right channels of knobs 40, 42 and 44, which
// drive both channels, and 49 and 50 have no place in kKnobRows. Loops over the knob indices have
// to ask here first.
bool KnobExists(int knob) {
  return knob >= 0 && knob < kKnobIndexCount && knob != 41 && knob != 43 && knob != 45 && knob != 49 && knob != 50;
}

// Returns 0 for an index without a knob. For knobs 0 to 3 the id depends on the card type, so the
// caller must pass the type of the card it is talking to.
int KnobControl(int knob, int cardType) {
  if (!KnobExists(knob)) return 0;
  if (knob < 4) return input_id(knob, cardType == kKappa ? 0x0106 : 0x0102);
  if (knob < 36) {
    static const int kLow[8] = {0x0201, 0x0202, 0x0203, 0x0204, 0x0301, 0x0302, 0x0303, 0x0304};
    // Knobs 4 to 35 lie in groups of four, one knob per input. Knob 10 gives input 10 % 4 = 2 and
    // group 10 / 4 - 1 = 1, which makes 0x030202.
    return input_id(knob % 4, kLow[knob / 4 - 1]);
  }
  if (knob < 40) return input_id(knob - 36, 0x4101);
  // From 40 on the even knobs return the left channel's id; KnobPairedControl holds the matching
  // right one, for example 0x414101 and 0x424101 for knob 40.
  switch (knob) {
    case 40: return 0x414101;
    case 42: return 0x434101;
    case 44: return 0x454101;
    case 46: return 0x701;
    case 47: return 0x702;
    case 48: return 0x703;
    case 51: return 0x030104;
    case 52: return 0x040104;
  }
  return 0;
}

// A result of 0 means that the knob drives a single control.
int KnobPairedControl(int knob) {
  switch (knob) {
    case 40: return 0x424101;
    case 42: return 0x444101;
    case 44: return 0x464101;
  }
  return 0;
}

// The reverse of KnobControl, by a search over all the indices. Both ids of a pair lead to the
// same knob, so a change to 0x424101 moves knob 40 just as 0x414101 does. The result is -1 when no
// knob has the id, and the card type matters because knobs 0 to 3 have other ids on a Kappa.
int KnobOfControl(int id, int cardType) {
  for (int knob = 0; knob < kKnobIndexCount; ++knob)
    if (KnobExists(knob) && (KnobControl(knob, cardType) == id || KnobPairedControl(knob) == id)) return knob;
  return -1;
}

// Up to 40 a knob and its read-out have the same number. Above that the gaps close up: 42 uses
// read-out 41 and 46 uses 43. Knobs 51 and 52 stand where 2 and 3 stand and share their read-outs,
// so a caller must check which of the two is shown before it writes text.
int KnobReadoutOf(int knob) {
  if (!KnobExists(knob)) return -1;
  if (knob < 41) return knob;
  static const int kAbove40[12] = {40, 41, 41, 42, 42, 43, 44, 45, 0, 1, 2, 3};
  return kAbove40[knob - 41];
}

int GainSwitchControl(int input, int cardType) { return input_id(input, cardType == kKappa ? 0x0105 : 0x0101); }

// Serves faders 0 to 11 only; 12 to 15 are pan faders and get their id from PanControl. Fader 6
// gives 0x430401 and fader 11 gives 0x820401.
int GainFaderControl(int fader) {
  if (fader < 4) return input_id(fader, 0x0401);
  if (fader < 10) return ((0x41 + fader - 4) << 16) | 0x0401;
  return ((0x81 + fader - 10) << 16) | 0x0401;
}

// Input faders have no partner and return 0, as does any index past the gain faders.
int PairedFaderControl(int fader) {
  if (fader < 4 || fader >= kGainFaderCount) return 0;
  // Pairs start on even numbers, so flipping the lowest bit finds the other channel: 4 and 5, or
  // 10 and 11.
  return GainFaderControl(fader ^ 1);
}

int PanControl(int input) { return input_id(input, 0x0501); }

// Strips from 4 on are stereo and step by two channels. This is the left one, so strip 5 gives
// 0x430601 and PairedMuteControl gives 0x440601.
int MuteControl(int strip) {
  if (strip < 4) return input_id(strip, 0x0601);
  return ((0x41 + 2 * (strip - 4)) << 16) | 0x0601;
}

int PairedMuteControl(int strip) { return strip < 4 ? 0 : ((0x42 + 2 * (strip - 4)) << 16) | 0x0601; }

int MeterPointControl(int input) { return input_id(input, 0x2301); }

// The offset from the first button of each group is the input number, so the four buttons of a
// group must be numbered in input order. A button outside the groups gives 0.
int EffectSwitchControl(int button) {
  if (button >= kCompSwitch1 && button < kCompSwitch1 + 4) return input_id(button - kCompSwitch1, 0x0205);
  if (button >= kEqSwitch1 && button < kEqSwitch1 + 4) return input_id(button - kEqSwitch1, 0x0305);
  if (button == kReverbSwitch) return 0x705;
  return 0;
}

// A link is held under the first input of its pair, input 1 or input 3.
int LinkControl(int link) { return link == 0 ? 0x012201 : 0x032201; }

// ---- laws ----

namespace {

// A segment is first value, step and number of positions, so this law runs from 52 to 75 in
// halves. The positions of a law must be one more than the steps of the knob style it is used
// with: 47 here against 46 steps in style 0.
const face::Segment kL0[] = {{52, 0.5f, 47}};
const face::Segment kL1[] = {{32, 0.5f, 47}};
const face::Segment kL2[] = {{-14, 0.5f, 47}};
const face::Segment kL3[] = {{-12, 0.5f, 49}};
const face::Segment kL4[] = {{-36, 0.5f, 73}};
const face::Segment kL5[] = {{1, 0.25f, 37}};
const face::Segment kL6[] = {{1, 1, 20}, {22, 2, 15}, {55, 5, 10}};
const face::Segment kL7[] = {{20, 2, 16}, {55, 5, 4}, {80, 10, 3}, {120, 20, 5}, {250, 50, 6}, {600, 100, 5},
                             {1200, 200, 5}};
const face::Segment kL11[] = {{50, 25, 3}, {150, 50, 8}, {600, 100, 5}, {1200, 200, 18}, {5000, 1000, 6},
                              {12000, 2000, 2}, {15000, 1000, 1}};
// 8 + 12 + 48 positions make 68, which fits the gain faders' range of 0 to 67. The values run from
// -70 to -42 by 4, from -40 to -18 by 2, then from -17.5 to 6 by halves.
const face::Segment kL12[] = {{-70, 4, 8}, {-40, 2, 12}, {-17.5f, 0.5f, 48}};
const face::Segment kL13[] = {{100, 10, 11}, {220, 20, 15}, {550, 50, 10}, {1200, 200, 5}, {3000, 1000, 8},
                              {12000, 2000, 5}};
const face::Segment kL14[] = {{0, 1, 101}};
const face::Segment kL15[] = {{-12, 0.5f, 37}};
const face::Segment kL16[] = {{0, 0.5f, 37}};

// The count comes from the array's type, so a segment added to a law needs no second edit in
// kLaws.
template <size_t N>
constexpr face::Law law(const face::Segment (&s)[N]) {
  return {s, static_cast<int>(N)};
}

}  // namespace

// The index is the law number that DefaultKnobLaw and GainLawOfSwitch return, so entries can't be
// reordered alone. Numbers 3, 8, 9 and 10 share one set of segments.
const face::Law kLaws[17] = {law(kL0),  law(kL1),  law(kL2),  law(kL3),  law(kL4),  law(kL5),
                             law(kL6),  law(kL7),  law(kL3),  law(kL3),  law(kL3),  law(kL11),
                             law(kL12), law(kL13), law(kL14), law(kL15), law(kL16)};

// The law a knob has before the card is read. Each group of four from knob 4 on takes the next
// number, so knob 12 gets 4 + (3 - 1) = 6. Knobs 0 to 3 start at 2 and change with their gain
// switch.
int DefaultKnobLaw(int knob) {
  if (knob < 4) return 2;
  if (knob < 36) return 4 + (knob / 4 - 1);
  if (knob < 46) return 14;
  if (knob == 46) return 13;
  if (knob < 49) return 14;
  return 3;
}

// Picks the law for knobs 0 to 3. A Duo uses its three positions as law numbers 0 to 2, a Kappa
// maps two positions to 15 and 16. -1 means that the position has no law.
int GainLawOfSwitch(int cardType, int position) {
  if (cardType == kKappa) return position == 0 ? 15 : position == 1 ? 16 : -1;
  return position >= 0 && position <= 2 ? position : -1;
}

// An unknown law number gives 0 instead of reading past the table.
float ApplyLaw(int law, int position) {
  if (law < 0 || law >= 17) return 0;
  return face::ApplyLaw(kLaws[law], position);
}

namespace {

face::ReadoutText number(const char* format, float value, const char* suffix = "") {
  face::ReadoutText r;
  r.format = format;
  r.value = value;
  r.text = suffix;
  return r;
}

face::ReadoutText text_only(const char* text) {
  face::ReadoutText r;
  r.textOnly = true;
  r.text = text;
  return r;
}

}  // namespace

// Turns a knob position into text in two steps: the law gives the value, then the knob's number
// picks the format. A missing knob or a negative law gives empty text.
face::ReadoutText KnobReadout(int knob, int lawNumber, int position) {
  if (!KnobExists(knob) || lawNumber < 0) return text_only("");
  float v = ApplyLaw(lawNumber, position);
  if (knob >= 8 && knob <= 11) return number("%5.2f", v);
  if (knob >= 12 && knob <= 15) return number("%3.0f", v);
  if (knob >= 16 && knob <= 19) return number("%4.0f", v);
  if (knob >= 32 && knob <= 35) {
    // 1200 is shown as 1.2 kHz. From 10000 up the decimal is dropped, so 12000 becomes 12 kHz.
    if (v >= 1000) return number(v >= 10000 ? "%3.0f" : "%3.1f", v / 1000, "kHz");
    return number("%3.0f", v, "Hz");
  }
  // Position 0 of the 0 to 100 law is the one value below 1, and it reads Off.
  if (knob >= 36 && knob <= 44) return v >= 1 ? number("%3.0f", v) : text_only("Off");
  if (knob == 46) {
    if (v < 1000) return number("%3.0f", v, " mS");
    // 1200 reads 1.2 S, while 2000 and above have whole seconds only and need no decimal.
    return number(v < 2000 ? "%5.1f" : "%3.0f", v / 1000, " S");
  }
  if (knob == 47 || knob == 48) return number("%3.0f", v);
  if (knob >= 4 && knob <= 7) return number("%5.1f", v);  // the threshold: the read-out's own format
  return number("%4.1f", v);  // 0-3, 20-31, 51, 52
}

// Modes are 0 for off, 1 for negative, 2 for zero and 3 for positive. The margins of 0.05 match a
// read-out with one decimal: anything closer to zero would print as 0.0 or -0.0, so it is shown as
// a plain 0. The lowest position, -70, reads OFF.
face::ReadoutText FaderReadoutState::Show(int position) {
  float v = ApplyLaw(kFaderLaw, position);
  int now = v <= -69.95f ? 0 : (v >= -0.05f && v <= 0.05f) ? 2 : v < 0 ? 1 : 3;
  mode = now;
  if (now == 0) return text_only("OFF");
  if (now == 2) return text_only("0");
  return number("%4.1f", v);
}

// Positions follow the order of kClockNames, the card's codes don't: position 3, 88.2, is code 9
// and position 5, S/PDIF, is code 3. A position outside the list gives -1.
int ClockCodeOfPosition(int position) {
  static const int kCodes[6] = {0, 1, 2, 9, 4, 3};
  return position >= 0 && position < 6 ? kCodes[position] : -1;
}

// The inverse of ClockCodeOfPosition, to be changed together with it. Codes 5 to 8 and anything
// out of range fall back to position 0.
int ClockPositionOfCode(int code) {
  static const int kPositions[10] = {0, 1, 2, 5, 4, 0, 0, 0, 0, 3};
  return code >= 0 && code < 10 ? kPositions[code] : 0;
}

namespace {

constexpr face::CardTitle kCards[] = {{kDuo, "Vireo Duo  Control Panel"}, {kKappa, "Vireo Kappa  Control Panel"}};
constexpr const char* kModelNames[] = {" QuenAlto", " Mira",      " QuenAlto+",   " Mira v.2",
                                       " VirDuo",   " Quen Sola", " Vireo Kappa", " Nova"};
// Only the input meters and the last two have a level read-out; -1 marks the six without one.
constexpr int kMeterReadoutOf[kMeterCount] = {0, 1, 2, 3, -1, -1, -1, -1, -1, -1, 4, 5};

}  // namespace

// Built on the first call and kept for the rest of the run, so callers may hold the reference. The
// empty braces zero whatever the lambda doesn't set.
const face::FaceTables& Tables() {
  static const face::FaceTables tables = [] {
    face::FaceTables t{};
    t.cards = kCards;
    t.cardTitleCount = 2;
    t.otherTitle = kCards[0].title;
    t.modelNames = kModelNames;
    t.lockedAboveKhz = 30;
    t.rateStepKhz = 0.01;
    t.meterIds = kMeterIds;
    t.meterCount = kMeterCount;
    t.meterReadoutOf = kMeterReadoutOf;
    t.meterReadoutCount = 6;
    return t;
  }();
  return tables;
}

// Names have a fixed width and no separators, 8 characters each here and 6 in kReverbNames. The
// padding spaces count: the view's selector styles give the same widths, and a shorter name would
// shift those after it.
const char kClockNames[] = "Int 32  Int 44.1Int 48  Int 88.2Int 96  S/PDIF  ";
const char kReverbNames[] = "Room  Hall  Church";

// ---- navigation ----

const int kNavGroupStarts[kNavGroups] = {0, 4, 44, 45, 46, 47, 49, 53, 60, 67, 83, 86, 88, 97, 106, 109, 111, 113};

// Finds the last group that starts at or before the row, which needs the starts in ascending
// order. Row 50 falls in group 6, which starts at 49. A negative row gives group 0.
int NavGroupOf(int row) {
  int group = 0;
  for (int g = 0; g < kNavGroups; ++g)
    if (kNavGroupStarts[g] <= row) group = g;
  return group;
}

// Each entry is the number of the row to go to, so a row inserted in the middle means renumbering
// the entries, kNavGroupStarts and the spans in FocusRect. The table describes the face with
// analog inputs 3 and 4; from outside their own pair, rows 113 and 114 are reached only through
// the replacements in NavNext.
const int kNavTable[kNavRows][kNavColumns] = {
    {  4, 112,   3,   1,  79,   4},  // 0
    {  5,  79,   0,   2,  80,   5},  // 1
    {  6, 109,   1,   3, 109,   6},  // 2
    {  7, 110,   2,  83, 110,   7},  // 3
    {  8,   0,   7,   5,   0,  12},  // 4
    {  9,   1,   4,   6,   1,  13},  // 5
    { 10,   2,   5,   7,   2,  14},  // 6
    { 11,   3,   6,  83,   3,  15},  // 7
    { 12,   4,  15,  12,   4,  16},  // 8
    { 13,   5,  12,  13,   5,  17},  // 9
    { 14,   6,  13,  14,   6,  18},  // 10
    { 15,   7,  14,  15,   7,  19},  // 11
    { 16,   8,   8,   9,   4,  20},  // 12
    { 17,   9,   9,  10,   5,  21},  // 13
    { 18,  10,  10,  11,   6,  22},  // 14
    { 19,  11,  11,  83,   7,  23},  // 15
    { 20,  12,  23,  20,   8,  88},  // 16
    { 21,  13,  20,  21,   9,  89},  // 17
    { 22,  14,  21,  22,  10,  90},  // 18
    { 23,  15,  22,  23,  11,  91},  // 19
    { 88,  16,  16,  17,  12,  97},  // 20
    { 89,  17,  17,  18,  13,  98},  // 21
    { 90,  18,  18,  19,  14,  99},  // 22
    { 91,  19,  19,  83,  15, 100},  // 23
    { 28,  97,  31,  28,  88,  32},  // 24
    { 29,  98,  28,  29,  89,  33},  // 25
    { 30,  99,  29,  30,  90,  34},  // 26
    { 31, 100,  30,  31,  91,  35},  // 27
    { 32,  24,  24,  25,  97,  36},  // 28
    { 33,  25,  25,  26,  98,  37},  // 29
    { 34,  26,  26,  27,  99,  38},  // 30
    { 35,  27,  27,  83, 100,  39},  // 31
    { 36,  28,  39,  36,  24,  92},  // 32
    { 37,  29,  36,  37,  25,  93},  // 33
    { 38,  30,  37,  38,  26,  94},  // 34
    { 39,  31,  38,  39,  27,  95},  // 35
    { 92,  32,  32,  33,  28, 101},  // 36
    { 93,  33,  33,  34,  29, 102},  // 37
    { 94,  34,  34,  35,  30, 103},  // 38
    { 95,  35,  35, 106,  31, 104},  // 39
    { 47, 101,  78,  41, 101,  67},  // 40
    { 50, 102,  40,  42, 102,  68},  // 41
    { 48, 103,  41,  43, 103,  69},  // 42
    { 52, 104,  42,  44, 104,  70},  // 43
    { 71,  87,  43,  45, 106,  72},  // 44
    { 73,  64,  44,  46, 107,  74},  // 45
    { 75,  65,  45,  77, 108,  76},  // 46
    { 49,  40,  78,  67,  92,  49},  // 47
    { 51,  42,  68,  69,  94,  51},  // 48
    { 53,  47,  78,  67,  47,  53},  // 49
    { 54,  41,  67,  68,  93,  54},  // 50
    { 55,  48,  68,  69,  48,  55},  // 51
    { 56,  43,  69,  70,  95,  56},  // 52
    { 60,  49,  78,  67,  49,  60},  // 53
    { 61,  50,  67,  68,  50,  61},  // 54
    { 62,  51,  68,  69,  51,  62},  // 55
    { 63,  52,  69,  70,  52,  63},  // 56
    { 64,  72,  82,  64,  71,  83},  // 57
    { 65,  74,  64,  65,  73,  84},  // 58
    { 66,  76,  65,  66,  75,  85},  // 59
    { 67,  53,  78,  67,  53,  79},  // 60
    { 68,  54,  67,  68,  54,  80},  // 61
    { 69,  55,  68,  69,  55,  81},  // 62
    { 70,  56,  69,  70,  56,  82},  // 63
    { 45,  57,  57,  58,  72,  83},  // 64
    { 46,  58,  58,  59,  74,  84},  // 65
    { 77,  59,  59, 111,  76,  86},  // 66
    { 79,  60,  47,  50,  40,  79},  // 67
    { 80,  61,  50,  48,  41,  80},  // 68
    { 81,  62,  48,  52,  42,  81},  // 69
    { 82,  63,  52,  71,  43,  82},  // 70
    { 72,  44,  70,  72,  44,  57},  // 71
    { 57,  71,  71,  73,  44,  64},  // 72
    { 74,  45,  72,  74,  45,  58},  // 73
    { 58,  73,  73,  75,  45,  65},  // 74
    { 76,  46,  74,  76,  46,  59},  // 75
    { 59,  75,  75,  77,  46,  66},  // 76
    { 78,  66,  76,  78,  87, 111},  // 77
    {111,  77,  77,  47,  87, 112},  // 78
    {  1,  67, 112,  80,  60,   0},  // 79
    {109,  68,  79,  81,  61,   1},  // 80
    {110,  69,  80,  82,  62, 109},  // 81
    { 83,  70,  81,  57,  63, 110},  // 82
    { 84,  82,  23,  84,  57, 106},  // 83
    { 85,  83,  83,  85,  58, 107},  // 84
    { 86,  84,  84,  86,  59, 108},  // 85
    { 96,  85,  85,  16, 111,  96},  // 86
    { 44, 108, 108,  24, 105,  77},  // 87
    { 97,  20, 100,  97,  16,  24},  // 88
    { 98,  21,  97,  98,  17,  25},  // 89
    { 99,  22,  98,  99,  18,  26},  // 90
    {100,  23,  99, 100,  19,  27},  // 91
    {101,  36, 104, 101,  32,  40},  // 92
    {102,  37, 101, 102,  33,  41},  // 93
    {103,  38, 102, 103,  34,  42},  // 94
    {104,  39, 103, 104,  35,  43},  // 95
    {105,  86,  85, 105,  86,  87},  // 96
    { 24,  88,  88,  89,  20,  28},  // 97
    { 25,  89,  89,  90,  21,  29},  // 98
    { 26,  90,  90,  91,  22,  30},  // 99
    { 27,  91,  91,  83,  23,  31},  // 100
    { 40,  92,  92,  93,  36,  40},  // 101
    { 41,  93,  93,  94,  37,  41},  // 102
    { 42,  94,  94,  95,  38,  42},  // 103
    { 43,  95,  95, 106,  39,  43},  // 104
    {106,  96,  96,  83,  86,  87},  // 105
    {107, 105,  31, 107,  83,  44},  // 106
    {108, 106, 106, 108,  84,  45},  // 107
    { 87, 107, 107,  87,  85,  46},  // 108
    {  2,  80,   1, 110,  81,   2},  // 109
    {  3,  81, 109,  83,  82,   3},  // 110
    {112,  78,  66, 112,  77,  86},  // 111
    {  0, 111, 111,  79,  78,  86},  // 112
    { 10, 109,   5, 114, 109,  14},  // 113
    { 11, 110, 113,  83, 110,  15},  // 114
};

// A row or column outside the table leads to row 0.
int NavNext(int row, int column, bool spdif) {
  if (row < 0 || row >= kNavRows || column < 0 || column >= kNavColumns) return 0;
  if (spdif) {
    struct Change {
      int row, column, to;
    };
    // In S/PDIF mode the widgets of rows 2, 3, 6 and 7 are hidden. These 14 entries are the ones
    // that would step onto them from another row, and they lead to 109, 110, 113 and 114 instead.
    // Row 5, column 3 normally goes to 6 and now goes to 113.
    static const Change kSpdif[] = {{5, 3, 113},  {10, 1, 113}, {10, 4, 113}, {14, 4, 113}, {109, 0, 113},
                                    {109, 5, 113}, {4, 2, 114}, {11, 1, 114}, {11, 4, 114}, {15, 4, 114},
                                    {110, 0, 114}, {110, 5, 114}, {0, 2, 110}, {1, 3, 109}};
    for (const Change& c : kSpdif)
      if (c.row == row && c.column == column) return c.to;
  }
  return kNavTable[row][column];
}

// A span covers neighbouring rows of equal size, dx apart. Row 9 is the second of the span 8 to
// 11, so its x is 5 + 66 = 71. A row in no span gives an empty rectangle.
Rect FocusRect(int row) {
  struct Span {
    int first, last, x, y, w, h, dx;
  };
  static const Span kSpans[] = {
      {0, 3, 5, 20, 60, 24, 66},     {4, 7, 41, 43, 26, 19, 66},    {8, 11, 5, 78, 34, 32, 66},
      {12, 15, 37, 78, 29, 32, 66},  {16, 19, 7, 122, 30, 28, 66},  {20, 23, 36, 122, 30, 28, 66},
      {24, 27, 7, 192, 29, 32, 66},  {28, 31, 36, 192, 29, 32, 66}, {32, 35, 6, 236, 30, 28, 66},
      {36, 39, 36, 236, 30, 28, 66}, {40, 43, 38, 308, 25, 22, 66}, {44, 46, 308, 308, 25, 22, 80},
      {47, 48, 2, 356, 33, 32, 132}, {49, 52, 4, 388, 32, 31, 66},  {53, 56, 5, 418, 30, 26, 66},
      {57, 59, 274, 470, 30, 26, 80}, {60, 63, 5, 443, 30, 26, 66}, {64, 66, 308, 470, 30, 26, 80},
      {77, 78, 520, 320, 19, 149, 46}, {79, 82, 5, 470, 59, 26, 66}, {83, 85, 291, 154, 49, 37, 81},
      {86, 86, 513, 152, 65, 40, 0}, {87, 87, 520, 234, 65, 40, 0}, {88, 91, 5, 162, 31, 14, 66},
      {92, 95, 5, 276, 31, 14, 66},  {96, 96, 514, 193, 31, 14, 0}, {97, 100, 35, 162, 31, 14, 66},
      {101, 104, 35, 276, 31, 14, 66}, {105, 105, 543, 193, 31, 14, 0}, {106, 108, 292, 234, 54, 36, 67},
      {109, 110, 135, 3, 63, 18, 66}, {111, 112, 520, 470, 30, 26, 36}, {113, 114, 173, 43, 26, 19, 66},
  };
  // Rows 67 to 76 are faders 0 to 9, whose spacing is uneven, so the frame is taken from the fader
  // itself: row 70 is fader 3 and starts at 247 - 3 = 244.
  if (row >= 67 && row <= 76) return {kFaders[row - 67].x - 3, 343, 19, 126};
  for (const Span& s : kSpans)
    if (row >= s.first && row <= s.last) return {s.x + (row - s.first) * s.dx, s.y, s.w, s.h};
  return {0, 0, 0, 0};
}

}  // namespace vir
