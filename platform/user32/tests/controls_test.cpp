// The standard controls: their state and, call by call, which calls tell the
// parent and which do not.
#include <windows.h>
#include <winuser.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"

using namespace dialog_test;

namespace {

// Every message is sent within one thread, so whatever a control tells its parent is already in
// heard() when the call that caused it returns. Parent's constructor clears heard() last, so
// nothing from its own creation is counted.
TEST(Buttons, ProgramChangesTellNothingUserClicksTellAfterTheChange) {
  Parent p;
  HWND box = p.make("Button", "&Peak Hold", BS_AUTOCHECKBOX, 1125);
  HWND plain = p.make("Button", "Check", BS_CHECKBOX, 1126);
  HWND push = p.make("Button", "Go", BS_PUSHBUTTON, 1);
  // Both boxes start checked so that the clicks below have something to change: the auto box must
  // end unchecked, the plain one must stay checked.
  SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  CheckDlgButton(p.hwnd(), 1126, BST_CHECKED);
  EXPECT_TRUE(heard().empty());
  EXPECT_EQ(IsDlgButtonChecked(p.hwnd(), 1125), static_cast<UINT>(BST_CHECKED));

  // An auto check box flips before its parent hears BN_CLICKED.
  LRESULT seen_state = 99;
  // The callback runs inside the parent's window procedure, so BM_GETCHECK reads the state the box
  // has while it is still telling. seen_state starts at 99, which is no check state, so a click
  // that is never heard fails the comparison too.
  on_heard() = [&](const Heard& h) {
    if (h.id == 1125 && h.code == BN_CLICKED) seen_state = SendMessageA(box, BM_GETCHECK, 0, 0);
  };
  SendMessageA(box, BM_CLICK, 0, 0);
  // The callback holds references to `box` and `seen_state`, and the later clicks would call it
  // again.
  on_heard() = nullptr;
  EXPECT_EQ(seen_state, BST_UNCHECKED);
  EXPECT_EQ(commands(), std::vector<int>{BN_CLICKED});

  // A plain check box leaves its state to the program.
  heard().clear();
  click(plain);
  EXPECT_EQ(SendMessageA(plain, BM_GETCHECK, 0, 0), BST_CHECKED);
  // An assertion, because the next two lines index the first entry.
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].id, 1126);
  EXPECT_EQ(heard()[0].from, plain);

  // The space bar clicks as the key comes up; a drag off the button clicks nothing.
  heard().clear();
  // key() sends the key down and then up; the pair must give one click, not two.
  key(push, VK_SPACE);
  EXPECT_EQ(commands(), std::vector<int>{BN_CLICKED});
  heard().clear();
  // The button is 100 wide, so x = 500 is well outside it. The press is sent by hand because
  // click() releases at the point where it pressed.
  SendMessageA(push, WM_LBUTTONDOWN, 1, MAKELPARAM(2, 2));
  // BM_GETSTATE also returns check and focus bits, so only the pushed bit is compared.
  EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  SendMessageA(push, WM_MOUSEMOVE, 1, MAKELPARAM(500, 2));
  SendMessageA(push, WM_LBUTTONUP, 0, MAKELPARAM(500, 2));
  EXPECT_TRUE(heard().empty());

  // A disabled button takes no BM_CLICK.
  EnableWindow(push, FALSE);
  // heard() is still empty after the drag, so it needs no clearing before this check.
  SendMessageA(push, BM_CLICK, 0, 0);
  EXPECT_TRUE(heard().empty());
}

