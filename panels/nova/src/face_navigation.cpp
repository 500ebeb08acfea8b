// The Nova face's focus rows and navigation table, and the rules that read
// a panel's navigation tables.
#include "face_navigation.h"

#include <algorithm>

namespace face {
namespace {

// Works on true arrays only; for a pointer it would divide the pointer's own size. The cast to int
// matches the signed loop indexes below.
#define COUNT(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

// Row, Tab, Shift+Tab, Left, Right, Up, Down.
constexpr NavigationRow kNovaRows[] = {
    {0, 8, 203, 7, 1, 152, 8}, {1, 9, 152, 0, 2, 153, 9}, {2, 10, 153, 1, 3, 154, 10},
    {3, 11, 154, 2, 4, 155, 11}, {4, 12, 155, 3, 5, 156, 12}, {5, 13, 156, 4, 6, 157, 13},
    {6, 14, 157, 5, 7, 158, 14}, {7, 15, 158, 6, 199, 159, 15}, {8, 93, 0, 15, 9, 0, 135},
    {9, 108, 1, 8, 10, 1, 136}, {10, 94, 2, 9, 11, 2, 137}, {11, 110, 3, 10, 12, 3, 138},
    {12, 95, 4, 11, 13, 4, 139}, {13, 112, 5, 12, 14, 5, 140}, {14, 96, 6, 13, 15, 6, 141},
    {15, 114, 7, 14, 199, 7, 142}, {93, 107, 8, 151, 135, 8, 107}, {94, 109, 10, 136, 137, 10, 109},
    {95, 111, 12, 138, 139, 12, 111}, {96, 113, 14, 140, 141, 14, 113}, {97, 115, 159, 142, 144, 129, 115},
    {107, 121, 93, 151, 135, 93, 121}, {108, 122, 9, 135, 136, 9, 122}, {109, 123, 94, 136, 137, 94, 123},
    {110, 124, 11, 137, 138, 11, 124}, {111, 125, 95, 138, 139, 95, 125}, {112, 126, 13, 139, 140, 13, 126},
    {113, 127, 96, 140, 141, 96, 127}, {114, 128, 15, 141, 142, 15, 128}, {115, 129, 97, 142, 144, 97, 129},
    {116, 130, 145, 159, 130, 145, 199}, {117, 131, 146, 130, 131, 146, 200}, {118, 132, 147, 131, 132, 147, 201},
    {119, 133, 148, 132, 133, 148, 204}, {120, 134, 149, 133, 134, 149, 204}, {121, 135, 107, 151, 135, 107, 152},
    {122, 136, 108, 135, 136, 108, 153}, {123, 137, 109, 136, 137, 109, 154}, {124, 138, 110, 137, 138, 110, 155},
    {125, 139, 111, 138, 139, 111, 156}, {126, 140, 112, 139, 140, 112, 157}, {127, 141, 113, 140, 141, 113, 158},
    {128, 142, 114, 141, 142, 114, 159}, {129, 144, 115, 142, 144, 115, 97}, {130, 146, 116, 116, 117, 145, 199},
    {131, 147, 117, 117, 118, 146, 200}, {132, 148, 118, 118, 119, 147, 201}, {133, 149, 119, 119, 120, 148, 204},
    {134, 150, 120, 120, 202, 149, 204}, {135, 152, 121, 93, 108, 8, 152}, {136, 153, 122, 108, 94, 9, 153},
    {137, 154, 123, 94, 110, 10, 154}, {138, 155, 124, 110, 95, 11, 155}, {139, 156, 125, 95, 112, 12, 156},
    {140, 157, 126, 112, 96, 13, 157}, {141, 158, 127, 96, 114, 14, 158}, {142, 159, 128, 114, 97, 15, 159},
    {143, 199, 129, 97, 145, 129, 116}, {144, 199, 129, 97, 145, 129, 116}, {145, 116, 164, 144, 146, 199, 116},
    {146, 117, 130, 145, 147, 200, 117}, {147, 118, 131, 146, 148, 201, 118}, {148, 119, 132, 147, 149, 204, 119},
    {149, 120, 133, 148, 150, 204, 120}, {150, 151, 134, 149, 151, 164, 202}, {151, 202, 150, 150, 93, 164, 203},
    {152, 1, 135, 203, 153, 121, 0}, {153, 2, 136, 152, 154, 122, 1}, {154, 3, 137, 153, 155, 123, 2},
    {155, 4, 138, 154, 156, 124, 3}, {156, 5, 139, 155, 157, 125, 4}, {157, 6, 140, 156, 158, 126, 5},
    {158, 7, 141, 157, 159, 127, 6}, {159, 97, 142, 158, 116, 128, 7}, {164, 145, 204, 204, 199, 202, 150},
    {199, 200, 143, 15, 200, 116, 145}, {200, 201, 199, 199, 201, 117, 146}, {201, 204, 200, 200, 204, 118, 147},
    {202, 203, 151, 134, 203, 150, 164}, {203, 0, 202, 202, 152, 151, 164}, {204, 164, 201, 201, 164, 120, 149},
};

// First and last row, both inclusive, then the group number; the ranges run from 0 to 204 without
// gap or overlap. They also cover rows that have no entry in kNovaRows, such as 98 to 106. The
// group numbers must agree with the Group enum in nova_keys.cpp.
constexpr RowGroup kNovaGroups[] = {
    {0, 7, 0},       // source switches of inputs 1 to 8
    {8, 87, 1},      // knob slots 0 to 79
    {88, 88, 2},     // knob slot 80
    {89, 89, 3},     {90, 90, 4}, {91, 91, 5}, {92, 92, 6},  // knob slots 82, 84, 86, 88
    {93, 97, 7},     // link buttons 1/2 to 9/10
    {98, 106, 8},    // meter-point buttons
    {107, 120, 9},   // mute buttons of strips 0 to 13
    {121, 134, 10},  // solo buttons
    {135, 159, 11},  // faders 0 to 24
    {160, 162, 12},  // knob slots 90 to 92
    {163, 164, 13},  // clock selector (164)
    {165, 181, 14},  // strip preset buttons
    {182, 198, 15},  // effect switches
    {199, 201, 16},  // Routing, Presets, Advanced
    {202, 203, 17},  // peak hold, peak reset
    {204, 204, 18},  // Brightness knob
};

// Focus colours (as Windows colour values) by background colour index.
constexpr COLORREF kGreen = 0x00FF00, kBlue = 0xFF0000, kRed = 0x0000FF, kYellow = 0x00FFFF, kWhite = 0xFFFFFF;
struct ColourRange {
  // Inclusive; a range starts just after the previous entry's last.
  int last;
  COLORREF colour;
};
// Must stay in ascending order, because FocusColour takes the first entry whose last is not below
// the index.
constexpr ColourRange kFocusColours[] = {
    {1, kBlue},    {3, kRed},     {11, kGreen}, {15, kWhite},  {18, kYellow}, {20, kBlue},  {28, kRed},
    {30, kWhite},  {32, kRed},    {33, kYellow}, {37, kRed},   {39, kWhite},  {42, kYellow}, {47, kWhite},
};

}  // namespace

// Built on the first call and shared by later ones, so the reference stays valid while the program
// runs.
const Navigation& NovaNavigation() {
  static const Navigation nav{kNovaRows, COUNT(kNovaRows), kNovaGroups, COUNT(kNovaGroups)};
  return nav;
}

// Finds the row by its number, not by its place in the table, since the numbers have gaps (15 is
// followed by 93). From row 7, Right leads to 199 and Tab to 15.
int KeyNav(const Navigation& nav, int row, NavMove move) {
  if (move == NavMove::First) return 0;
  // A negative row counts as row 0, so Tab then leads to 8.
  if (row < 0) row = 0;
  for (int i = 0; i < nav.rowCount; ++i) {
    const NavigationRow& r = nav.rows[i];
    if (r.row != row) continue;
    switch (move) {
      case NavMove::Tab: return r.tab;
      case NavMove::BackTab: return r.backTab;
      case NavMove::Left: return r.left;
      case NavMove::Right: return r.right;
      case NavMove::Up: return r.up;
      case NavMove::Down: return r.down;
      case NavMove::First: return 0;
    }
  }
  // A row without a table entry keeps the focus where it is.
  return row;
}

// Gives the group and the place within it: row 137 lies in 135 to 159, so it is group 11, index 2.
// When the result is false, neither output has been written.
bool GroupOfRow(const Navigation& nav, int row, int* group, int* index) {
  for (int i = 0; i < nav.groupCount; ++i)
    if (row >= nav.groups[i].first && row <= nav.groups[i].last) {
      *group = nav.groups[i].group;
      *index = row - nav.groups[i].first;
      return true;
    }
  return false;
}

// HoldKey asks this so that Shift or Ctrl, pressed first, does not take the hold and shut out the
// key it is meant to modify.
bool IsModifierKey(UINT key) { return key == VK_SHIFT || key == VK_CONTROL || key == VK_LWIN || key == VK_RWIN; }

bool IsArrowKey(UINT key) { return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN; }

bool IsPositionKey(UINT key) {
  return IsArrowKey(key) || key == VK_HOME || key == VK_END || key == VK_PRIOR || key == VK_NEXT;
}

bool FaceKeyMessage(const MSG& msg, UINT* key, int* modifier, bool* down) {
  // Alt combinations arrive as WM_SYSKEYDOWN and WM_SYSKEYUP, so they are not taken here.
  if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) return false;
  *key = static_cast<UINT>(msg.wParam);
  // The lock keys are reported as not taken, although *key has been written by then. For the other
  // keys the modifier is 1 for Shift, 2 for Ctrl and 0 for neither; with both down, Shift wins.
  if (*key == VK_CAPITAL || *key == VK_NUMLOCK || *key == VK_SCROLL) return false;
  *modifier = (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : (GetKeyState(VK_CONTROL) & 0x8000) ? 2 : 0;
  *down = msg.message == WM_KEYDOWN;
  return true;
}

// True means that one of the two callbacks ran, even if it found nothing to do with the key.
bool RouteFaceKey(const MSG& msg, const std::function<void(UINT key, int modifier)>& down,
                  const std::function<void(UINT key, int modifier)>& up) {
  UINT code = 0;
  int modifier = 0;
  bool isDown = false;
  if (!FaceKeyMessage(msg, &code, &modifier, &isDown)) return false;
  (isDown ? down : up)(code, modifier);
  return true;
}

bool HoldKey(UINT& held, UINT key) {
  // The first key that is not a modifier takes the hold. Its auto-repeats pass the test below,
  // while other keys are refused until the hold is cleared. A modifier pressed while nothing is
  // held passes without being recorded.
  if (held == 0 && !IsModifierKey(key)) held = key;
  return held == 0 || key == held;
}

bool ReleaseKey(UINT& held, UINT key) {
  // The release of a key that HoldKey refused ends here, so the held key stays held and the caller
  // does nothing.
  if (held == 0 || key != held) return false;
  held = 0;
  return true;
}

bool FocusMoveOfKey(UINT key, int modifier, NavMove* move) {
  if (key == VK_TAB) {
    *move = modifier == 1 ? NavMove::BackTab : modifier == 2 ? NavMove::First : NavMove::Tab;
    return true;
  }
  // Arrows move the focus only with Ctrl; without it they are left to change the focused widget's
  // value. Tab, handled above, moves it with or without a modifier.
  if (modifier != 2 || !IsArrowKey(key)) return false;
  *move = key == VK_LEFT ? NavMove::Left : key == VK_RIGHT ? NavMove::Right : key == VK_UP ? NavMove::Up : NavMove::Down;
  return true;
}

// Unlike a fader's, a knob's new position is not kept to the range here: an
// input's gain knob runs on beyond its ends into the next source.
int KnobKeyValue(UINT key, int v, int minimum, int maximum) {
  // Page Up and Page Down move by a fifth of this, rounded down: over 0 to 42 the step is 8. From
  // 40, Page Up gives 48, which the caller must bring back into range.
  const int span = maximum - minimum;
  switch (key) {
    case VK_PRIOR: return v + span / 5;
    case VK_NEXT: return v - span / 5;
    case VK_END: return minimum;
    case VK_HOME: return maximum;
    case VK_LEFT: return v - 1;
    case VK_RIGHT: return v + 1;
    case VK_UP: return span / 2;
    default: return v;  // Down leaves the knob where it is
  }
}

COLORREF FocusColour(int colour) {
  for (const ColourRange& r : kFocusColours)
    if (colour <= r.last) return r.colour;
  return kWhite;
}

}  // namespace face
