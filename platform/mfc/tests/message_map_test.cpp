// Message maps: each entry unpacks its message as Windows defines the
// parameters, derived maps come before their bases, and what no entry
// handles goes to the window's own procedure.
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using mfc_test::LibraryTest;

// Creates real windows, sends them messages and compares what the handlers noted with the expected
// lines. The handlers of CRecorderWnd append their unpacked parameters as text to this shared
// list. The fixture empties it before each test, and the tests that compare the whole list empty
// it again after creating the window, because creation sends messages of its own. CDerivedWnd puts
// a second map in front of the recorder's, and CFailingWnd refuses its creation to show how
// objects and windows part.
std::vector<std::string> g_calls;

class CRecorderWnd : public CWnd {
 public:
  // The style lacks WS_VISIBLE, so the tests run without showing a window.
  BOOL CreateTop() { return CreateEx(0, nullptr, "recorder", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr); }

  afx_msg void OnSize(UINT nType, int cx, int cy) { g_calls.push_back("size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy)); }
  afx_msg void OnLButtonDown(UINT nFlags, CPoint p) {
    g_calls.push_back("down " + std::to_string(nFlags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    g_calls.push_back("key " + std::to_string(nChar) + " " + std::to_string(nRepCnt) + " " + std::to_string(nFlags));
  }
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pBar) {
    g_calls.push_back("hscroll " + std::to_string(nSBCode) + " " + std::to_string(nPos) + (pBar ? " bar" : " none"));
  }
  afx_msg void OnTimer(UINT_PTR id) { g_calls.push_back("timer " + std::to_string(id)); }
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    g_calls.push_back("ctlcolor " + std::to_string(nCtlColor) + (pDC ? " dc" : ""));
    return reinterpret_cast<HBRUSH>(0x1234);
  }
  afx_msg LRESULT OnCardNotify(WPARAM card, LPARAM control) {
    g_calls.push_back("notify " + std::to_string(card) + " " + std::to_string(control));
    return 77;
  }
  afx_msg void OnApply() { g_calls.push_back("apply"); }
  afx_msg void OnButton() { g_calls.push_back("button"); }
  afx_msg void OnPicked() { g_calls.push_back("picked"); }
  afx_msg void OnCard(UINT id) { g_calls.push_back("card " + std::to_string(id)); }
  afx_msg void OnTabChange(NMHDR* hdr, LRESULT* result) {
    g_calls.push_back("tab " + std::to_string(hdr->idFrom));
    *result = 5;
  }
  afx_msg void OnUpdateApply(CCmdUI* ui) { g_calls.push_back("update " + std::to_string(ui->m_nID)); }
  afx_msg void OnCancelMode() { g_calls.push_back("cancelmode"); }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info) {
    g_calls.push_back("minmax " + std::to_string(info->ptMaxTrackSize.x));
    info->ptMaxTrackSize.x = 746;
  }
  afx_msg LRESULT OnNcHitTest(CPoint p) {
    g_calls.push_back("hittest " + std::to_string(p.x) + "," + std::to_string(p.y));
    return HTCAPTION;
  }
  afx_msg int OnMouseActivate(CWnd*, UINT hit, UINT message) {
    g_calls.push_back("mouseactivate " + std::to_string(hit) + " " + std::to_string(message));
    return MA_NOACTIVATE;
  }
  afx_msg UINT OnGetDlgCode() { return DLGC_WANTARROWS; }
  afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) {
    g_calls.push_back("registered " + std::to_string(w));
    return 9;
  }

  DECLARE_MESSAGE_MAP()
};

// Registered when first asked for: a static object's registration would reach
// the machine before the test has chosen it.
UINT registered_message() {
  static const UINT number = RegisterWindowMessageA("Quenalto card list changed");
  return number;
}

BEGIN_MESSAGE_MAP(CRecorderWnd, CWnd)
  ON_WM_CANCELMODE()
  ON_WM_GETMINMAXINFO()
  ON_WM_NCHITTEST()
  ON_WM_MOUSEACTIVATE()
  ON_WM_GETDLGCODE()
  ON_REGISTERED_MESSAGE(registered_message(), OnRegistered)
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_HSCROLL()
  ON_WM_TIMER()
  ON_WM_CTLCOLOR()
  ON_MESSAGE(WM_USER + 6, OnCardNotify)
  ON_COMMAND(100, OnApply)
  ON_UPDATE_COMMAND_UI(100, OnUpdateApply)
  ON_BN_CLICKED(200, OnButton)
  ON_CBN_SELENDOK(201, OnPicked)
  ON_COMMAND_RANGE(32772, 32775, OnCard)
  ON_NOTIFY(0xFFFFFDD9 /* TCN_SELCHANGE */, 1227, OnTabChange)