// Each kind of button gets a check value, possibly one it cannot hold, and must read back the
// nearest state it has. WM_GETDLGCODE is checked along the way, as it also depends on the kind.
TEST(Buttons, CheckStatesAreBoundedByTheKind) {
  Parent p;
  // `set` goes in with BM_SETCHECK and `expect` comes back from BM_GETCHECK. `dlg_code` is
  // compared whole, so an extra bit fails as well as a missing one.
  struct Case {
    DWORD style;
    UINT set;
    UINT expect;
    UINT dlg_code;
  };
  // With unchecked 0, checked 1 and indeterminate 2, a two-state box cuts 5 down to 1 and a
  // three-state box cuts 7 down to 2. Push buttons and group boxes stay at 0 whatever they are
  // given.
  const Case cases[] = {
      {BS_CHECKBOX, 5, BST_CHECKED, DLGC_BUTTON},
      {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE, DLGC_BUTTON},
      {BS_AUTO3STATE, 7, BST_INDETERMINATE, DLGC_BUTTON},
      {BS_PUSHBUTTON, BST_CHECKED, BST_UNCHECKED, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_DEFPUSHBUTTON, BST_CHECKED, BST_UNCHECKED, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_GROUPBOX, BST_CHECKED, BST_UNCHECKED, DLGC_STATIC},
      {BS_AUTOCHECKBOX | BS_PUSHLIKE, BST_CHECKED, BST_CHECKED, DLGC_BUTTON},
  };
  for (const Case& c : cases) {
    HWND b = p.make("Button", "x", c.style, 50);
    SendMessageA(b, BM_SETCHECK, c.set, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.expect)) << std::hex << c.style;
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(c.dlg_code)) << std::hex << c.style;
    DestroyWindow(b);
  }
  // Checked once after the loop, so it covers making, setting and destroying every kind.
  EXPECT_TRUE(heard().empty());
}

// A radio group runs from a control with WS_GROUP to the next one that has it, in the order the
// controls were made. So a, b and c form one group and `other` starts the next; making them in
// another order would change the groups.
TEST(Buttons, AutoRadioGroupMovesItsCheckBeforeTelling) {
  Parent p;
  HWND a = p.make("Button", "44.1", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 2085);
  HWND b = p.make("Button", "48", BS_AUTORADIOBUTTON, 2086);
  HWND c = p.make("Button", "96", BS_AUTORADIOBUTTON, 2087);
  HWND other = p.make("Button", "next group", BS_AUTORADIOBUTTON | WS_GROUP, 2088);
  // One check in each group: the click on c must take the first away and leave the second.
  SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
  heard().clear();
  click(c);
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group is left alone";
  // Only the clicked button tells; a loses its check without a notification.
  EXPECT_EQ(commands(), std::vector<int>{BN_CLICKED});
  // The checked radio button is the group's tab stop.
  EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP);
  // a was made with WS_TABSTOP and c without it, so both style bits must have changed with the
  // click.
  EXPECT_FALSE(GetWindowLongA(a, GWL_STYLE) & WS_TABSTOP);

  // CheckRadioButton sets the range and tells nobody.
  heard().clear();
  // The range 2085 to 2087 covers a, b and c, so checking 2086 also has to clear c, which the
  // click had checked.
  CheckRadioButton(p.hwnd(), 2085, 2087, 2086);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(heard().empty());
}

// One text change is one EN_UPDATE followed by one EN_CHANGE. The tests compare the whole list of
// codes, so a doubled or swapped notification fails.
TEST(Edits, EveryTextChangeTellsButMultiLineSetTextDoesNot) {
  Parent p;
  HWND edit = p.make("Edit", "", ES_AUTOHSCROLL, 1005);
  HWND multi = p.make("Edit", "", ES_MULTILINE, 1006);
  SetWindowTextA(edit, "44100");
  EXPECT_EQ(commands(), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(text_of(edit), "44100");
  // Text set by the program leaves the modify flag clear; the typed character further down sets
  // it.
  EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), FALSE);
  heard().clear();
  SetDlgItemTextA(p.hwnd(), 1005, "44100");  // the same text again still tells
  EXPECT_EQ(commands(), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  heard().clear();
  SetWindowTextA(multi, "line 1\r\nline 2");
  EXPECT_TRUE(heard().empty());
  EXPECT_EQ(SendMessageA(multi, EM_GETLINECOUNT, 0, 0), 2);

  // Typing and replacing the selection tell; moving the selection does not.
  heard().clear();
  // 0 to -1 selects the whole text, so the '9' typed next replaces "44100" instead of being added
  // to it.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  EXPECT_TRUE(heard().empty());
  SendMessageA(edit, WM_CHAR, '9', 1);
  EXPECT_EQ(text_of(edit), "9");
  EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), TRUE);
  // Typing left the caret behind the "9" with nothing selected, so replacing the empty selection
  // inserts: "9" becomes "96".
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("6"));
  EXPECT_EQ(text_of(edit), "96");
  SendMessageA(edit, WM_CHAR, VK_BACK, 1);
  EXPECT_EQ(text_of(edit), "9");
  // Three edits give three pairs. Typing over a selection counts as one change, not as a deletion
  // and an insertion.
  EXPECT_EQ(commands(), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
}

