// The control wrappers on real controls, bound with DDX_Control: what each
// call sends, and which calls notify the dialog (Windows' rules: a text set
// on an edit notifies; SetCheck, SetCurSel and SetPos do not).
#include <functional>
#include <string>
#include <vector>

#include "afxcmn.h"
#include "fixture.h"

namespace {

using mfc_test::item;
using mfc_test::LibraryTest;
using mfc_test::Template;

enum : int { kEdit = 1005, kCheck = 1125, kCombo = 1015, kList = 2201, kSlider = 1102, kSpin = 1006, kTab = 1227 };

// Notifications in the order the dialog's handlers got them. It is global, so SetUp has to empty
// it for each test.
std::vector<std::string> g_heard;

class CAllControlsDlg : public CDialog {
 public:
  CEdit m_edit;
  CButton m_check;
  CComboBox m_combo;
  CListBox m_list;
  CSliderCtrl m_slider;
  CSpinButtonCtrl m_spin;
  CTabCtrl m_tab;
  CString m_text;

  // The same exchange binds the wrappers and moves the text. It runs again with each UpdateData,
  // so a control that is already bound has to pass through DDX_Control unharmed.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kEdit, m_text);
    DDX_Control(pDX, kEdit, m_edit);
    DDX_Control(pDX, kCheck, m_check);
    DDX_Control(pDX, kCombo, m_combo);
    DDX_Control(pDX, kList, m_list);
    DDX_Control(pDX, kSlider, m_slider);
    DDX_Control(pDX, kSpin, m_spin);
    DDX_Control(pDX, kTab, m_tab);
  }
  afx_msg void OnEditChange() { g_heard.push_back("EN_CHANGE"); }
  afx_msg void OnCheck() { g_heard.push_back("BN_CLICKED"); }
  afx_msg void OnComboChange() { g_heard.push_back("CBN_SELCHANGE"); }
  afx_msg void OnListChange() { g_heard.push_back("LBN_SELCHANGE"); }
  // A trackbar reports through the scroll messages, so it arrives as a CScrollBar pointer. The
  // handles are compared because they show which control is meant whatever the type of the
  // pointer.
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    g_heard.push_back("WM_HSCROLL " + std::to_string(code) + " " + std::to_string(pos) +
                      (bar && bar->m_hWnd == m_slider.m_hWnd ? " slider" : ""));
  }
  afx_msg void OnTabChange(NMHDR*, LRESULT*) { g_heard.push_back("TCN_SELCHANGE"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CAllControlsDlg, CDialog)
  ON_EN_CHANGE(kEdit, OnEditChange)
  ON_BN_CLICKED(kCheck, OnCheck)
  ON_CBN_SELCHANGE(kCombo, OnComboChange)
  ON_LBN_SELCHANGE(kList, OnListChange)
  ON_WM_HSCROLL()
  ON_NOTIFY(TCN_SELCHANGE, kTab, OnTabChange)
END_MESSAGE_MAP()

class Controls : public LibraryTest {
 protected:
  // The log is emptied after the dialog is made, since filling the controls during creation can
  // already notify. Without this the tests would find entries they did not cause.
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_TRUE(dlg_.CreateIndirect(tpl_.get()));
    g_heard.clear();
  }
  // The window goes first, while the wrappers bound to its controls and the library's state still
  // exist.
  void TearDown() override {
    dlg_.DestroyWindow();
    LibraryTest::TearDown();
  }
  // Some styles carry the tests: LBS_NOTIFY lets the list box report selections, and
  // BS_AUTOCHECKBOX lets a click change the check without the program's help. The spin button has
  // no automatic buddy, so a test has to set one. The combo box's three texts come from the
  // template and have the indexes 0 to 2.
  Template tpl_{"All controls",
                {
                    item("Edit", "", kEdit, WS_BORDER | WS_TABSTOP, 5, 5, 40, 12),
                    item(UPDOWN_CLASSA, "", kSpin, UDS_WRAP | UDS_SETBUDDYINT, 45, 5, 10, 12),
                    item("Button", "Peak Hold", kCheck, BS_AUTOCHECKBOX | BS_PUSHLIKE, 5, 20, 50, 14),
                    item("ComboBox", "", kCombo, CBS_DROPDOWNLIST | CBS_HASSTRINGS, 5, 40, 60, 60,
                         {"Internal", "Word Clock", "S/PDIF"}),
                    item("ListBox", "", kList, LBS_NOTIFY, 70, 5, 60, 40),
                    item(TRACKBAR_CLASSA, "", kSlider, TBS_HORZ, 5, 70, 100, 15),
                    item(WC_TABCONTROLA, "", kTab, 0, 110, 60, 80, 40),
                },
                WS_POPUP | WS_CAPTION};
  CAllControlsDlg dlg_;
};

