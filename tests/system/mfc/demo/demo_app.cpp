// The demonstration program's application, frame and view.
#include <cstdarg>
#include <cstdio>

#include "demo.h"

// Starts a single-document program and reports what it does through the debug log and through
// query messages. InitInstance counts the run, registers the document template and lets the shell
// command make the frame and view; the "started" line comes last, so whoever waits for it finds
// the frame there. The view keeps the tick and post counts, which the frame's handlers reach
// through GetActiveView and return as the message's result. Menu texts and check marks are
// computed from the current state when a popup opens. demo_log cuts its formatted text at 511
// characters.
void demo_log(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OutputDebugStringA((CString("demo: ") + text).GetString());
}

// ---- the application ----

CDemoApp theApp;

BEGIN_MESSAGE_MAP(CDemoApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

BOOL CDemoApp::InitInstance() {
  // Comes before the profile calls, since it decides where they read and write.
  SetRegistryKey("Quenalto");
  // A missing value reads as 0, so the first run stores 1 and logs runs=1.
  WriteProfileInt("Settings", "Runs", static_cast<int>(GetProfileInt("Settings", "Runs", 0)) + 1);
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CDemoDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CDemoView)));
  CCommandLineInfo info;
  ParseCommandLine(info);
  // A failure here ends the program before its message loop and before the "started" line.
  if (!ProcessShellCommand(info)) return FALSE;
  demo_log("started runs=%u", GetProfileInt("Settings", "Runs", 0));
  return TRUE;
}

void CDemoApp::OnAppAbout() { AfxMessageBox("Quen Demo\nbuild 1", MB_OK | MB_ICONINFORMATION); }

// ---- the frame ----

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_COMMAND(ID_ONTOP, OnOnTop)
  ON_UPDATE_COMMAND_UI(ID_ONTOP, OnUpdateOnTop)
  ON_COMMAND(ID_SHEET, OnSheet)
  ON_MESSAGE(WM_DEMO_TICKS, OnTicks)
  ON_MESSAGE(WM_DEMO_POSTS, OnPosts)
  ON_MESSAGE(WM_DEMO_SHOWMENU, OnShowMenu)
  ON_MESSAGE(WM_DEMO_VIEW, OnView)
END_MESSAGE_MAP()

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  // Without WS_THICKFRAME and WS_MAXIMIZEBOX the user cannot change the 500 by 300 size set below.
  cs.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // the title is the document string's
  cs.cx = 500;
  cs.cy = 300;
  return CFrameWnd::PreCreateWindow(cs);
}

void CMainFrame::OnOnTop() {
  m_bTopmost = !m_bTopmost;
  // The two flags make the zero position and size ignored; only the stacking order changes.
  SetWindowPos(m_bTopmost ? &wndTopMost : &wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  demo_log("on top=%d", m_bTopmost);
}

void CMainFrame::OnUpdateOnTop(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bTopmost); }

void CMainFrame::OnSheet() {
  if (m_sheet.m_hWnd != nullptr) {
    m_sheet.SetActivePage(0);
    m_sheet.ShowWindow(SW_SHOW);
    return;
  }
  // The sheet object outlives its window. One closed earlier can still hold General and Meters, so
  // Meters goes out and Routing comes back, giving General, Routing before Create; the steps after
  // it then leave General, Meters each time.
  if (m_sheet.GetPageIndex(&m_meters) >= 0) m_sheet.RemovePage(&m_meters);
  if (m_sheet.GetPageIndex(&m_general) < 0) m_sheet.AddPage(&m_general);
  if (m_sheet.GetPageIndex(&m_routing) < 0) m_sheet.AddPage(&m_routing);
  if (!m_sheet.Create(this)) {
    demo_log("sheet failed");
    return;
  }
  m_sheet.AddPage(&m_meters);     // a page added to the sheet that exists
  m_sheet.RemovePage(&m_routing);  // and one taken away
  CString tabs;
  for (int i = 0; i < m_sheet.GetPageCount(); ++i) tabs += (i ? "," : "") + m_sheet.GetPage(i)->GetTabText();
  demo_log("sheet tabs=%s active=%d", tabs.GetString(), m_sheet.GetActiveIndex());
}