// The text limit and the filtering styles act on typed characters, while SetWindowText goes past
// the limit.
TEST(Edits, LimitsBindTheUserNotTheProgram) {
  Parent p;
  HWND edit = p.make("Edit", "", 0, 1001);
  SendMessageA(edit, EM_LIMITTEXT, 3, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 3);
  // A, B and C fill the limit of 3; D and E are refused with one EN_MAXTEXT each, hence the count
  // of 2 below.
  for (char c : std::string("ABCDE")) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
  EXPECT_EQ(text_of(edit), "ABC");
  int maxtext = 0;
  for (int code : commands()) maxtext += code == EN_MAXTEXT;
  EXPECT_EQ(maxtext, 2);
  SetWindowTextA(edit, "longer than three");
  EXPECT_EQ(text_of(edit), "longer than three");

  struct Case {
    DWORD style;
    const char* typed;
    const char* result;
  };
  // Refused characters are dropped one by one and the rest still go in: of "1a2b" a number field
  // keeps "12".
  const Case cases[] = {
      {ES_NUMBER, "1a2b", "12"},
      {ES_UPPERCASE, "Ab", "AB"},
      {ES_LOWERCASE, "Ab", "ab"},
      {ES_READONLY, "xyz", ""},
  };
  for (const Case& c : cases) {
    HWND e = p.make("Edit", "", c.style, 77);
    // Cleared for each case, so the silence expected of the read-only field is judged on its own
    // typing alone.
    heard().clear();
    for (const char* t = c.typed; *t; ++t) SendMessageA(e, WM_CHAR, static_cast<WPARAM>(*t), 1);
    EXPECT_EQ(text_of(e), c.result) << std::hex << c.style;
    if (c.style == ES_READONLY) {
      EXPECT_TRUE(heard().empty());
    }
    DestroyWindow(e);
  }
  // EM_SETREADONLY flips the style; the text stays the program's to set.
  SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY);
  SendMessageA(edit, WM_CHAR, 'z', 1);
  EXPECT_EQ(text_of(edit), "longer than three");
  DWORD from = 0, to = 0;
  // The end of a selection is cut to the text length: "longer than three" has 17 characters, so
  // 400 becomes 17. A read-only field can still be selected in.
  SendMessageA(edit, EM_SETSEL, 2, 400);
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 2u);
  EXPECT_EQ(to, 17u);
}

// A search of a list box or combo box's items: from after `start`, for `text`.
struct Find {
  // `start` is the index the search begins after, -1 to begin at the first item. `result` is the
  // index found, or LB_ERR or CB_ERR, which are both -1.
  UINT msg;
  int start;
  const char* text;
  int result;
};

// The cast to WPARAM keeps a start of -1 as all one bits, the form these messages take for "from
// the top". A failed search does not stop the ones after it.
void expect_finds(HWND control, std::initializer_list<Find> finds) {
  for (const Find& f : finds)
    EXPECT_EQ(SendMessageA(control, f.msg, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(f.text)), f.result)
        << f.text << " after " << f.start;
}