// One log is compared after the whole series, so a single unexpected notification from any of
// these calls makes the test fail. The reads that follow prove that the silent calls did take
// effect.
TEST_F(Controls, CallsThatNotifyAndCallsThatDoNot) {
  dlg_.m_edit.SetWindowText("12");
  dlg_.m_check.SetCheck(BST_CHECKED);
  dlg_.m_combo.SetCurSel(2);
  dlg_.m_list.AddString("Studio");
  dlg_.m_list.SetCurSel(0);
  dlg_.m_slider.SetRange(0, 255);
  dlg_.m_slider.SetPos(129);
  dlg_.m_tab.InsertItem(0, "General");
  dlg_.m_tab.InsertItem(1, "Routing");
  dlg_.m_tab.SetCurSel(1);
  EXPECT_EQ(g_heard, std::vector<std::string>{"EN_CHANGE"});
  EXPECT_EQ(dlg_.m_check.GetCheck(), BST_CHECKED);
  EXPECT_EQ(dlg_.m_combo.GetCurSel(), 2);
  EXPECT_EQ(dlg_.m_slider.GetPos(), 129);
  EXPECT_EQ(dlg_.m_tab.GetCurSel(), 1);
  EXPECT_EQ(dlg_.m_tab.GetItemCount(), 2);
}

TEST_F(Controls, DataExchangeSetsATextOnlyWhenItChanges) {
  dlg_.m_text = "48000";
  // The first call finds an empty edit and writes "48000", which notifies once. The second finds
  // the same text and writes nothing; a blind write would notify again and could send a program's
  // change handler in circles.
  dlg_.UpdateData(FALSE);
  dlg_.UpdateData(FALSE);
  EXPECT_EQ(g_heard, std::vector<std::string>{"EN_CHANGE"});
  dlg_.m_edit.SetWindowText("44100");
  // TRUE turns the direction round: the edit's text goes into m_text.
  ASSERT_TRUE(dlg_.UpdateData(TRUE));
  EXPECT_STREQ(dlg_.m_text, "44100");
}

