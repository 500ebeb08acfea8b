// Documents, views and frames made by a single-document template: command
// routing (view, document, frame, application), menu updates through
// CCmdUI, the view filling the frame, and the order things go at the end.
#include <algorithm>
#include <string>
#include <vector>

#include "afxext.h"
#include "fixture.h"
#include "screen_access.h"

namespace {

using mfc_test::LibraryTest;

// One log shared by the documents, views, frames and applications, so that the order of calls
// across objects can be compared. Destructors write to it as well, so each test or its SetUp
// clears it first.
std::vector<std::string> g_log;

// Each id tests one part of the route: kCard1 has a handler and an update handler in the view,
// kOnTop has both in the frame, kBoth is handled by view and frame, kDocOnly by the document, and
// kUnhandled by nobody.
constexpr UINT kCard1 = 32772, kOnTop = 32781, kBoth = 32790, kUnhandled = 40000, kDocOnly = 32791;

// Created dynamically: the document template knows only the runtime class and makes the object
// from it, which needs the DYNCREATE macros and a default constructor.
class CPanelDoc : public CDocument {
  DECLARE_DYNCREATE(CPanelDoc)
 public:
  // The destructors of document, view and frame log themselves, which lets a test check the order
  // of destruction and that a failed start leaves nothing behind.
  ~CPanelDoc() override { g_log.push_back("doc deleted"); }
  BOOL OnNewDocument() override {
    g_log.push_back("new document");
    return CDocument::OnNewDocument();
  }
  afx_msg void OnDocOnly() { g_log.push_back("doc command"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPanelDoc, CDocument)
BEGIN_MESSAGE_MAP(CPanelDoc, CDocument)
  ON_COMMAND(kDocOnly, OnDocOnly)
END_MESSAGE_MAP()

class CPanelView : public CScrollView {
  DECLARE_DYNCREATE(CPanelView)
 public:
  ~CPanelView() override { g_log.push_back("view deleted"); }
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override {
    g_log.push_back("initial update");
    // Set before the base call, so the first layout already knows the content size. In MM_TEXT one
    // unit is one pixel, so the content is 736 by 376 pixels.
    SetScrollSizes(MM_TEXT, CSize(736, 376));
    CScrollView::OnInitialUpdate();
  }
  afx_msg void OnCard1() { g_log.push_back("view card 1"); }
  // Serves two purposes: it rewrites and greys the menu item when a popup opens, and it makes the
  // frame refuse the command itself, so OnCard1 is not reached through WM_COMMAND.
  afx_msg void OnUpdateCard1(CCmdUI* ui) {
    ui->SetText("&1: Quen Alto");
    ui->Enable(FALSE);
  }
  afx_msg void OnBoth() { g_log.push_back("view both"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPanelView, CScrollView)
BEGIN_MESSAGE_MAP(CPanelView, CScrollView)
  ON_COMMAND(kCard1, OnCard1)
  ON_UPDATE_COMMAND_UI(kCard1, OnUpdateCard1)
  ON_COMMAND(kBoth, OnBoth)
END_MESSAGE_MAP()

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  // Toggled by OnOnTop and shown as a check mark by OnUpdateOnTop; the window's real stacking
  // order is not changed.
  BOOL m_topmost = FALSE;
  ~CMainFrame() override { g_log.push_back("frame deleted"); }
  // The values have to be set before the base call passes them on. The style is replaced and not
  // extended, which drops FWS_ADDTOTITLE, so the title stays "Nova" without the document's name.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.style = 0x008A0000;  // WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX
    cs.cx = 746;
    cs.cy = 595;
    return CFrameWnd::PreCreateWindow(cs);
  }
  afx_msg void OnOnTop() {
    m_topmost = !m_topmost;
    g_log.push_back("frame on top");
  }
  afx_msg void OnUpdateOnTop(CCmdUI* ui) { ui->SetCheck(m_topmost); }
  // Must not show up in the log while the view is active, because the view's handler for the same
  // id comes first and ends the route.
  afx_msg void OnBoth() { g_log.push_back("frame both"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_COMMAND(kOnTop, OnOnTop)
  ON_UPDATE_COMMAND_UI(kOnTop, OnUpdateOnTop)
  ON_COMMAND(kBoth, OnBoth)
END_MESSAGE_MAP()

class CPanelApp : public CWinApp {
 public:
  CPanelApp() : CWinApp("Nova") {}
  afx_msg void OnAppAbout() { g_log.push_back("app about"); }
  DECLARE_MESSAGE_MAP()
};
// The application is the last stop of the route, so these handlers run when view, document and
// frame have none.
BEGIN_MESSAGE_MAP(CPanelApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

CString menu_text(const CMenu& menu, UINT position) {
  CString text;
  menu.GetMenuString(position, text, MF_BYPOSITION);
  return text;
}

// Starts an application the way a program does, with template, command line and shell command.
// Each test therefore begins with a visible frame and with "new document" and "initial update" in
// the log.
class DocView : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    g_log.clear();
    // The application takes over the template, so the fixture does not delete it. The id 128 names
    // the resource that holds the document string.
    app_.AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(CPanelDoc), RUNTIME_CLASS(CMainFrame),
                                               RUNTIME_CLASS(CPanelView)));
    CCommandLineInfo info;
    app_.ParseCommandLine(info);
    // With no file to open, the shell command makes a new document, and the frame and view along
    // with it.
    ASSERT_TRUE(app_.ProcessShellCommand(info));
    // Creating the first frame makes it the main window; the cast also checks that the template
    // used the class it was given.
    frame_ = dynamic_cast<CMainFrame*>(app_.m_pMainWnd);
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    // Null after the exit test, where the frame is already gone. Otherwise destroying the frame
    // takes the view and the document with it.
    if (app_.m_pMainWnd) app_.m_pMainWnd->DestroyWindow();
    LibraryTest::TearDown();
  }
  // Sent, so the handler has finished when this returns. A zero lParam marks a command from a menu
  // and not from a control.
  void command(UINT id) { frame_->SendMessage(WM_COMMAND, id, 0); }

  CPanelApp app_;
  // Not owned: the frame object deletes itself when its window is destroyed, so the pointer is
  // stale after that.
  CMainFrame* frame_ = nullptr;
};

TEST_F(DocView, TheShellCommandMakesDocumentFrameAndView) {
  const std::vector<std::string> want = {"new document", "initial update"};
  EXPECT_EQ(g_log, want);
  auto* view = dynamic_cast<CPanelView*>(frame_->GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->GetDocument()->IsKindOf(RUNTIME_CLASS(CPanelDoc)));
  EXPECT_EQ(frame_->GetActiveDocument(), view->GetDocument());
  EXPECT_EQ(view->GetParentFrame(), frame_);
  // The frame's layout gives the space left over in its client area to the child with this id, so
  // a view with another id would not fill the frame.
  EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_TRUE(view->GetExStyle() & WS_EX_CLIENTEDGE) << "a bordered view gets the sunken edge";
  EXPECT_FALSE(frame_->GetStyle() & FWS_ADDTOTITLE) << "the frame's own style replaced the default";
  CString title;
  frame_->GetWindowText(title);
  EXPECT_STREQ(title, "Nova") << "the first part of the document string";
  EXPECT_STREQ(view->GetDocument()->GetTitle(), "Untitled");
  EXPECT_TRUE(frame_->IsWindowVisible());
  CRect frame_client, view_rect;
  frame_->GetClientRect(&frame_client);
  // The window rectangle and not the client one, since the view's sunken edge lies inside the area
  // it fills.
  view->GetWindowRect(&view_rect);
  EXPECT_EQ(view_rect.Size(), frame_client.Size()) << "the view fills the frame";
  // GetNextView moves the position on; null after one step means that the document has exactly one
  // view.
  POSITION pos = view->GetDocument()->GetFirstViewPosition();
  EXPECT_EQ(view->GetDocument()->GetNextView(pos), view);
  EXPECT_EQ(pos, nullptr);
}

TEST_F(DocView, CommandsGoToTheViewDocumentFrameAndApplicationInTurn) {
  command(kBoth);         // the view and the frame have it: the view comes first
  command(kDocOnly);      // through the view to its document
  command(kOnTop);        // the frame's own
  command(ID_APP_ABOUT);  // the application's
  command(kUnhandled);    // nobody's
  // There is no "frame both", because the first handler found ends the route, and kUnhandled
  // leaves no entry at all.
  const std::vector<std::string> want = {"new document", "initial update", "view both", "doc command",
                                         "frame on top", "app about"};
  EXPECT_EQ(g_log, want);
  // Cleared so that the empty log below speaks for kCard1 alone.
  g_log.clear();
  command(kCard1);  // its update handler disables it: the command is refused
  EXPECT_TRUE(g_log.empty());
}

TEST_F(DocView, PopupMenusAreBroughtUpToDateThroughTheRoute) {
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  CMenu inner;
  ASSERT_TRUE(inner.CreatePopupMenu());
  // Same id and text as item 4 of the outer popup, to show that updating the outer menu leaves the
  // inner one alone.
  inner.AppendMenu(MF_STRING, kCard1, "&1: Add Card");
  popup.AppendMenu(MF_STRING, kOnTop, "Always on &Top");
  // Added greyed on purpose: it has a command handler but no update handler, and the update must
  // enable it for that reason alone.
  popup.AppendMenu(MF_STRING | MF_GRAYED, ID_APP_ABOUT, "&About...");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING, kUnhandled, "Nothing");
  popup.AppendMenu(MF_STRING, kCard1, "&1: Add Card");
  // Detach gives the handle up to the outer popup, which destroys its submenus with itself.
  // Otherwise inner's destructor would destroy the same menu again.
  popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(inner.Detach()), "&Card select");