// The steps build on each other: the searches at the end rely on the indexes left by the
// insertions and deletions before them.
TEST(ListBoxes, SortedInsertionSearchesAndErrors) {
  Parent p;
  HWND list = p.make("ListBox", "", LBS_SORT | LBS_NOTIFY, 2201, 10, 10, 100, 80);
  for (const char* s : {"48    kHz", "44.1 kHz", "96 kHz", "32 kHz", "alpha", "Beta"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // The order ignores case: by byte value "Beta" would come before "alpha". Digits sort before
  // letters, and "44.1" before "48" because they differ first at '4' and '8'.
  const char* order[] = {"32 kHz", "44.1 kHz", "48    kHz", "96 kHz", "alpha", "Beta"};
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 6);
  for (int i = 0; i < 6; ++i) {
    char buffer[32];
    // LB_GETTEXT returns the length without the NUL.
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer)),
              static_cast<LRESULT>(strlen(order[i])));
    EXPECT_STREQ(buffer, order[i]);
  }
  // Inserting puts the item where it is asked, sorted or not.
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zzz")), 0);
  // Seven items are in the list here, so 99 is past the end and refused, while -1 appends at index
  // 7.
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, -1, reinterpret_cast<LPARAM>("last")), 7);
  // The return value is the number of items left: eight less "zzz" is 7. The valid indexes are
  // then 0 to 6, so deleting 7 fails just past the end.
  EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 7);
  EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 7, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 42, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, 0), LB_ERR);

  // The "4" items sit at 1 and 2. After 1 the search finds 2; after 2 it passes the end and comes
  // back to 1. LB_FINDSTRING matches a beginning, the exact form the whole text, and both ignore
  // case.
  expect_finds(list, {
      {LB_FINDSTRING, -1, "4", 1},     {LB_FINDSTRING, 1, "4", 2},  {LB_FINDSTRING, 2, "4", 1},  // wraps
      {LB_FINDSTRING, -1, "ALP", 4},   {LB_FINDSTRING, -1, "q", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, "beta", 5}, {LB_FINDSTRINGEXACT, -1, "bet", LB_ERR},
  });
  EXPECT_TRUE(heard().empty());
}

