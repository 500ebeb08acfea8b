// The keyboard's way around a face: the focus rows, grouped by the kind of
// widget they stand for, and the navigation table that moves the focus from
// row to row. Each panel has its own tables; the rules that read them are
// the same for all.
#pragma once

#include <windows.h>

#include <functional>

namespace face {

// The next focus for each key, from one row.
struct NavigationRow {
  short row, tab, backTab, left, right, up, down;
};

// Rows first..last are widgets of one kind (the group); a row's index is
// its distance from `first`.
struct RowGroup {
  short first, last, group;
};

struct Navigation {
  const NavigationRow* rows;  // the rows of the widgets on the face
  int rowCount;
  const RowGroup* groups;
  int groupCount;
};

const Navigation& NovaNavigation();

enum class NavMove { Tab, BackTab, First, Left, Right, Up, Down };

// The row a move leads to from `row` (-1, no focus, counts as row 0); a row
// that has no entry stays where it is.
int KeyNav(const Navigation& nav, int row, NavMove move);
// The group and index of a row; false for a row of no group.
bool GroupOfRow(const Navigation& nav, int row, int* group, int* index);

// ---- the keys every face reads the same way ----

bool IsModifierKey(UINT key);  // Shift, Ctrl or a Windows key
bool IsArrowKey(UINT key);
bool IsPositionKey(UINT key);  // an arrow, Home, End, Page Up or Page Down

// A key-down or key-up the face takes for itself: any key but Caps Lock,
// Num Lock and Scroll Lock. `modifier` is 1 with Shift down, else 2 with
// Ctrl down, else 0.
bool FaceKeyMessage(const MSG& msg, UINT* key, int* modifier, bool* down);
// A view's PreTranslateMessage: a face key message goes to `down` or `up`
// (true, the message is taken); any other is left to the view (false).
bool RouteFaceKey(const MSG& msg, const std::function<void(UINT key, int modifier)>& down,
                  const std::function<void(UINT key, int modifier)>& up);

// Only one key counts at a time, the held key. A key-down takes the free
// slot (a modifier never does) and counts unless another key is held.
bool HoldKey(UINT& held, UINT key);
// A key-up counts only for the held key, and frees the slot.
bool ReleaseKey(UINT& held, UINT key);

// Tab (Shift+Tab back, Ctrl+Tab to the first row) and Ctrl with an arrow
// move the focus; false for every other key.
bool FocusMoveOfKey(UINT key, int modifier, NavMove* move);

// A knob's new position for a key, range min..max, not yet kept to the
// range (the caller decides what lies beyond the ends); faders take
// face::FaderKeyValue.
int KnobKeyValue(UINT key, int position, int minimum, int maximum);

// The focus mark's colour for a background colour index 0..47.
COLORREF FocusColour(int colour);

}  // namespace face