  // Turns m_topmost to TRUE, which the update must show as a check on item 0.
  command(kOnTop);
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), 0);
  struct Item {
    UINT position;
    UINT state;
    const char* text;
  };
  const Item items[] = {
      {0, MF_CHECKED, "Always on &Top"},           // the frame's update handler checks it
      {1, MF_ENABLED, "&About..."},                 // a handler somewhere: enabled
      {2, MF_SEPARATOR, ""},
      {3, MF_GRAYED, "Nothing"},                    // no handler: greyed
      {4, MF_GRAYED, "&1: Quen Alto"},              // the view's update handler: new text, disabled
      {5, MF_POPUP | (1u << 8), "&Card select"},    // a popup item is left as it is
  };
  for (const Item& i : items) {
    // For an item that opens a submenu the state holds the number of its items in the high byte,
    // here one, hence 1u << 8 in the table. MF_DISABLED is masked out because a greyed item may
    // carry it as well.
    EXPECT_EQ(popup.GetMenuState(i.position, MF_BYPOSITION) & ~static_cast<UINT>(MF_DISABLED), i.state) << i.text;
    EXPECT_STREQ(menu_text(popup, i.position), i.text);
  }
  CMenu* sub = popup.GetSubMenu(5);
  ASSERT_NE(sub, nullptr);
  EXPECT_STREQ(menu_text(*sub, 0), "&1: Add Card") << "the popup's own items are updated when it opens";

  command(kOnTop);  // and again: the check goes
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), 0);
  EXPECT_EQ(popup.GetMenuState(0, MF_BYPOSITION), static_cast<UINT>(MF_UNCHECKED));
  // TRUE in the high word marks the window's system menu. Nothing is compared afterwards; the
  // message only has to be handled without trouble.
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), MAKELPARAM(0, TRUE));
}