END_MESSAGE_MAP()

// A derived map: its entry for WM_TIMER comes first, and it passes some ids on.
class CDerivedWnd : public CRecorderWnd {
 public:
  // Timer 1000 ends here. Other ids reach the base by a direct call, because the map search stops
  // at the first matching entry.
  afx_msg void OnTimer(UINT_PTR id) {
    g_calls.push_back("derived timer " + std::to_string(id));
    if (id != 1000) CRecorderWnd::OnTimer(id);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CRecorderWnd)
  ON_WM_TIMER()
END_MESSAGE_MAP()

class MessageMaps : public LibraryTest {
 protected:
  // The base drains the queue, and messages dispatched there could still reach a recording
  // handler, so the list is cleared afterwards.
  void SetUp() override {
    LibraryTest::SetUp();
    g_calls.clear();
  }
};

TEST_F(MessageMaps, WindowMessagesReachHandlersWithTheirParameters) {
  CRecorderWnd w;
  ASSERT_TRUE(w.CreateTop());
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  g_calls.clear();
  w.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(740, 380));
  w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(-3, 12));  // a point left of the client area
  w.SendMessage(WM_KEYDOWN, 13, MAKELPARAM(2, 0x401C));
  w.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 140), 0);
  EXPECT_EQ(w.SendMessage(WM_CTLCOLORSTATIC, 0, 0), 0x1234);
  EXPECT_EQ(w.SendMessage(WM_USER + 6, 2, 0x2C01), 77);
  const std::vector<std::string> want = {"size 0 740x380", "down 5 -3,12", "key 13 2 16412", "hscroll 5 140 none",
                                         "ctlcolor 6", "notify 2 11265"};
  EXPECT_EQ(g_calls, want);

  // The entries of the less common messages, a registered one among them.
  g_calls.clear();
  ASSERT_GE(registered_message(), 0xC000u);
  EXPECT_EQ(w.SendMessage(registered_message(), 3, 0), 9);
  w.SendMessage(WM_CANCELMODE);
  MINMAXINFO info{};
  info.ptMaxTrackSize.x = 1000;
  w.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxTrackSize.x, 746);
  EXPECT_EQ(w.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(-5, 7)), HTCAPTION);
  EXPECT_EQ(w.SendMessage(WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), MA_NOACTIVATE);
  EXPECT_EQ(w.SendMessage(WM_GETDLGCODE), DLGC_WANTARROWS);
  const std::vector<std::string> rare = {"registered 3", "cancelmode", "minmax 1000", "hittest -5,7",
                                         "mouseactivate 1 513"};
  EXPECT_EQ(g_calls, rare);
  w.DestroyWindow();
  EXPECT_EQ(w.m_hWnd, nullptr);
}

TEST_F(MessageMaps, CommandsAndNotificationsGoByIdAndCode) {
  CRecorderWnd w;
  ASSERT_TRUE(w.CreateTop());
  HWND control = w.m_hWnd;  // any window stands for the control that notifies
  g_calls.clear();
  struct Case {
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
  };
  // The low word of wParam is the id and the high word the code. The result is 1 when an entry
  // handled the command and 0 otherwise.
  const Case cases[] = {
      {MAKEWPARAM(100, 0), 0, 1},                                    // menu item: its update handler runs first
      {MAKEWPARAM(100, 1), 0, 1},                                    // accelerator
      {MAKEWPARAM(200, BN_CLICKED), reinterpret_cast<LPARAM>(control), 1},
      {MAKEWPARAM(201, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control), 0},  // no entry for that code
      {MAKEWPARAM(201, CBN_SELENDOK), reinterpret_cast<LPARAM>(control), 1},
      {MAKEWPARAM(32774, 0), 0, 1},
      {MAKEWPARAM(32776, 0), 0, 0},                                  // outside the range
  };
  for (const Case& c : cases) EXPECT_EQ(w.SendMessage(WM_COMMAND, c.wParam, c.lParam), c.result) << c.wParam;
  // Menu and accelerator commands ask the update handler before they run; the ones sent by a
  // control do not.
  const std::vector<std::string> want = {"update 100", "apply", "update 100", "apply", "button", "picked",
                                         "card 32774"};
  EXPECT_EQ(g_calls, want);

  NMHDR hdr{control, 1227, 0xFFFFFDD9};
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 1227, reinterpret_cast<LPARAM>(&hdr)), 5);
  // Only the id changes; the code still matches, so this shows that both are compared.
  hdr.idFrom = 1228;
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 1228, reinterpret_cast<LPARAM>(&hdr)), 0);
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 0, 0), 0) << "a notification without its header is ignored";
  // The last line is still that of the first notification, so the two after it reached no handler.
  EXPECT_EQ(g_calls.back(), "tab 1227");
  w.DestroyWindow();
}