// -1 means there is no demo view, which a count of 0 could not tell.
LRESULT CMainFrame::OnTicks(WPARAM, LPARAM) {
  auto* view = dynamic_cast<CDemoView*>(GetActiveView());
  return view ? view->m_ticks : -1;
}

LRESULT CMainFrame::OnPosts(WPARAM, LPARAM) {
  auto* view = dynamic_cast<CDemoView*>(GetActiveView());
  return view ? view->m_posts : -1;
}

LRESULT CMainFrame::OnView(WPARAM, LPARAM) {
  CView* view = GetActiveView();
  return view ? reinterpret_cast<LRESULT>(view->m_hWnd) : 0;
}

LRESULT CMainFrame::OnShowMenu(WPARAM wParam, LPARAM) {
  CMenu* bar = GetMenu();
  CMenu* popup = bar ? bar->GetSubMenu(static_cast<int>(wParam)) : nullptr;
  if (popup == nullptr) return FALSE;
  // Has the update handlers run as if the popup had opened; otherwise the loop would log stale
  // texts and states. Before a card is named, its item logs state=0x3, greyed and disabled.
  SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->m_hMenu), MAKELPARAM(wParam, FALSE));
  for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) {
    CString text;
    popup->GetMenuString(i, text, MF_BYPOSITION);
    demo_log("menu %u id=%u state=0x%x text=%s", i, popup->GetMenuItemID(static_cast<int>(i)),
             popup->GetMenuState(i, MF_BYPOSITION), text.GetString());
  }
  return TRUE;
}

// ---- the document and the view ----

IMPLEMENT_DYNCREATE(CDemoDoc, CDocument)
IMPLEMENT_DYNCREATE(CDemoView, CFormView)

BEGIN_MESSAGE_MAP(CDemoView, CFormView)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_MESSAGE(0x4000, OnCardNotify)
  ON_COMMAND(ID_SETTINGS, OnSettings)
  ON_COMMAND(ID_NAMECARD, OnNameCard)
  ON_COMMAND(ID_CARD1, OnCard1)
  ON_UPDATE_COMMAND_UI(ID_CARD1, OnUpdateCard1)
  ON_COMMAND(ID_MESSAGE, OnMessage)
END_MESSAGE_MAP()

void CDemoView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  GetParentFrame()->RecalcLayout();
  // With no callback the timer arrives as WM_TIMER in OnTimer. Such messages do not pile up, so
  // m_ticks counts messages handled, not periods passed.
  SetTimer(1000, 70, nullptr);
}

void CDemoView::OnDestroy() {
  KillTimer(1000);
  CFormView::OnDestroy();
}

void CDemoView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != 1000) {
    CFormView::OnTimer(nIDEvent);
    return;
  }
  ++m_ticks;
  CString text;
  text.Format("Ticks: %d", m_ticks);
  SetDlgItemText(IDC_TICKS, text);
}

LRESULT CDemoView::OnCardNotify(WPARAM, LPARAM) {
  ++m_posts;
  CString text;
  text.Format("Posts: %d", m_posts);
  SetDlgItemText(IDC_POSTS, text);
  return 0;
}

void CDemoView::OnSettings() {
  CControlsDlg dlg(this);
  // DoModal runs its own message loop, so ticks and posts go on arriving and the counts logged
  // below include them.
  INT_PTR result = dlg.DoModal();
  demo_log("settings result=%d ticks=%d posts=%d", static_cast<int>(result), m_ticks, m_posts);
}

void CDemoView::OnNameCard() { m_cardName = "Quen Alto"; }

void CDemoView::OnCard1() { demo_log("card 1 chosen"); }

// Disabling the item also makes the frame refuse the command when it is sent directly, so OnCard1
// runs only once OnNameCard has set a name.
void CDemoView::OnUpdateCard1(CCmdUI* pCmdUI) {
  pCmdUI->SetText(m_cardName.IsEmpty() ? "&1: Add Card" : "&1: " + m_cardName);
  pCmdUI->Enable(!m_cardName.IsEmpty());
}

void CDemoView::OnMessage() {
  int answer = AfxMessageBox("Apply the settings\tto all cards?\nThis cannot be undone.", MB_YESNO);
  demo_log("message answer=%d", answer);
}