TEST_F(DocView, ExitClosesTheDocumentAndEndsTheLoop) {
  command(ID_APP_EXIT);
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  // Only the end is compared, as the log still begins with the entries of the start. The document
  // goes last, after its view and frame.
  const std::vector<std::string> tail(g_log.end() - 3, g_log.end());
  const std::vector<std::string> want = {"view deleted", "frame deleted", "doc deleted"};
  EXPECT_EQ(tail, want);
  MSG msg;
  // Destroying the main window posts WM_QUIT. Removing it here keeps it out of the loops of later
  // tests on this thread.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(DocView, GarbageParametersAreSurvivedAndChangeNoRouting) {
  CWnd* view = frame_->GetActiveView();
  const UINT messages[] = {WM_SIZE,       WM_MOVE,      WM_TIMER,         WM_COMMAND,     WM_INITMENUPOPUP,
                           WM_HSCROLL,    WM_VSCROLL,   WM_SETFOCUS,      WM_KILLFOCUS,   WM_CTLCOLORSTATIC,
                           WM_SETCURSOR,  WM_KEYDOWN,   WM_MOUSEMOVE,     WM_LBUTTONDOWN, WM_INITIALUPDATE,
                           WM_IDLEUPDATECMDUI, WM_CONTEXTMENU, WM_ACTIVATE, WM_ENABLE, WM_CAPTURECHANGED};
  // A fixed seed gives the same 2000 messages on each run, so a failure can be repeated.
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The upper half is used because the low bits of a generator modulo a power of two repeat
    // after short periods.
    return static_cast<uint32_t>(seed >> 32);
  };
  for (int i = 0; i < 2000; ++i) {
    UINT msg = messages[next() % std::size(messages)];
    WPARAM wp = next();
    LPARAM lp = static_cast<LPARAM>(next());
    // The remainder keeps ids at 0xDFFF or below, away from the framework's own, which start at
    // 0xE000. ID_APP_EXIT is one of those and would close the frame halfway through. The
    // notification code is 0 to 3.
    if (msg == WM_COMMAND) wp = MAKEWPARAM(next() % 0xE000, next() % 4);  // no application or system command
    if (msg == WM_ENABLE) wp = TRUE;
    // Odd rounds go to the view and even ones to the frame.
    CWnd* target = (i % 2) ? view : frame_;
    target->SendMessage(msg, wp, lp);
  }
  ASSERT_TRUE(IsWindow(frame_->m_hWnd));
  // The random commands may have reached real handlers and left entries of their own.
  g_log.clear();
  command(kBoth);
  EXPECT_EQ(g_log, std::vector<std::string>{"view both"});
}