TEST_F(Controls, WrappersPackTheirArgumentsAsTheControlsExpect) {
  // A lower bound below zero shows that the sign survives the way to the control and back; if it
  // were lost, -10 would return as a large positive number.
  dlg_.m_slider.SetRange(-10, 300);
  dlg_.m_slider.SetLineSize(4);
  dlg_.m_slider.SetPageSize(32);
  int lo = 0, hi = 0;
  dlg_.m_slider.GetRange(lo, hi);
  EXPECT_EQ(lo, -10);
  EXPECT_EQ(hi, 300);
  EXPECT_EQ(dlg_.m_slider.GetLineSize(), 4);
  EXPECT_EQ(dlg_.m_slider.GetPageSize(), 32);
  dlg_.m_slider.SetPos(999);
  EXPECT_EQ(dlg_.m_slider.GetPos(), 300) << "clamped to the range";

  // The buddy must be set before it can be asked for. GetBuddy gives back the address of m_edit
  // itself, because a handle bound to an object of the program leads to that object and not to a
  // temporary one.
  dlg_.m_spin.SetBuddy(&dlg_.m_edit);
  dlg_.m_spin.SetRange(0, 9);
  dlg_.m_spin.GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 9);
  EXPECT_EQ(dlg_.m_spin.GetBuddy(), &dlg_.m_edit);
  dlg_.m_spin.SetPos(9);
  // Only the low word is the position; the high word is an error flag.
  EXPECT_EQ(LOWORD(dlg_.m_spin.GetPos()), 9);

  CString text;
  dlg_.m_combo.GetLBText(1, text);
  EXPECT_STREQ(text, "Word Clock") << "the template's items";
  // The string still holds "Word Clock" from the call before, so the empty result proves that a
  // failed read clears it and leaves no old text.
  dlg_.m_combo.GetLBText(7, text);
  EXPECT_STREQ(text, "") << "an item out of range";
  // An index past the end is refused and also removes the selection, so GetCurSel reports CB_ERR
  // too.
  EXPECT_EQ(dlg_.m_combo.SetCurSel(7), CB_ERR);
  EXPECT_EQ(dlg_.m_combo.GetCurSel(), CB_ERR);
  // -1 starts the search before the first item, so the whole list is looked through.
  EXPECT_EQ(dlg_.m_combo.FindString(-1, "s/p"), 2) << "a prefix, without regard to case";
  // Nothing was added to the list box in this test, so both indexes are out of range.
  EXPECT_EQ(dlg_.m_list.DeleteString(5), LB_ERR);
  dlg_.m_list.GetText(3, text);
  EXPECT_STREQ(text, "");
  // The limit holds for what a user types. A text set by the program may be longer, so six
  // characters go in while the limit stays 3.
  dlg_.m_edit.LimitText(3);
  dlg_.m_edit.SetWindowText("123456");
  EXPECT_EQ(dlg_.m_edit.GetLimitText(), 3u);
}

TEST_F(Controls, UserActionsReachTheDialogsHandlers) {
  CRect r;
  dlg_.m_check.GetClientRect(&r);
  // A click needs both halves: the button takes the mouse on the press and counts the click on the
  // release inside its area. The point (2, 2) is in the button's own coordinates.
  dlg_.m_check.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  dlg_.m_check.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(dlg_.m_check.GetCheck(), BST_CHECKED) << "an auto check box checks itself before it tells";

  dlg_.m_slider.SetRange(0, 100);
  dlg_.m_slider.SetPageSize(10);
  dlg_.m_slider.SetFocus();
  // Page Down moves the slider by its page size, from 0 to 10. The release is sent as well,
  // because it brings the closing SB_ENDSCROLL; bits 30 and 31 mark a key that was down and is now
  // going up.
  dlg_.m_slider.SendMessage(WM_KEYDOWN, 0x22 /* VK_NEXT */, 1);
  dlg_.m_slider.SendMessage(WM_KEYUP, 0x22, 1 | (1u << 30) | (1u << 31));

  dlg_.m_tab.InsertItem(0, "General");
  dlg_.m_tab.InsertItem(1, "Routing");
  // The width of a tab depends on its text and font, so the place to click is asked from the
  // control. Tab 1 is chosen because a click on the tab already selected changes nothing.
  ASSERT_TRUE(dlg_.m_tab.GetItemRect(1, &r));
  dlg_.m_tab.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
  dlg_.m_tab.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));

  // Checked first, since the lines below index into the log. The position in the scroll entry is 0
  // because only the thumb codes carry one; the handler has to ask the slider for it.
  ASSERT_GE(g_heard.size(), 3u);
  EXPECT_EQ(g_heard.front(), "BN_CLICKED");
  EXPECT_EQ(g_heard[1], "WM_HSCROLL 3 0 slider") << "Page Down: SB_PAGEDOWN, then SB_ENDSCROLL";
  EXPECT_EQ(g_heard.back(), "TCN_SELCHANGE");
  EXPECT_EQ(dlg_.m_slider.GetPos(), 10);
}

}  // namespace

