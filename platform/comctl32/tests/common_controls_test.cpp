// The common controls: trackbars, up-down controls, tab controls and
// progress bars, and which of their calls tell the parent.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"

using namespace dialog_test;

namespace {

// Registers the classes and empties heard(), the log that the tests compare with the messages they
// expect. The parent p is built before SetUp runs, so whatever its creation recorded is gone as
// well.
class CommonControls : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    heard().clear();
  }
  Parent p;
};

// Keeps the order of the scroll messages but drops all else the parent heard, so that tests can
// compare the codes alone.
std::vector<int> scroll_codes() {
  std::vector<int> out;
  for (const Heard& h : heard())
    if (h.msg == WM_HSCROLL || h.msg == WM_VSCROLL) out.push_back(h.code);
  return out;
}

// Moves one trackbar first by message, which must leave the log empty, then by click, drag and
// keys, which must reach the parent. The parts build on each other: the position goes from 50 to
// 60, to 0 and at last to 100.
TEST_F(CommonControls, TrackbarTellsTheUserNeverTheProgram) {
  HWND tb = p.make(TRACKBAR_CLASSA, "", TBS_AUTOTICKS | WS_TABSTOP, 1102, 10, 10, 216, 30);
  ASSERT_NE(tb, nullptr);
  SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageA(tb, TBM_SETLINESIZE, 0, 1);
  SendMessageA(tb, TBM_SETPAGESIZE, 0, 10);
  SendMessageA(tb, TBM_SETPOS, TRUE, 50);
  SendMessageA(tb, TBM_SETPOS, TRUE, 500);
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 100) << "positions stay in the range";
  SendMessageA(tb, TBM_SETPOS, TRUE, 50);
  EXPECT_EQ(SendMessageA(tb, TBM_GETPAGESIZE, 0, 0), 10);
  EXPECT_TRUE(heard().empty());

  // A click in the channel beyond the thumb: a page towards it, then the end of the press.
  RECT thumb;
  SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  click(tb, thumb.right + 30, (thumb.top + thumb.bottom) / 2);
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 60);
  EXPECT_EQ(scroll_codes(), (std::vector<int>{TB_PAGEDOWN, TB_ENDTRACK}));
  EXPECT_EQ(heard()[0].from, tb);
  EXPECT_EQ(heard()[0].msg, static_cast<UINT>(WM_HSCROLL));

  // A drag of the thumb to the channel's start: tracking, its position, the end.
  heard().clear();
  SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // The middle of the thumb, so that the press takes hold of it instead of paging.
  int y = (thumb.top + thumb.bottom) / 2, x = (thumb.left + thumb.right) / 2;
  SendMessageA(tb, WM_LBUTTONDOWN, 1, MAKELPARAM(x, y));
  SendMessageA(tb, WM_MOUSEMOVE, 1, MAKELPARAM(x - 40, y));
  SendMessageA(tb, WM_MOUSEMOVE, 1, MAKELPARAM(0, y));
  SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(0, y));
  EXPECT_EQ(scroll_codes(), (std::vector<int>{TB_THUMBTRACK, TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
  ASSERT_EQ(heard().size(), 4u);
  EXPECT_LT(heard()[0].pos, 60);
  EXPECT_EQ(heard()[1].pos, 0);
  EXPECT_EQ(heard()[2].pos, 0);
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 0);

  // Keys: a line, a page, the ends; nothing at an end; the end of the press on the key's release.
  heard().clear();
  key(tb, VK_LEFT);  // already at 0
  key(tb, VK_RIGHT);
  key(tb, VK_NEXT);
  key(tb, VK_END);
  // From 0, a line makes 1, a page 11 and the End key 100.
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 100);
  // The first TB_ENDTRACK stands alone: the left key at 0 moves nothing, but its release is still
  // reported.
  EXPECT_EQ(scroll_codes(), (std::vector<int>{TB_ENDTRACK, TB_LINEDOWN, TB_ENDTRACK, TB_PAGEDOWN, TB_ENDTRACK,
                                              TB_BOTTOM, TB_ENDTRACK}));
  // A vertical trackbar speaks through WM_VSCROLL.
  HWND vert = p.make(TRACKBAR_CLASSA, "", TBS_VERT, 1103, 240, 10, 30, 200);
  heard().clear();
  key(vert, VK_DOWN);
  ASSERT_FALSE(heard().empty());
  EXPECT_EQ(heard()[0].msg, static_cast<UINT>(WM_VSCROLL));
}