TEST_F(DocView, AScrollViewMakesItsFrameFitTheContent) {
  auto* view = dynamic_cast<CPanelView*>(frame_->GetActiveView());
  ASSERT_NE(view, nullptr);
  frame_->RecalcLayout();
  // FALSE means not only shrinking: the frame may also grow where the content needs more room.
  view->ResizeParentToFit(FALSE);
  CRect client;
  view->GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(736, 376));
}

TEST_F(DocView, AScrollViewSmallerThanItsContentScrollsWithItsBars) {
  auto* view = dynamic_cast<CPanelView*>(frame_->GetActiveView());
  ASSERT_NE(view, nullptr);
  // The outer size of 400 by 300 is smaller than the content both ways. SWP_NOMOVE makes the zero
  // coordinates meaningless.
  ASSERT_TRUE(frame_->SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
  ASSERT_TRUE(view->GetStyle() & WS_VSCROLL) << "376 rows do not fit";
  ASSERT_TRUE(view->GetStyle() & WS_HSCROLL) << "nor 736 columns";
  CRect client, outer;
  view->GetClientRect(&client);
  view->GetWindowRect(&outer);
  const int edge = GetSystemMetrics(SM_CXEDGE);
  EXPECT_EQ(client.Width(), outer.Width() - 2 * edge - GetSystemMetrics(SM_CXVSCROLL)) << "the bar takes its width";
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(view->m_hWnd, SB_VERT, &si));
  // The range is inclusive and starts at 0, so 376 rows end at 375.
  EXPECT_EQ(si.nMax, 375);
  // With the page equal to the visible height, the furthest position is 376 minus that height, the
  // value of bottom below.
  EXPECT_EQ(si.nPage, static_cast<UINT>(client.Height()));

  // The bar's codes move by a line (a tenth of a page, a tenth of the total), a page, to the ends.
  const int bottom = 376 - client.Height();
  struct Step {
    UINT code;
    LONG y;
  };
  const Step steps[] = {{SB_LINEDOWN, 3}, {SB_PAGEDOWN, 40}, {SB_BOTTOM, bottom}, {SB_LINEDOWN, bottom},
                        {SB_LINEUP, bottom - 3}, {SB_TOP, 0}, {SB_LINEUP, 0}};
  for (const Step& st : steps) {
    view->SendMessage(WM_VSCROLL, st.code, 0);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, st.y)) << "code " << st.code;
    // The view's position and the bar's are read separately, since a view could scroll without
    // moving its bar.
    EXPECT_EQ(GetScrollPos(view->m_hWnd, SB_VERT), st.y);
  }
  view->SendMessage(WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(frame_->m_hWnd));
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0)) << "a control's scrolling is not the view's";

  // A click on the vertical bar's down arrow, through the screen.
  POINT arrow{outer.right - edge - 8, outer.bottom - edge - GetSystemMetrics(SM_CYHSCROLL) - 8};
  // Press and release go in as screen input and not as messages to the view, so finding the bar
  // under the point is tested too. Draining the queue lets the click take effect before the
  // position is read.
  user32::screen::mouse_button(frame_->m_hWnd, arrow, 1, true);
  user32::screen::mouse_button(frame_->m_hWnd, arrow, 1, false);
  mfc_test::drain_queue();
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 3));
  {
    CClientDC dc(view);
    // The call that prepares a DC before OnDraw: it shifts the viewport origin by the scroll
    // position, so drawing code can keep using content coordinates.
    view->OnPrepareDC(&dc);
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, -3)) << "the content is drawn moved up";
  }

  // A frame fitted to the content needs no bars, and the view shows the content from its start.
  view->ResizeParentToFit(FALSE);
  EXPECT_FALSE(view->GetStyle() & (WS_HSCROLL | WS_VSCROLL));
  view->GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(736, 376));
  // The view was at 3 before; with the whole content visible that offset has to go back to 0.
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
}

}  // namespace