// Two lists with the same items differ only in LBS_NOTIFY, so any difference in what the parent
// hears comes from that style.
TEST(ListBoxes, TheProgramSelectsSilentlyTheUserAloud) {
  Parent p;
  HWND list = p.make("ListBox", "", LBS_NOTIFY, 2201, 10, 10, 100, 80);
  HWND quiet = p.make("ListBox", "", 0, 2202, 120, 10, 100, 80);
  for (HWND l : {list, quiet})
    for (const char* s : {"one", "two", "three"}) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1) << "an index out of range changes nothing";
  EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("th")), 2);
  EXPECT_TRUE(heard().empty());

  // The row height is asked of the control rather than assumed, so h / 2 is the middle of the
  // first row and h + h / 2 the middle of the second.
  int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(h, 0);
  click(list, 5, h / 2);  // the first item
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  // The click takes the focus before it selects, which gives the order of the two codes.
  EXPECT_EQ(commands(), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
  heard().clear();
  key(list, VK_DOWN);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(commands(), std::vector<int>{LBN_SELCHANGE});

  // Without LBS_NOTIFY only the focus is told; losing it is told always.
  heard().clear();
  click(quiet, 5, h + h / 2);
  EXPECT_EQ(SendMessageA(quiet, LB_GETCURSEL, 0, 0), 1);
  // Heard's comparison leaves out `from`, so it is the ids 2201 and 2202 that tell the two lists
  // apart here.
  std::vector<Heard> expect = {{WM_COMMAND, 2201, LBN_KILLFOCUS, 0, list}, {WM_COMMAND, 2202, LBN_SETFOCUS, 0, quiet}};
  EXPECT_EQ(heard(), expect);

  // Deleting the selected item leaves no selection; one before it moves it.
  SendMessageA(list, LB_SETCURSEL, 2, 0);
  // "three" is selected at index 2; with "one" gone it is at 1, and deleting index 1 then removes
  // the selected item itself.
  SendMessageA(list, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  SendMessageA(list, LB_DELETESTRING, 1, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

// The bar of a window: range, page, position and whether it shows or is disabled.
struct Bar {
  int min, max, page, pos;
  bool shown;
  bool operator==(const Bar&) const = default;
};
// Whether the bar shows is read from the WS_VSCROLL style bit, not from the scroll info, which
// keeps only the numbers.
Bar bar_of(HWND hwnd) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd, SB_VERT, &si);
  return {si.nMin, si.nMax, static_cast<int>(si.nPage), si.nPos, (GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL) != 0};
}

TEST(ListBoxes, TheirOwnScrollBarFollowsTheContent) {
  Parent p;
  int h = 0;
  // The height of 10 is provisional: the row height can only be asked of an existing list, which
  // is then resized to five rows.
  HWND list = p.make("ListBox", "", WS_VSCROLL, 2203, 10, 10, 100, 10);
  h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(h, 0);
  SetWindowPos(list, nullptr, 0, 0, 100, 5 * h, SWP_NOMOVE | SWP_NOZORDER);  // five rows
  EXPECT_FALSE(bar_of(list).shown) << "an empty list has nothing to scroll";
  for (int i = 0; i < 12; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  // Twelve items give the range 0 to 11, and five rows the page. The last full page therefore
  // starts at 12 - 5 = 7.
  EXPECT_EQ(bar_of(list), (Bar{0, 11, 5, 0, true})) << "range the items, page the rows shown";

  // Each WM_VSCROLL code, as the bar or the program sends it, moves the first
  // item shown, never past the last full page.
  struct Step {
    // `thumb` is the position word, which matters for the two thumb codes only; `top` is the first
    // item shown afterwards.
    int code, thumb, top;
  };
  // Each step starts where the one before ended. A page moves four rows, one less than the five
  // shown: 1 to 5, then 9 cut to 7, and back from 6 to 2.
  const Step steps[] = {{SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, 5}, {SB_PAGEDOWN, 0, 7}, {SB_LINEDOWN, 0, 7},
                        {SB_LINEUP, 0, 6},   {SB_PAGEUP, 0, 2},   {SB_TOP, 0, 0},      {SB_BOTTOM, 0, 7},
                        {SB_THUMBTRACK, 3, 3}, {SB_THUMBPOSITION, 4, 4}};
  for (const Step& st : steps) {
    SendMessageA(list, WM_VSCROLL, MAKEWPARAM(st.code, st.thumb), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), st.top) << "code " << st.code;
    EXPECT_EQ(bar_of(list).pos, st.top) << "code " << st.code;
  }
  // The wheel: three lines a notch, down for a negative turn.
  SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  // The last step left the top at 4, and three lines down make 7, just the last full page.
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 7);
  SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 4);
  // LB_SETTOPINDEX goes as far as a full last page; a selection out of view scrolls it in.
  SendMessageA(list, LB_SETTOPINDEX, 11, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 7);
  // Item 1 lies above the top item 7, so selecting it scrolls up just far enough to make it the
  // first row.
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(bar_of(list).pos, 1);

  // Emptied, the bar goes; with LBS_DISABLENOSCROLL it stays.
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(bar_of(list).shown);
  HWND kept = p.make("ListBox", "", WS_VSCROLL | LBS_DISABLENOSCROLL, 2204, 120, 10, 100, 5 * h);
  SendMessageA(kept, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  EXPECT_TRUE(bar_of(kept).shown) << "kept, with nothing to scroll";
}

// Every test gets a new parent and a closed combo box without a selection. Destroying the parent
// takes the combo box with it.
class Combos : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without CBS_SORT the items keep the order they are added in, so the tests can count on
    // indexes 0 to 3.
    combo_ = p_.make("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, 2464, 10, 10, 120, 150);
    for (const char* s : {"Quen Alto", "Quen Mira", "Quen Sola", "Vireo Nova"})
      SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    heard().clear();
  }
  Parent p_;
  HWND combo_ = nullptr;
};