TEST_F(MessageMaps, DerivedEntriesComeFirstAndBasesAreStillReached) {
  CDerivedWnd w;
  ASSERT_TRUE(w.CreateTop());
  g_calls.clear();
  w.SendMessage(WM_TIMER, 1000, 0);
  w.SendMessage(WM_TIMER, 7, 0);
  // The derived map has no entry for this command, so the search goes on in the map of
  // CRecorderWnd.
  w.SendMessage(WM_COMMAND, MAKEWPARAM(200, BN_CLICKED), reinterpret_cast<LPARAM>(w.m_hWnd));
  const std::vector<std::string> want = {"derived timer 1000", "derived timer 7", "timer 7", "button"};
  EXPECT_EQ(g_calls, want);
  w.DestroyWindow();
}

TEST_F(MessageMaps, UnhandledMessagesGoToTheWindowsOwnProcedure) {
  CRecorderWnd w;
  ASSERT_TRUE(w.CreateTop());
  // No entry handles WM_SETTEXT, so the title is stored and read back by the default procedure.
  w.SetWindowText("Vireo Nova  Control Panel");
  CString title;
  w.GetWindowText(title);
  EXPECT_STREQ(title, "Vireo Nova  Control Panel");
  EXPECT_EQ(w.SendMessage(WM_QUERYAFXWNDPROC), 1);
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 0, 0), 0);
  // The object of a window of another kind is temporary and left alone.
  HWND plain = CreateWindowExA(0, AfxRegisterWndClass(0), "plain", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  CWnd* temp = CWnd::FromHandle(plain);
  ASSERT_NE(temp, nullptr);
  // The second lookup must return the object made by the first, not another one for the same
  // handle.
  EXPECT_EQ(CWnd::FromHandle(plain), temp);
  // From here on temp points to a deleted object and must not be used.
  AfxUnlockTempMaps();
  EXPECT_TRUE(IsWindow(plain)) << "freeing a temporary object leaves its window";
  DestroyWindow(plain);
  w.DestroyWindow();
}

// Refuses its own creation: the -1 from OnCreate makes the system destroy the window again.
// PostNcDestroy only counts its calls and does not delete the object, which lives on the stack.
class CFailingWnd : public CWnd {
 public:
  int posts = 0;
  afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
  void PostNcDestroy() override { ++posts; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFailingWnd, CWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(MessageMaps, ObjectsLeaveTheirWindowsOnDestruction) {
  {
    CFailingWnd f;
    EXPECT_FALSE(f.CreateEx(0, nullptr, "refuses", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(f.m_hWnd, nullptr);
    EXPECT_EQ(f.posts, 1) << "PostNcDestroy once, as the window went";
  }
  // Declared outside the block so that the handle can still be tested once the object is gone.
  HWND hwnd;
  {
    CRecorderWnd w;
    ASSERT_TRUE(w.CreateTop());
    hwnd = w.m_hWnd;
    CRecorderWnd again;
    EXPECT_FALSE(again.Attach(hwnd)) << "one object per window";
    EXPECT_FALSE(again.Attach(reinterpret_cast<HWND>(0x7777)));
  }
  EXPECT_FALSE(IsWindow(hwnd)) << "an object that goes first takes its window along";
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

}  // namespace