// ---- a frame of resources and a form view ----

namespace {

// kIddForm is the form's dialog template, and kEditId and kApplyId are controls in it, so the
// numbers have to agree with the test program's resources.
constexpr UINT kIdrMainFrame = 128, kIddForm = 101, kEditId = 1005, kApplyId = 2002;

// Handles a button that sits in the form, which works because a click is a command and follows the
// same route from view to document.
class CFormDoc : public CDocument {
  DECLARE_DYNCREATE(CFormDoc)
 public:
  afx_msg void OnApply() { g_log.push_back("doc apply"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFormDoc, CDocument)
BEGIN_MESSAGE_MAP(CFormDoc, CDocument)
  ON_BN_CLICKED(kApplyId, OnApply)
END_MESSAGE_MAP()

class CPanelForm : public CFormView {
  DECLARE_DYNCREATE(CPanelForm)
 public:
  // The view is created from its runtime class without arguments, so the template id has to be
  // fixed here.
  CPanelForm() : CFormView(kIddForm) {}
  CString m_text = "44.1 kHz";
  CEdit m_edit;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kEditId, m_edit);
    DDX_Text(pDX, kEditId, m_text);
  }
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.cx = 736;
    cs.cy = 376;
    return CFormView::PreCreateWindow(cs);
  }
  // Logs after the base call, unlike CPanelView, so the entry means that the exchange into the
  // controls is done.
  void OnInitialUpdate() override {
    CFormView::OnInitialUpdate();
    g_log.push_back("form initial update");
  }
};
IMPLEMENT_DYNCREATE(CPanelForm, CFormView)