TEST_F(Combos, SetCurSelAndSearchesTellNothing) {
  EXPECT_EQ(SendMessageA(combo_, CB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(text_of(combo_), "Quen Sola");
  // Unlike LB_SETCURSEL, which keeps the old selection when the index is out of range, this one
  // clears it.
  EXPECT_EQ(SendMessageA(combo_, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), CB_ERR) << "out of range takes the selection away";
  EXPECT_EQ(text_of(combo_), "");
  // A search goes full circle and ends with the start item itself: "v" after 3 passes 0, 1 and 2
  // and then finds 3.
  expect_finds(combo_, {
      {CB_FINDSTRING, -1, "quen", 0}, {CB_FINDSTRING, 0, "quen", 1}, {CB_FINDSTRING, 2, "Quen", 0},  // wraps
      {CB_FINDSTRING, 3, "v", 3},     {CB_FINDSTRING, -1, "x", CB_ERR},
      {CB_FINDSTRINGEXACT, -1, "QUEN MIRA", 1}, {CB_FINDSTRINGEXACT, -1, "Quen", CB_ERR},
  });
  EXPECT_EQ(SendMessageA(combo_, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("quen s")), 2);
  EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(combo_, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("zz")), CB_ERR);
  EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 2) << "a failed search keeps the selection";
  // Item data belongs to an index, not to the selection; index 7 is past the four items and gives
  // CB_ERR.
  SendMessageA(combo_, CB_SETITEMDATA, 1, 0x2C01);
  EXPECT_EQ(SendMessageA(combo_, CB_GETITEMDATA, 1, 0), 0x2C01);
  EXPECT_EQ(SendMessageA(combo_, CB_GETITEMDATA, 7, 0), CB_ERR);
  EXPECT_TRUE(heard().empty());
}