namespace {

// The ids count up from 3001, so kProgressId is 3010 and the 4242 asked for later belongs to no
// control.
enum : int { kButtonId = 3001, kEditId, kStaticId, kListId, kComboId, kBarId, kSliderId, kSpinId, kTabId, kProgressId };

// A dialog whose controls have no objects of the program's: GetDlgItem gives temporary ones.
class CPlainDlg : public CDialog {
 public:
  std::vector<std::string> heard;
  // CScrollBar and CSliderCtrl are siblings under CWnd, so a static_cast between them does not
  // compile. The cast holds only if the library made the object as a CSliderCtrl, which IsKindOf
  // checks here before the position is read.
  afx_msg void OnHScroll(UINT code, UINT, CScrollBar* bar) {
    // The program casts the control back to the wrapper it knows it is.
    auto* slider = reinterpret_cast<CSliderCtrl*>(bar);
    heard.push_back(std::to_string(code) + (slider->IsKindOf(RUNTIME_CLASS(CSliderCtrl)) ? " slider " : " ? ") +
                    std::to_string(slider->GetPos()));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPlainDlg, CDialog)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

class TypedControls : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_TRUE(dlg_.CreateIndirect(tpl_.get()));
  }
  void TearDown() override {
    dlg_.DestroyWindow();
    LibraryTest::TearDown();
  }
  Template tpl_{"Plain controls",
                {
                    item("Button", "Mute", kButtonId, BS_AUTOCHECKBOX, 5, 5, 40, 12),
                    item("Edit", "", kEditId, WS_BORDER, 5, 20, 40, 12),
                    item("Static", "Label", kStaticId, SS_LEFT, 5, 35, 40, 8),
                    item("ListBox", "", kListId, LBS_NOTIFY, 50, 5, 40, 30),
                    item("ComboBox", "", kComboId, CBS_DROPDOWNLIST | CBS_HASSTRINGS, 50, 40, 40, 50),
                    item("ScrollBar", "", kBarId, SBS_VERT, 95, 5, 8, 40),
                    item(TRACKBAR_CLASSA, "", kSliderId, TBS_HORZ, 5, 60, 80, 15),
                    item(UPDOWN_CLASSA, "", kSpinId, 0, 110, 5, 10, 12),
                    item(WC_TABCONTROLA, "", kTabId, 0, 110, 25, 60, 30),
                    item(PROGRESS_CLASSA, "", kProgressId, 0, 110, 60, 60, 10),
                },
                WS_POPUP | WS_CAPTION};
  CPlainDlg dlg_;
};