class FormView : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    g_log.clear();
    // Uses the plain CFrameWnd, which keeps the default style, so here the document's name does
    // appear in the title.
    app_.AddDocTemplate(new CSingleDocTemplate(kIdrMainFrame, RUNTIME_CLASS(CFormDoc), RUNTIME_CLASS(CFrameWnd),
                                               RUNTIME_CLASS(CPanelForm)));
    // Called directly, without a command line; the result is the same set of document, frame and
    // view.
    app_.OnFileNew();
    frame_ = dynamic_cast<CFrameWnd*>(app_.m_pMainWnd);
    ASSERT_NE(frame_, nullptr);
    form_ = dynamic_cast<CPanelForm*>(frame_->GetActiveView());
    ASSERT_NE(form_, nullptr);
  }
  void TearDown() override {
    if (app_.m_pMainWnd) app_.m_pMainWnd->DestroyWindow();
    LibraryTest::TearDown();
  }
  CPanelApp app_;
  CFrameWnd* frame_ = nullptr;
  CPanelForm* form_ = nullptr;
};

TEST_F(FormView, TheFormIsAChildDialogOfTheFrameWithItsControlsFilled) {
  // CFormDoc logs nothing when it is made, so this is the only entry.
  EXPECT_EQ(g_log, std::vector<std::string>{"form initial update"});
  EXPECT_TRUE(form_->GetStyle() & WS_CHILD);
  EXPECT_EQ(form_->GetParent(), frame_);
  EXPECT_EQ(form_->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(form_->GetDocument()->GetRuntimeClass(), RUNTIME_CLASS(CFormDoc));
  CString shown;
  form_->m_edit.GetWindowText(shown);
  EXPECT_STREQ(shown, "44.1 kHz") << "OnInitialUpdate exchanged the members into the controls";
  EXPECT_GT(form_->GetTotalSize().cx, 0) << "the template gives the content size";
  CString title;
  frame_->GetWindowText(title);
  EXPECT_STREQ(title, "Untitled - Nova") << "a frame of the default style names its document";

  // A button of the form: to the view, then its document.
  CWnd* apply = form_->GetDlgItem(kApplyId);
  ASSERT_NE(apply, nullptr);
  // CPanelForm has no handler for the button, so the command passes on to the document.
  form_->SendMessage(WM_COMMAND, MAKEWPARAM(kApplyId, BN_CLICKED), reinterpret_cast<LPARAM>(apply->m_hWnd));
  EXPECT_EQ(g_log.back(), "doc apply");
}

TEST_F(FormView, AFormSmallerThanItsTemplateMovesItsControlsAsItScrolls) {
  // Small enough that the form's template no longer fits, which brings up the vertical bar.
  ASSERT_TRUE(frame_->SetWindowPos(nullptr, 0, 0, 160, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
  ASSERT_TRUE(form_->GetStyle() & WS_VSCROLL);
  // Measured in the form's client coordinates, so the place of the frame on the screen does not
  // matter.
  auto edit_top = [&] {
    CRect r;
    form_->m_edit.GetWindowRect(&r);
    form_->ScreenToClient(&r);
    return r.top;
  };
  LONG before = edit_top();
  form_->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  // Read back and not assumed, since the length of a page depends on the size of the template.
  LONG by = form_->GetScrollPosition().y;
  EXPECT_GT(by, 0);
  EXPECT_EQ(edit_top(), before - by) << "the controls move with the content";
  form_->SendMessage(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(edit_top(), before);
}

TEST_F(FormView, TheFrameHasTheMenuAndAcceleratorsOfItsResource) {
  CMenu* bar = frame_->GetMenu();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetMenuItemCount(), 3u);
  CString text;
  bar->GetMenuString(2, text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Help");
  // F1 at the form: the walk reaches the frame, whose accelerator sends the
  // About command, which the application handles.
  form_->m_edit.PostMessage(WM_KEYDOWN, 0x70 /* VK_F1 */, 1);
  // One message is pumped, the posted key; the accelerator is looked up there. The drain then
  // delivers whatever is still queued.
  EXPECT_TRUE(AfxPumpMessage());
  mfc_test::drain_queue();
  EXPECT_EQ(g_log.back(), "app about");
}

}  // namespace

namespace {

// A form with no controls: its keys are its own, not the dialog keys.
class CFaceForm : public CFormView {
  DECLARE_DYNCREATE(CFaceForm)
 public:
  CFaceForm() : CFormView(102) {}
  // Logs the key's number, so Enter appears as "key 13" and Escape as "key 27".
  afx_msg void OnKeyDown(UINT nChar, UINT, UINT) { g_log.push_back("key " + std::to_string(nChar)); }
  // Would run if Enter were treated as the dialog's default button; its entry must not appear.
  afx_msg void OnOk() { g_log.push_back("IDOK"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFaceForm, CFormView)
BEGIN_MESSAGE_MAP(CFaceForm, CFormView)
  ON_WM_KEYDOWN()
  ON_COMMAND(IDOK, OnOk)
END_MESSAGE_MAP()

TEST_F(LibraryTest, AnEmptyFormGetsEnterAndEscapeAsKeys) {
  g_log.clear();
  // The application is made here because the test runs on the bare fixture, so the frame also has
  // to be destroyed by hand at the end.
  CPanelApp app;
  app.AddDocTemplate(new CSingleDocTemplate(kIdrMainFrame, RUNTIME_CLASS(CFormDoc), RUNTIME_CLASS(CFrameWnd),
                                            RUNTIME_CLASS(CFaceForm)));
  app.OnFileNew();
  auto* frame = dynamic_cast<CFrameWnd*>(app.m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  CView* face = frame->GetActiveView();
  ASSERT_NE(face, nullptr);
  // Posted, because dialog keys are picked out in the message pump before dispatch. A sent message
  // would skip that step and prove nothing.
  face->PostMessage(WM_KEYDOWN, 0x0D /* VK_RETURN */, 1);
  face->PostMessage(WM_KEYDOWN, 0x1B /* VK_ESCAPE */, 1);
  // One call for each posted key.
  EXPECT_TRUE(AfxPumpMessage());
  EXPECT_TRUE(AfxPumpMessage());
  // Comparing the whole log also rules out an "IDOK" entry.
  EXPECT_EQ(g_log, (std::vector<std::string>{"key 13", "key 27"}));
  frame->DestroyWindow();
}

}  // namespace

namespace {

// A form view whose template the program does not have.
class CMissingForm : public CFormView {
  DECLARE_DYNCREATE(CMissingForm)
 public:
  // No template has this id, so creating the view's window fails after document and frame have
  // been made.
  CMissingForm() : CFormView(9999) {}
};
IMPLEMENT_DYNCREATE(CMissingForm, CFormView)

TEST_F(LibraryTest, AViewThatCannotBeMadeFailsTheStartCleanly) {
  g_log.clear();
  CPanelApp app;
  // The document and frame classes are the ones whose destructors log, which makes the cleaning up
  // visible.
  app.AddDocTemplate(new CSingleDocTemplate(kIdrMainFrame, RUNTIME_CLASS(CPanelDoc), RUNTIME_CLASS(CMainFrame),
                                            RUNTIME_CLASS(CMissingForm)));
  // Left at its defaults, which ask for a new document.
  CCommandLineInfo info;
  EXPECT_FALSE(app.ProcessShellCommand(info)) << "no frame, so no main window";
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  // Exactly one: zero would be a leaked frame and two a double deletion.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "frame deleted"), 1);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "doc deleted"), 1) << "the document made for it goes too";
  POSITION pos = app.GetFirstDocTemplatePosition();
  CDocTemplate* tpl = app.GetNextDocTemplate(pos);
  POSITION docs = tpl->GetFirstDocPosition();
  // The template's list must be empty as well, or it would keep a pointer to the deleted document.
  EXPECT_EQ(docs, nullptr);
}

}  // namespace