TEST_F(Combos, PickingWithTheMouseEndsOkClosesThenChanges) {
  click(combo_);
  EXPECT_EQ(SendMessageA(combo_, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  EXPECT_EQ(commands(), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN}));
  heard().clear();
  // The dropped list is a window of its own; the user clicks its second item.
  HWND list = nullptr;
  // The loop body runs at most once: it takes the window FindWindowA returns and keeps it only
  // when visible. A hidden list leaves `list` null and ends the test at the assertion.
  for (HWND h = FindWindowA("ComboLBox", nullptr); h; h = nullptr)
    if (IsWindowVisible(h)) list = h;
  ASSERT_NE(list, nullptr);
  int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  // The coordinates are the list's own, so h + h / 2 is the second row and the combo box must end
  // at index 1.
  SendMessageA(list, WM_LBUTTONDOWN, 1, MAKELPARAM(5, h + h / 2));
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, h + h / 2));
  EXPECT_EQ(commands(), (std::vector<int>{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageA(combo_, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_FALSE(IsWindowVisible(list));
}

TEST_F(Combos, TheDroppedListScrollsToTheSelectionAndWithTheWheel) {
  for (int i = 0; i < 20; ++i)
    SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("Card " + std::to_string(i)).c_str()));
  // The four items of the fixture come first, so index 20 is "Card 16" of 24 items, too far down
  // to show from the top.
  SendMessageA(combo_, CB_SETCURSEL, 20, 0);
  click(combo_);
  HWND list = nullptr;
  for (HWND h = FindWindowA("ComboLBox", nullptr); h; h = nullptr)
    if (IsWindowVisible(h)) list = h;
  ASSERT_NE(list, nullptr);
  Bar bar = bar_of(list);
  EXPECT_TRUE(bar.shown);
  EXPECT_EQ(bar.max, 23);
  ASSERT_GT(bar.page, 0);
  // A page of 24 or more would show every item and leave nothing to scroll, making the checks
  // below meaningless.
  ASSERT_LT(bar.page, 24);
  int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
  EXPECT_LE(top, 20);
  EXPECT_GT(top + bar.page, 20) << "the selection is in view";
  SendMessageA(combo_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  // A notch moves three lines, or a page less one when that is smaller, and never above item 0.
  // With a top of 15 and a page of 6 it would give 12.
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), std::max(0, top - std::min(3, bar.page - 1)));
  SendMessageA(combo_, WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST_F(Combos, KeysOnAClosedListEndOkAndChange) {
  // The focus is taken before clearing, so that CBN_SETFOCUS does not turn up among the codes of
  // the first key.
  SetFocus(combo_);
  heard().clear();
  key(combo_, VK_DOWN);
  EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(commands(), (std::vector<int>{CBN_SELENDOK, CBN_SELCHANGE}));
  heard().clear();
  // A letter jumps to the next item that begins with it, here from 0 to 3, "Vireo Nova".
  SendMessageA(combo_, WM_CHAR, 'v', 1);
  EXPECT_EQ(text_of(combo_), "Vireo Nova");
  EXPECT_EQ(commands(), (std::vector<int>{CBN_SELENDOK, CBN_SELCHANGE}));

  // In the dropped list keys only change; Enter closes with ok, Esc cancels.
  SendMessageA(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  // Drops the CBN_DROPDOWN of the opening, leaving just what the key causes.
  heard().clear();
  key(combo_, VK_UP);
  EXPECT_EQ(commands(), std::vector<int>{CBN_SELCHANGE});
  heard().clear();
  key(combo_, VK_RETURN);
  EXPECT_EQ(commands(), (std::vector<int>{CBN_SELENDOK, CBN_CLOSEUP}));
  // Up had moved from 3 to 2 in the open list, and Enter keeps that.
  EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 2);
  SendMessageA(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  heard().clear();
  key(combo_, VK_ESCAPE);
  EXPECT_EQ(commands(), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST(Statics, OnlyNotifyingStaticsTellOfClicks) {
  Parent p;
  HWND swatch = p.make("Static", "", SS_NOTIFY | SS_ETCHEDFRAME, 1143);
  HWND label = p.make("Static", "Label", SS_LEFT, 1144);
  click(swatch);
  SendMessageA(swatch, WM_LBUTTONDBLCLK, 1, 0);
  click(label);
  std::vector<Heard> expect = {{WM_COMMAND, 1143, STN_CLICKED, 0, swatch}, {WM_COMMAND, 1143, STN_DBLCLK, 0, swatch}};
  // The label was clicked as well, so its silence is part of this comparison.
  EXPECT_EQ(heard(), expect);
  EXPECT_EQ(SendMessageA(label, WM_NCHITTEST, 0, 0), -1) << "a plain label lets the mouse through";
  EXPECT_EQ(SendMessageA(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  HBITMAP fake = reinterpret_cast<HBITMAP>(0x1234);
  // STM_SETIMAGE returns the image held before, and there was none.
  EXPECT_EQ(SendMessageA(swatch, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(fake)), 0);
  EXPECT_EQ(SendMessageA(swatch, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(fake));
}

// A scroll bar control only reports what the user does; the parent has to set the new position.
// The clicks therefore leave the position at 50.
TEST(ScrollBars, TellTheirCodesAndNeverMoveThemselves) {
  Parent p;
  HWND bar = p.make("ScrollBar", "", SBS_VERT, 1236, 10, 10, 16, 100);
  // A new control's range is empty, and its arrows still tell (a spin bar needs no range).
  int low = -1, high = -1;
  EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &low, &high));
  EXPECT_EQ(std::pair(low, high), std::pair(0, 0));
  click(bar, 8, 2);
  ASSERT_FALSE(heard().empty());
  EXPECT_EQ(heard()[0], (Heard{WM_VSCROLL, 0, SB_LINEUP, 0, bar}));
  heard().clear();

  // The range 0 to 100 with a page of 10 allows positions up to 100 - 10 + 1 = 91, to which 200 is
  // cut below. SetScrollInfo returns the new position, SetScrollPos the one before.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 50);
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 200, TRUE), 50);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 91) << "the page keeps the last position at max - page + 1";
  EXPECT_TRUE(heard().empty());
  // Back to the middle, so that there is track above the thumb to click on.
  SetScrollPos(bar, SB_CTL, 50, TRUE);

  // The bar is 100 high with an arrow of 16 at each end: y = 2 is in the top one, 97 in the bottom
  // one, and 20 in the track, as the thumb starts at 48.
  click(bar, 8, 2);    // the top arrow
  click(bar, 8, 97);   // the bottom arrow
  click(bar, 8, 20);   // the track above the thumb
  std::vector<Heard> expect = {
      {WM_VSCROLL, 0, SB_LINEUP, 0, bar},   {WM_VSCROLL, 0, SB_ENDSCROLL, 0, bar},
      {WM_VSCROLL, 0, SB_LINEDOWN, 0, bar}, {WM_VSCROLL, 0, SB_ENDSCROLL, 0, bar},
      {WM_VSCROLL, 0, SB_PAGEUP, 0, bar},   {WM_VSCROLL, 0, SB_ENDSCROLL, 0, bar},
  };
  EXPECT_EQ(heard(), expect);
  EXPECT_EQ(heard()[0].from, bar);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);

  // Dragging the thumb to the top: tracking positions, then where it was let go.
  heard().clear();
  SCROLLINFO track{sizeof track, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &track);
  // The track is 100 - 32 = 68 high, less 8 for the thumb leaves 60 to travel. Position 50 of 91
  // is 60 * 50 / 91 = 32 down from the arrow, so the thumb starts at 48 and the press at 50 is on
  // it.
  int thumb_y = 16 + (100 - 32 - 8) * 50 / 91 + 2;
  SendMessageA(bar, WM_LBUTTONDOWN, 1, MAKELPARAM(8, thumb_y));
  // Far above the bar, so the tracked position is held at 0, the start of the range.
  SendMessageA(bar, WM_MOUSEMOVE, 1, MAKELPARAM(8, -100));
  SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, -100));
  ASSERT_EQ(heard().size(), 3u);
  EXPECT_EQ(heard()[0].code, SB_THUMBTRACK);
  EXPECT_EQ(heard()[0].pos, 0);
  EXPECT_EQ(heard()[1].code, SB_THUMBPOSITION);
  EXPECT_EQ(heard()[1].pos, 0);
  EXPECT_EQ(heard()[2].code, SB_ENDSCROLL);

  // A window's own scroll bars keep their ranges; bad bars are refused.
  SCROLLINFO win{sizeof win, SIF_RANGE | SIF_POS, 0, 10, 0, 4, 0};
  SetScrollInfo(p.hwnd(), SB_VERT, &win, FALSE);
  EXPECT_EQ(GetScrollPos(p.hwnd(), SB_VERT), 4);
  // 7 is none of the SB_ bar numbers. The refusals return 0, which cannot be mistaken for the
  // position 4 set above.
  EXPECT_EQ(SetScrollInfo(p.hwnd(), 7, &win, FALSE), 0);
  EXPECT_EQ(SetScrollInfo(p.hwnd(), SB_CTL, &win, FALSE), 0) << "a window that is no scroll bar control";
  EXPECT_EQ(SetScrollInfo(p.hwnd(), SB_VERT, nullptr, FALSE), 0);
}