TEST_F(TypedControls, GetDlgItemCastToTheControlsWrapperIsAnObjectOfIt) {
  struct Case {
    int id;
    CRuntimeClass* wrapper;
    // Each of these writes through the wrapper and returns whether the control gives the same
    // value back.
    std::function<bool(CWnd*)> use;  // calls of the wrapper through the cast pointer
  };
  const Case cases[] = {
      {kButtonId, RUNTIME_CLASS(CButton),
       [](CWnd* w) {
         auto* b = static_cast<CButton*>(w);
         b->SetCheck(BST_CHECKED);
         return b->GetCheck() == BST_CHECKED;
       }},
      {kEditId, RUNTIME_CLASS(CEdit),
       [](CWnd* w) {
         auto* e = static_cast<CEdit*>(w);
         e->LimitText(5);
         return e->GetLimitText() == 5u;
       }},
      {kStaticId, RUNTIME_CLASS(CStatic),
       [](CWnd* w) {
         auto* s = static_cast<CStatic*>(w);
         // With a null instance this is a shared system icon, which must not be destroyed.
         HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
         s->SetIcon(icon);
         return s->GetIcon() == icon;
       }},
      {kListId, RUNTIME_CLASS(CListBox),
       [](CWnd* w) {
         auto* l = static_cast<CListBox*>(w);
         l->AddString("Studio");
         return l->GetCount() == 1;
       }},
      {kComboId, RUNTIME_CLASS(CComboBox),
       [](CWnd* w) {
         auto* c = static_cast<CComboBox*>(w);
         c->AddString("Internal");
         c->AddString("S/PDIF");
         // The box has no sort style, so items keep the order in which they were added and
         // "S/PDIF" is at index 1.
         return c->FindStringExact(-1, "S/PDIF") == 1;
       }},
      {kBarId, RUNTIME_CLASS(CScrollBar),
       [](CWnd* w) {
         auto* s = static_cast<CScrollBar*>(w);
         s->SetScrollRange(0, 10);
         s->SetScrollPos(7);
         return s->GetScrollPos() == 7;
       }},
      {kSliderId, RUNTIME_CLASS(CSliderCtrl),
       [](CWnd* w) {
         auto* s = static_cast<CSliderCtrl*>(w);
         s->SetRange(0, 100);
         s->SetPos(40);
         return s->GetPos() == 40;
       }},
      {kSpinId, RUNTIME_CLASS(CSpinButtonCtrl),
       [](CWnd* w) {
         auto* s = static_cast<CSpinButtonCtrl*>(w);
         s->SetRange32(0, 9);
         s->SetPos32(3);
         return s->GetPos32() == 3;
       }},
      {kTabId, RUNTIME_CLASS(CTabCtrl),
       [](CWnd* w) {
         auto* t = static_cast<CTabCtrl*>(w);
         t->InsertItem(0, "General");
         return t->GetItemCount() == 1;
       }},
      {kProgressId, RUNTIME_CLASS(CProgressCtrl),
       [](CWnd* w) {
         auto* p = static_cast<CProgressCtrl*>(w);
         p->SetRange32(0, 200);
         p->SetStep(25);
         p->SetPos(50);
         // One step of 25 from 50 gives 75, well under the upper end of 200, so the bar does not
         // wrap round.
         p->StepIt();
         int lo = -1, hi = -1;
         p->GetRange(lo, hi);
         return p->GetPos() == 75 && lo == 0 && hi == 200;
       }},
  };
  // Needed for the idle calls at the end, which free the temporary objects.
  CWinApp app("Typed");
  for (const Case& c : cases) {
    CWnd* w = dlg_.GetDlgItem(c.id);
    ASSERT_NE(w, nullptr) << c.wrapper->m_lpszClassName;
    // The permanent map holds only objects the program bound itself, so null here shows that the
    // library made this one. Its runtime class has to match the control's window class, or the
    // casts in the table would be wrong.
    EXPECT_EQ(CWnd::FromHandlePermanent(w->m_hWnd), nullptr) << "a temporary object";
    EXPECT_EQ(w->GetRuntimeClass(), c.wrapper) << c.wrapper->m_lpszClassName;
    EXPECT_TRUE(c.use(w)) << c.wrapper->m_lpszClassName;
    EXPECT_EQ(dlg_.GetDlgItem(c.id), w) << "the same object until the application is idle";
  }
  // Idle time frees the temporary objects; the controls stay, and get new objects of their kind.
  app.OnIdle(0);
  // The round with count 1 does the freeing. After it the pointers fetched in the loop are dead,
  // so the slider has to be asked for again.
  app.OnIdle(1);
  CWnd* again = dlg_.GetDlgItem(kSliderId);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsKindOf(RUNTIME_CLASS(CSliderCtrl)));
  // The 40 was set through the former object. It lives in the control's window, not in the
  // wrapper, and so outlasts it.
  EXPECT_EQ(static_cast<CSliderCtrl*>(again)->GetPos(), 40) << "the control kept its state";
  EXPECT_EQ(dlg_.GetDlgItem(4242), nullptr);
}

TEST_F(TypedControls, AScrollMessageHandsTheTrackbarAsItsOwnWrapper) {
  auto* slider = static_cast<CSliderCtrl*>(dlg_.GetDlgItem(kSliderId));
  slider->SetRange(0, 100);
  slider->SetPageSize(10);
  // The key goes down but not up, and the dialog is told during this call. The slider has moved by
  // then, so the handler already reads 10.
  slider->SendMessage(WM_KEYDOWN, 0x22 /* VK_NEXT */, 1);
  // Stops the test before front() is called on an empty vector.
  ASSERT_FALSE(dlg_.heard.empty());
  EXPECT_EQ(dlg_.heard.front(), "3 slider 10");
}

}  // namespace
