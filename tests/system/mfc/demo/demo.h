// A program of the class library with every kind of window the panels and
// the card manager use: a frame with a menu of check marks and changing
// texts, a form view with a 70 ms timer, a modal dialog of every control
// kind, a modeless property sheet and message boxes. It writes what happens
// to the machine's debug log ("demo: ..." lines) for the tests that drive it.
#pragma once

#include "afxcmn.h"
#include "afxdlgs.h"
#include "afxext.h"
#include "afxwin.h"
#include "demo_ids.h"

// Queries the tests send to the frame (from another process).
#define WM_DEMO_TICKS (WM_APP + 1)      // the view's timer ticks so far
#define WM_DEMO_POSTS (WM_APP + 2)      // 0x4000 messages the view got
#define WM_DEMO_SHOWMENU (WM_APP + 3)   // logs the items of popup wParam after their update
#define WM_DEMO_VIEW (WM_APP + 4)       // the view's window

void demo_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

class CControlsDlg : public CDialog {
 public:
  explicit CControlsDlg(CWnd* pParent) : CDialog(IDD_CONTROLS, pParent) {}

  CString m_name = "Quen Alto";
  CButton m_check, m_pushlike, m_bitmapButton;
  CEdit m_edit, m_readonly, m_buddy;
  CListBox m_list;
  CComboBox m_combo;
  CScrollBar m_scroll;
  CSliderCtrl m_slider;
  CSpinButtonCtrl m_spin;
  CTabCtrl m_tab;
  CBitmap m_logo;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnButton(UINT id);
  afx_msg void OnEditChange(UINT id);
  afx_msg void OnListChange();
  afx_msg void OnComboChange();
  afx_msg void OnComboEndOk();
  afx_msg void OnSwatch();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};

class CDemoPage : public CPropertyPage {
 public:
  CDemoPage(UINT nIDTemplate, const char* name) : CPropertyPage(nIDTemplate), m_name(name) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  CString m_name;
};

class CDemoSheet : public CPropertySheet {
 public:
  CDemoSheet() : CPropertySheet("Quen Demo Sheet") {}
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CDemoDoc : public CDocument {
  DECLARE_DYNCREATE(CDemoDoc)
};

class CDemoView : public CFormView {
  DECLARE_DYNCREATE(CDemoView)
 public:
  CDemoView() : CFormView(IDD_FORM) {}
  int m_ticks = 0;
  int m_posts = 0;
  CString m_cardName;

  void OnInitialUpdate() override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnCardNotify(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSettings();
  afx_msg void OnNameCard();
  afx_msg void OnCard1();
  afx_msg void OnUpdateCard1(CCmdUI* pCmdUI);
  afx_msg void OnMessage();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  BOOL m_bTopmost = FALSE;
  CDemoSheet m_sheet;
  CDemoPage m_general{IDD_PAGE_GENERAL, "General"};
  CDemoPage m_routing{IDD_PAGE_ROUTING, "Routing"};
  CDemoPage m_meters{IDD_PAGE_METERS, "Meters"};

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  afx_msg void OnOnTop();
  afx_msg void OnUpdateOnTop(CCmdUI* pCmdUI);
  afx_msg void OnSheet();
  afx_msg LRESULT OnTicks(WPARAM, LPARAM);
  afx_msg LRESULT OnPosts(WPARAM, LPARAM);
  afx_msg LRESULT OnShowMenu(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnView(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

class CDemoApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()
};
