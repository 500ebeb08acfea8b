// The QuenSola face's rows of the face tables, and the control identifiers
// of its strips, selectors and routing rows.
#include "quensola_tables.h"

#include <algorithm>

#include "face_common.h"
#include "quensola_ids.h"

namespace quensola {
namespace {

using namespace face;
using namespace face::common;

// Works on real arrays only: on a pointer such as kLists[0] it would measure the pointer, so the
// routing lists keep their lengths in kSizes.
#define COUNT(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

// The order of the rows numbers the faders: 17 gain faders first, then the pans, so pan 0 is fader
// 17. A row holds count, first x, y, x step and style row, which puts input 3 at 28 + 2 * 47 =
// 122. The id arrays below rely on this order.
constexpr Group kFaderGroups[] = {
    {8, 28, 224, 47, 0, true},   // 0-7 inputs 1-8
    {2, 403, 224, 7, 3, true},   // 8, 9 inputs 9, 10
    {5, 440, 224, 51, 0, true},  // 10-14 playback pairs
    {2, 680, 205, 39, 1, true},  // 15, 16 monitor left, right
    {8, 3, 362, 47, 2, true},    // 17-24 pans of inputs 1-8
};

constexpr FaderStyleRow kFaderStyles[] = {
    {6, 107, 6, 13, 12, 120, 12, 26, 0, 255, IDB_TRACK_120, IDB_CAP, IDB_CAP_MASK},
    {6, 127, 6, 13, 12, 140, 12, 26, 0, 255, IDB_TRACK_140, IDB_CAP, IDB_CAP_MASK},
    {8, 4, 30, 4, 38, 8, 16, 8, 0, 100, IDB_PAN_TRACK, IDB_PAN_CAP, IDB_PAN_CAP_MASK},
    {3, 107, 3, 13, 6, 120, 6, 26, 0, 255, IDB_THIN_TRACK, IDB_THIN_CAP, IDB_THIN_CAP_MASK},
};

// Buttons are numbered straight through the rows, and kMuteButtons and kSoloButtons repeat those
// numbers, so a group put in the middle shifts them.
constexpr Group kButtonGroups[] = {
    {4, 1, 240, 94, 1, true},     // 0-3 link 1/2 .. 7/8
    {1, 377, 240, 132, 1, true},  // 4 link 9/10
    {8, 2, 305, 47, 3, true},     // 5-12 mute inputs 1-8
    {1, 378, 305, 65, 3, true},   // 13 mute 9/10
    {5, 427, 360, 51, 3, true},   // 14-18 mute playback pairs
    {8, 2, 330, 47, 4, true},     // 19-26 solo inputs 1-8
    {1, 378, 330, 65, 4, true},   // 27 solo 9/10
    {5, 449, 360, 51, 4, true},   // 28-32 solo playback pairs
    {1, 684, 360, 65, 3, true},   // 33 peak hold
    {1, 712, 360, 80, 4, true},   // 34 peak reset
    {3, 434, 136, 48, 1, true},   // 35 Routing, 36 Presets, 37 Advanced
    {2, 684, 172, 28, 3, true},   // 38 monitor Mute, 39 Mono
};

constexpr ButtonStyleRow kButtonStyles[] = {
    {IDB_KEY10_ON, IDB_KEY10_OFF, IDB_KEY10_ON, IDB_KEY10_MASK, 10, 10},
    {IDB_KEY22_ON, IDB_KEY22_OFF, IDB_KEY22_PRESSED, IDB_KEY22_MASK, 22, 12},
    {IDB_KEY19_ON, IDB_KEY19_OFF, IDB_KEY19_PRESSED, IDB_KEY19_MASK, 19, 12},
    {IDB_MUTE_ON, IDB_MUTE_OFF, IDB_MUTE_PRESSED, IDB_MUTE_MASK, 17, 8},
    {IDB_SOLO_ON, IDB_SOLO_OFF, IDB_SOLO_PRESSED, IDB_MUTE_MASK, 17, 8},
};

// 0-31: -70 + p; 32-90: -37.5 + 0.5 (p - 32); 91-254: -8.4 + 0.125 (p - 91);
// 255 the last segment's end.
constexpr Segment kFaderLaw[] = {{-70, 1, 32}, {-37.5f, 0.5f, 59}, {-8.4f, 0.125f, 164}};
// The three segments hold 32 + 59 + 164 = 255 steps. Position 100 gives -8.4 + 0.125 * 9 = -7.275,
// and position 255 gives 12.1.
constexpr Law kLaws[] = {{kFaderLaw, COUNT(kFaderLaw)}};

// One id for each gain fader, in fader order. The last id stands twice because both monitor faders
// show the same control.
constexpr int kFaderIds[] = {0x01C401, 0x02C401, 0x03C401, 0x04C401, 0x05C401, 0x06C401,
                             0x07C401, 0x08C401, 0x09C401, 0x0AC401, 0x41C401, 0x43C401,
                             0x45C401, 0x47C401, 0x49C401, 0x81C401, 0x81C401};
// Same index as kFaderIds; 0 means that the fader drives no second channel.
constexpr int kPairedFaderIds[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42C401, 0x44C401, 0x46C401, 0x48C401, 0x4AC401, 0, 0};
constexpr int kPanIds[] = {0x01C402, 0x02C402, 0x03C402, 0x04C402, 0x05C402, 0x06C402, 0x07C402, 0x08C402};

// Indexed by strip, not by fader: inputs 9 and 10 have two faders but share strip 8, so playback
// pair 1 is fader 10 and strip 9.
constexpr int kMuteIds[] = {0x01C403, 0x02C403, 0x03C403, 0x04C403, 0x05C403, 0x06C403, 0x07C403,
                            0x08C403, 0x09C403, 0x41C403, 0x43C403, 0x45C403, 0x47C403, 0x49C403};
constexpr int kPairedMuteIds[] = {0, 0, 0, 0, 0, 0, 0, 0, 0x0AC403, 0x42C403, 0x44C403, 0x46C403, 0x48C403, 0x4AC403};
constexpr int kMuteButtons[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
constexpr int kSoloButtons[] = {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

constexpr Point kMeterReadouts[] = {{22, 66},  {69, 66},  {116, 66}, {163, 66}, {210, 66}, {257, 66},
                                    {304, 66}, {351, 66}, {374, 66}, {400, 66}, {684, 160}, {710, 160}};

// The six positions of the clock selector; codes 0-6 read back map to them,
// any other code shows position 0.
constexpr ClockRow kClock[] = {{"Int 32", 0}, {"Int 44.1", 1}, {"Int 48", 2}, {"S/PDIF", 3}, {"Ext WC", 6}, {"ADAT", 5}};
// The inverse of kClock, whose last two codes are not in order: code 6 gives position 4 and code 5
// gives position 5. Change both tables together.
constexpr int kClockPositionOfCode[] = {0, 1, 2, 3, 0, 5, 4, 0, 0, 0};

constexpr UINT kSkins[] = {IDB_SKIN_SILVER, IDB_SKIN_GOLD, IDB_SKIN_RED, IDB_SKIN_BLUE};

constexpr CardTitle kCards[] = {
    {6, "Quen Sola  Control Panel"}, {3, "Quen Alto+  Control Panel"}, {1, "Quen Alto  Control Panel"}};

// Filled by position, so the values must keep the member order of FaceTables; nullptr with 0
// leaves a table empty.
const FaceTables kQuenSola = {
    kCards, COUNT(kCards), "Unknown card type", kModelNames, 0, 10, 0.001,
    kFaderGroups, COUNT(kFaderGroups), kFaderStyles, COUNT(kFaderStyles),
    kButtonGroups, COUNT(kButtonGroups), kButtonStyles, COUNT(kButtonStyles),
    nullptr, 0, nullptr, 0, 0,
    nullptr, 0, kLaws, COUNT(kLaws), nullptr, 0,
    nullptr, nullptr, nullptr, 0,
    kFaderIds, kFaderReadouts, COUNT(kFaderIds), kPairedFaderIds,
    kPanIds, COUNT(kPanIds),
    kMuteIds, kPairedMuteIds, COUNT(kMuteIds), kMuteButtons, kSoloButtons,
    kLinkIds, kLinkButtons, COUNT(kLinkIds),
    nullptr, 0, {0, 0}, 0,
    kMeterIds, kMeterPlaces, COUNT(kMeterIds), kMeterStyle, kMeterReadoutOf, kMeterReadouts, COUNT(kMeterReadouts), 8,
    kClock, COUNT(kClock), kClockPositionOfCode, COUNT(kClockPositionOfCode),
    kSkins, COUNT(kSkins),
};

constexpr int kSingles[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25, 28, 27};
// Two channel codes packed in one word, the first in the high byte: 0x1819 is 24 and 25.
constexpr int kPairs[] = {0x0001, 0x0203, 0x0405, 0x0607, 0x0809, 0x1819, 0x1C1D, 0x1B1B};
constexpr int kStereo[] = {0x0001, 0x0203, 0x0405, 0x0607, 0x0809, 0x0C0D, 0x0E0F,
                           0x1011, 0x1213, 0x1415, 0x1819, 0x1C1D, 0x1B1B};
constexpr const int* kLists[] = {kSingles, kPairs, kStereo};
// Lengths of kSingles, kPairs and kStereo, kept by hand. ValueAt and PositionOfValue index up to
// them, so a number too large reads past the list.
constexpr int kSizes[] = {24, 8, 13};

constexpr const char* kSelectorTexts[3][2] = {{"Toslink", "S/PDIF"}, {"ADAT", "Analog"}, {"ADAT", "Toslink"}};

}  // namespace

const FaceTables& Tables() { return kQuenSola; }

int OnSwitchOf(int strip) { return strip >= 0 && strip < kStripCount ? kMuteIds[strip] : 0; }
int SecondOnSwitchOf(int strip) { return strip >= 0 && strip < kStripCount ? kPairedMuteIds[strip] : 0; }
// Counts single channels, not strips: k = 9 gives 0x0AC403 and k = 10 gives 0x41C403. The range of
// k is not checked.
int OnSwitch(int k) { return k < 10 ? (k + 1) << 16 | 0xC403 : (0x41 + k - 10) << 16 | 0xC403; }

int GainOf(int fader) { return fader >= 0 && fader < kFaderCount ? kFaderIds[fader] : 0; }
int SecondGainOf(int fader) { return fader >= 0 && fader < kFaderCount ? kPairedFaderIds[fader] : 0; }
int PanOf(int pan) { return pan >= 0 && pan < kPanCount ? kPanIds[pan] : 0; }

const char* SelectorText(int selector, int value) { return kSelectorTexts[selector][value ? 1 : 0]; }

// Six names of exactly 8 characters each, with no separator: "Int 44.1" fills its cell and the
// others are padded. Their order is that of kClock.
const char* ClockNames(int opticalOutput) {
  return opticalOutput ? "Int 32  Int 44.1Int 48  Toslink  Ext WC   ADAT  "
                       : "Int 32  Int 44.1Int 48   S/PDIF  Ext WC   ADAT  ";
}

// Rows 0-9 share a word by twos, while later rows have one each: row 7 gives 0xFFC504 and row 12
// gives 0xFFC509.
int RoutingWordOf(int row) {
  if (row < 0 || row >= kRoutingRows) return 0;
  if (row < 10) return 0xFFC501 + row / 2;
  if (row < 15) return 0xFFC507 + row - 10;
  return 0xFFC50D;
}

// The inverse of RoutingWordOf: 0xFFC503 gives rows 4 and 5. An absent row is -1, so a negative
// rows[0] means that the id is no routing word.
void RowsOfRoutingWord(int id, int rows[2]) {
  rows[0] = rows[1] = -1;
  if (id >= 0xFFC501 && id <= 0xFFC505) {
    rows[0] = 2 * (id - 0xFFC501);
    rows[1] = rows[0] + 1;
  } else if (id >= 0xFFC507 && id <= 0xFFC50B) {
    rows[0] = 10 + id - 0xFFC507;
  } else if (id == 0xFFC50D) {
    rows[0] = 15;
  }
}

// In a shared word the even row has the high byte: from 0x0C0D row 4 reads 12 and row 5 reads 13.
int RowValue(int row, int word) {
  if (row >= 10) return word & 0xFFFF;
  return row % 2 == 0 ? (word >> 8) & 0xFF : word & 0xFF;
}

// Keeps the partner row's byte, so the caller must pass the current word: 0x0C0D with value 0x10
// for row 5 becomes 0x0C10. From row 10 on the old word is ignored.
int WithRowValue(int row, int word, int value) {
  if (row >= 10) return value & 0xFFFF;
  if (row % 2 == 0) return (word & ~0xFF00) | (value & 0xFF) << 8;
  return (word & ~0xFF) | (value & 0xFF);
}

int ListOfRow(int row) { return row < 10 ? 0 : row < 15 ? 1 : 2; }
int ListSize(int list) { return kSizes[list]; }
int ValueAt(int list, int position) { return kLists[list][position < 0 ? 0 : std::min(position, kSizes[list] - 1)]; }

// An unknown value also gives 0, so a caller that must tell it from the first entry has to compare
// ValueAt of the result with the value.
int PositionOfValue(int list, int value) {
  for (int p = 0; p < kSizes[list]; ++p)
    if (kLists[list][p] == value) return p;
  return 0;
}

// Channel controls are checked by their low 16 bits, the others by the whole id. An id with no
// rule here passes.
bool PresetNumberFits(int id, int value) {
  int parameter = id & 0xFFFF;
  if (id >> 16 != 0xFF) {
    if (parameter == 0xC401) return value >= 0 && value <= 255;
    if (parameter == 0xC402) return value >= 0 && value <= 100;
    if (parameter == 0xC403) return value == 0 || value == 1;
    return true;
  }
  if (id == 0xFF8400) return (value & ~0xFFFF) == 0;
  int rows[2];
  RowsOfRoutingWord(id, rows);
  if (rows[0] < 0) return true;
  // RowValue drops the bits above 16, so they have to be refused before the rows are split.
  if ((value & ~0xFFFF) != 0) return false;
  for (int r : rows) {
    if (r < 0) continue;
    int list = ListOfRow(r), v = RowValue(r, value);
    // A round trip detects values outside the list: 10 is not in kSingles, gets position 0, comes
    // back as 0 and is refused.
    if (ValueAt(list, PositionOfValue(list, v)) != v) return false;
  }
  return true;
}

ReadoutText FaderText(int position) { return FaderReadout(kQuenSola, position); }

}  // namespace quensola