// Follows one pair of controls through setting, wrapping and changed text, then a second pair for
// the arrow keys. The log is cleared before a step whose messages are compared, since the edit's
// own changes add entries.
TEST_F(CommonControls, UpDownWrapsAndWritesItsBuddy) {
  HWND edit = p.make("Edit", "", ES_READONLY, 1005, 10, 10, 60, 20);
  HWND spin = p.make(UPDOWN_CLASSA, "", UDS_WRAP | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 1006, 0, 0, 16, 20);
  ASSERT_NE(spin, nullptr);
  // UDS_AUTOBUDDY takes the sibling just before the control in z-order, so the edit has to be made
  // first.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), edit);
  // The low word holds the upper end and the high word the lower, so this reads as an upper end of
  // 0 and a lower of 100.
  EXPECT_EQ(SendMessageA(spin, UDM_GETRANGE, 0, 0), MAKELONG(0, 100)) << "the default range runs from 100 to 0";
  SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(3, 0));
  heard().clear();
  SendMessageA(spin, UDM_SETPOS, 0, MAKELPARAM(3, 0));
  EXPECT_EQ(text_of(edit), "3");
  EXPECT_EQ(commands(), (std::vector<int>{EN_UPDATE, EN_CHANGE})) << "the buddy's own change, nothing else";

  // The up arrow at the top wraps to the bottom; the buddy's text follows.
  heard().clear();
  // The control is 20 pixels high: a y of 2 falls on the up arrow, 18 on the down arrow. One step
  // above 3 passes the top and gives 0.
  click(spin, 8, 2);
  EXPECT_EQ(LOWORD(SendMessageA(spin, UDM_GETPOS, 0, 0)), 0);
  EXPECT_EQ(text_of(edit), "0");
  // The order matters: the parent is asked first, then the buddy's text changes, and the scroll
  // messages come last.
  std::vector<Heard> expect = {
      {WM_NOTIFY, 1006, static_cast<int>(UDN_DELTAPOS), 0, spin},
      {WM_COMMAND, 1005, EN_UPDATE, 0, edit},
      {WM_COMMAND, 1005, EN_CHANGE, 0, edit},
      {WM_VSCROLL, 0, SB_THUMBPOSITION, 0, spin},
      {WM_VSCROLL, 0, SB_ENDSCROLL, 0, spin},
  };
  EXPECT_EQ(heard(), expect);
  // The down arrow at the bottom wraps to the top.
  heard().clear();
  click(spin, 8, 18);
  EXPECT_EQ(text_of(edit), "3");
  // The buddy's text is where a click starts from.
  SetWindowTextA(edit, "1");
  // The text 1 and a step up give 2; counting from the control's own 3 would have wrapped to 0.
  click(spin, 8, 2);
  EXPECT_EQ(text_of(edit), "2");
  // With UDS_ARROWKEYS the buddy's arrow keys step it.
  HWND keyed = p.make("Edit", "5", 0, 1007, 100, 10, 60, 20);
  HWND arrows = p.make(UPDOWN_CLASSA, "", UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 1008, 0, 0, 16, 20);
  SendMessageA(arrows, UDM_SETRANGE, 0, MAKELPARAM(9, 0));
  SendMessageA(keyed, WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(text_of(keyed), "6");
  SendMessageA(keyed, WM_KEYDOWN, VK_DOWN, 1);
  SendMessageA(keyed, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(text_of(keyed), "4");
  EXPECT_TRUE(SendMessageA(keyed, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS);
  SendMessageA(keyed, WM_CHAR, '7', 1);  // other keys still reach the edit
  EXPECT_EQ(text_of(keyed), "74") << "the caret stands at the start after the text was set";
}

// The answer RefusingParent gives to WM_NOTIFY. It outlives the test that sets it, which therefore
// puts it back to 0.
INT_PTR g_refuse = 0;
LRESULT CALLBACK RefusingParent(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  record(msg, wp, lp);
  if (msg == WM_NOTIFY) return g_refuse;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Uses a parent of its own because the answer to WM_NOTIFY has to come from RefusingParent. A
// refused step or tab change must leave the value as it was and hold back the message that would
// have announced it.
TEST_F(CommonControls, ParentsCanRefuseASpinStepOrATabChange) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RefusingParent;
  wc.lpszClassName = "RefusingParent";
  RegisterClassA(&wc);
  HWND parent = CreateWindowExA(0, "RefusingParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
  HWND spin = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 16, 20, parent,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
  HWND tabs = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE, 20, 0, 250, 150, parent,
                              reinterpret_cast<HMENU>(1227), nullptr, nullptr);
  TCITEMA item{TCIF_TEXT, 0, 0, const_cast<char*>("One"), 0, -1, 0};
  SendMessageA(tabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  // The same item can serve twice because the control copies the text as it inserts.
  item.pszText = const_cast<char*>("Two");
  SendMessageA(tabs, TCM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(&item));
  SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(10, 0));
  // Set after the setup, with the log cleared next, so that the two clicks alone are refused and
  // compared.
  g_refuse = TRUE;
  heard().clear();
  click(spin, 8, 2);
  EXPECT_EQ(LOWORD(SendMessageA(spin, UDM_GETPOS, 0, 0)), 0);
  RECT second;
  SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  click(tabs, second.left + 3, second.top + 3);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
  // The refused spin sends no SB_THUMBPOSITION but still ends its press with SB_ENDSCROLL; the
  // refused tab sends no TCN_SELCHANGE.
  std::vector<Heard> expect = {
      {WM_NOTIFY, 7, static_cast<int>(UDN_DELTAPOS), 0, spin},
      {WM_VSCROLL, 0, SB_ENDSCROLL, 0, spin},
      {WM_NOTIFY, 1227, static_cast<int>(TCN_SELCHANGING), 0, tabs},
  };
  EXPECT_EQ(heard(), expect);
  g_refuse = 0;
  DestroyWindow(parent);
}

// Program messages come first and must leave the log empty; then a click must ask and tell. Later
// indexes depend on the earlier insertions, after which the order is ASIO, Soft, PCI, Meters,
// ASIO.
TEST_F(CommonControls, TabsChangeQuietlyForTheProgramAndAloudForTheUser) {
  HWND tabs = p.make(WC_TABCONTROLA, "", 0, 1227, 10, 10, 300, 200);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), -1);
  const char* names[] = {"Soft", "PCI", "Meters"};
  for (int i = 0; i < 3; ++i) {
    TCITEMA item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<char*>(names[i]), 0, -1, 100 + i};
    EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item)), i);
  }
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0) << "the first tab is the current one";
  EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 2, 0), 0);
  EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 7, 0), -1);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2);
  // Tabs inserted later, before the current one, move it along.
  TCITEMA later{TCIF_TEXT, 0, 0, const_cast<char*>("ASIO"), 0, -1, 0};
  EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, 99, reinterpret_cast<LPARAM>(&later)), 3) << "far past the end: appended";
  EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&later)), 0);
  // Tab 2 became 3 when ASIO went in at the front; the append before that left it alone.
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&later)), -1);
  EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, 0, 0), -1);
  EXPECT_TRUE(heard().empty());

  char buffer[16];
  TCITEMA got{TCIF_TEXT | TCIF_PARAM, 0, 0, buffer, sizeof buffer, 0, 0};
  // PCI began at 1 and sits at 2 since the insertion at the front, with its own data still
  // attached.
  ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&got)));
  EXPECT_STREQ(buffer, "PCI");
  EXPECT_EQ(got.lParam, 101);
  EXPECT_FALSE(SendMessageA(tabs, TCM_GETITEMA, 9, reinterpret_cast<LPARAM>(&got)));

  // A click on another tab: asked, changed, told.
  RECT r;
  ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
  click(tabs, r.left + 3, r.top + 3);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
  std::vector<Heard> expect = {{WM_NOTIFY, 1227, static_cast<int>(TCN_SELCHANGING), 0, tabs},
                               {WM_NOTIFY, 1227, static_cast<int>(TCN_SELCHANGE), 0, tabs}};
  EXPECT_EQ(heard(), expect);
  heard().clear();
  click(tabs, r.left + 3, r.top + 3);  // the current tab again: nothing
  EXPECT_TRUE(heard().empty());

  // The display area lies inside the tabs' row and frame; deleting the current tab leaves none.
  RECT area{0, 0, 300, 200};
  // FALSE asks for the display area inside a window rectangle; its top must lie at or below the
  // bottom of the tabs.
  SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, r.bottom - 1);
  EXPECT_TRUE(SendMessageA(tabs, TCM_DELETEITEM, 1, 0));
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_FALSE(SendMessageA(tabs, TCM_DELETEITEM, 40, 0));
  // Three tabs, two added and one deleted make four; the refused calls count for nothing.
  EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 4);
}

// Relies on the control's first state, a range of 0 to 100 at position 0. The replies matter as
// well: setting a range or a position hands back the one from before.
TEST_F(CommonControls, ProgressBarsKeepTheirRange) {
  HWND bar = p.make(PROGRESS_CLASSA, "", 0, 1300, 10, 10, 200, 16);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 80, 0), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 50);
  SendMessageA(bar, PBM_SETSTEP, 20, 0);
  SendMessageA(bar, PBM_SETPOS, 40, 0);
  // 40 and 20 make 60, which is 10 past the end, so the bar restarts at 0 and lands on 10.
  SendMessageA(bar, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 10) << "a step past the end starts again";
  PBRANGE range{};
  // A wParam of TRUE asks for the low end as the answer, while the structure receives both.
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(range.iHigh, 50);
  EXPECT_TRUE(heard().empty());
}

}  // namespace