// The same font and the same odd messages go to every class, including list and edit messages that
// the class does not have.
TEST(Controls, FontsComeBackAndBadParametersAreRefused) {
  Parent p;
  HFONT font = CreateFontA(-14, -5, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  for (const char* cls : {"Button", "Static", "Edit", "ListBox", "ComboBox"}) {
    HWND c = p.make(cls, "", 0, 9);
    ASSERT_NE(c, nullptr) << cls;
    // 0 means that no font has been set yet.
    EXPECT_EQ(SendMessageA(c, WM_GETFONT, 0, 0), 0) << cls;
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessageA(c, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font)) << cls;
    // Garbage: indexes far out, null texts, messages no control knows.
    SendMessageA(c, LB_GETTEXT, static_cast<WPARAM>(-5), 0);
    SendMessageA(c, CB_GETLBTEXT, 1u << 30, 0);
    SendMessageA(c, LB_ADDSTRING, 0, 0);
    SendMessageA(c, CB_INSERTSTRING, static_cast<WPARAM>(-7), 0);
    // Both pointers of EM_GETSEL may be null. These calls have no expectations; it is enough that
    // the process survives them.
    SendMessageA(c, EM_GETSEL, 0, 0);
    SendMessageA(c, WM_USER + 999, 0x12345678, 0x9ABC);
    DestroyWindow(c);
  }
  // WM_SETFONT does not hand over the font, so it is deleted here, after the last control that
  // used it.
  DeleteObject(font);
}

}  // namespace
