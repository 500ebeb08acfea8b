// The demonstration program's dialog of every control kind and its
// property pages. The dialog writes down every notification it gets, so a
// test can tell which calls and which user actions notify.
#include "demo.h"

// Logs what a modal dialog's controls tell it, and how a property sheet's pages come and go. The
// base OnInitDialog runs DoDataExchange, which ties the members to their windows; the setup calls
// and the handlers depend on that. The handlers mostly log a control's state as read at that
// moment, and OnOK fetches the name and logs a summary before ending the dialog. The sheet and its
// pages log first and then pass the event to their base class.
BEGIN_MESSAGE_MAP(CControlsDlg, CDialog)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_CHECK, IDC_RADIO96, OnButton)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_BMPBUTTON, IDC_BMPBUTTON, OnButton)
  ON_CONTROL_RANGE(EN_CHANGE, IDC_NAME, IDC_READONLY, OnEditChange)
  ON_CONTROL_RANGE(EN_CHANGE, IDC_BUDDY, IDC_BUDDY, OnEditChange)
  ON_LBN_SELCHANGE(IDC_LIST, OnListChange)
  ON_CBN_SELCHANGE(IDC_COMBO, OnComboChange)
  ON_CBN_SELENDOK(IDC_COMBO, OnComboEndOk)
  ON_STN_CLICKED(IDC_SWATCH, OnSwatch)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnTabChange)
END_MESSAGE_MAP()

void CControlsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_CHECK, m_check);
  DDX_Control(pDX, IDC_PUSHLIKE, m_pushlike);
  DDX_Control(pDX, IDC_BMPBUTTON, m_bitmapButton);
  DDX_Control(pDX, IDC_NAME, m_edit);
  DDX_Control(pDX, IDC_READONLY, m_readonly);
  DDX_Control(pDX, IDC_BUDDY, m_buddy);
  DDX_Control(pDX, IDC_LIST, m_list);
  DDX_Control(pDX, IDC_COMBO, m_combo);
  DDX_Control(pDX, IDC_SCROLL, m_scroll);
  DDX_Control(pDX, IDC_SLIDER, m_slider);
  DDX_Control(pDX, IDC_SPIN, m_spin);
  DDX_Control(pDX, IDC_TAB, m_tab);
  // Writes m_name into the edit when the dialog starts, and reads it back when OnOK calls
  // UpdateData(TRUE).
  DDX_Text(pDX, IDC_NAME, m_name);
}

BOOL CControlsDlg::OnInitDialog() {
  demo_log("controls init begin");
  // Has to precede the calls below, because until the exchange has run the control members have no
  // windows.
  CDialog::OnInitDialog();  // the exchange sets the name: EN_CHANGE
  // None of these calls notifies the dialog.
  m_edit.LimitText(17);
  m_check.SetCheck(BST_CHECKED);
  CheckRadioButton(IDC_RADIO44, IDC_RADIO96, IDC_RADIO48);
  m_list.SetCurSel(1);
  m_combo.SetCurSel(0);
  m_scroll.SetScrollRange(0, 10, FALSE);
  m_scroll.SetScrollPos(5);
  m_slider.SetRange(0, 100);
  m_slider.SetLineSize(1);
  m_slider.SetPageSize(10);
  m_slider.SetPos(50);
  m_spin.SetRange(0, 9);
  // The spin writes the 9 into its buddy edit, so EN_CHANGE for IDC_BUDDY is logged between those
  // of the name and the read-only edit.
  m_spin.SetPos(9);
  m_tab.InsertItem(0, "General");
  m_tab.InsertItem(1, "Routing");
  m_tab.InsertItem(2, "Meters");
  m_tab.SetCurSel(0);
  // The button does not own the bitmap; m_logo is a member so that it lasts as long as the dialog.
  if (m_logo.LoadBitmap(IDB_LOGO)) m_bitmapButton.SetBitmap(m_logo);
  m_readonly.SetWindowText("48000");  // a text set on an edit: EN_CHANGE
  demo_log("controls init end");
  // TRUE leaves the focus to the dialog manager, which gives it to the first tab stop.
  return TRUE;
}

void CControlsDlg::OnOK() {
  // When the exchange fails the dialog stays open and nothing is logged.
  if (!UpdateData(TRUE)) return;
  CString combo;
  // GetCurSel is negative when nothing is selected; combo then stays empty.
  if (m_combo.GetCurSel() >= 0) m_combo.GetLBText(m_combo.GetCurSel(), combo);
  // The spin's position is in the low word; the high word reports an error.
  demo_log("controls ok name=%s check=%d radio=%d combo=%s slider=%d spin=%d tab=%d", m_name.GetString(),
           m_check.GetCheck(), GetCheckedRadioButton(IDC_RADIO44, IDC_RADIO96), combo.GetString(), m_slider.GetPos(),
           LOWORD(m_spin.GetPos()), m_tab.GetCurSel());
  EndDialog(IDOK);
}

// The check has already changed when the click is reported: the box checked at the start logs
// check=0 after one click.
void CControlsDlg::OnButton(UINT id) {
  CButton* button = static_cast<CButton*>(GetDlgItem(static_cast<int>(id)));
  demo_log("controls BN_CLICKED %u check=%d", id, button ? button->GetCheck() : -1);
}

void CControlsDlg::OnEditChange(UINT id) { demo_log("controls EN_CHANGE %u", id); }

void CControlsDlg::OnListChange() { demo_log("controls LBN_SELCHANGE sel=%d", m_list.GetCurSel()); }

void CControlsDlg::OnComboChange() { demo_log("controls CBN_SELCHANGE sel=%d", m_combo.GetCurSel()); }

void CControlsDlg::OnComboEndOk() { demo_log("controls CBN_SELENDOK sel=%d", m_combo.GetCurSel()); }

void CControlsDlg::OnSwatch() { demo_log("controls STN_CLICKED"); }

void CControlsDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // Other controls can send WM_HSCROLL too, so the handle picks out the trackbar. pScrollBar is
  // null for a window's own scroll bar.
  bool slider = pScrollBar != nullptr && pScrollBar->m_hWnd == m_slider.m_hWnd;
  demo_log("controls WM_HSCROLL code=%u pos=%u%s", nSBCode, nPos, slider ? " slider" : "");
}

void CControlsDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  demo_log("controls WM_VSCROLL code=%u pos=%u", nSBCode, nPos);
}

void CControlsDlg::OnTabChange(NMHDR*, LRESULT* pResult) {
  demo_log("controls TCN_SELCHANGE sel=%d", m_tab.GetCurSel());
  *pResult = 0;
}

// ---- the property sheet ----

BEGIN_MESSAGE_MAP(CDemoSheet, CPropertySheet)
  ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

void CDemoSheet::OnSysCommand(UINT nID, LPARAM lParam) {
  // The system uses the low four bits of nID itself, so 0xF063 must still count as SC_CLOSE,
  // 0xF060.
  if ((nID & 0xFFF0) == SC_CLOSE) demo_log("sheet closed");
  CPropertySheet::OnSysCommand(nID, lParam);
}

// A page's window is made when the page is first shown, so Meters logs "made" at the first switch
// to it, after General's "kill active".
BOOL CDemoPage::OnInitDialog() {
  demo_log("page %s made", m_name.GetString());
  return CPropertyPage::OnInitDialog();
}

BOOL CDemoPage::OnSetActive() {
  demo_log("page %s set active", m_name.GetString());
  return CPropertyPage::OnSetActive();
}

BOOL CDemoPage::OnKillActive() {
  demo_log("page %s kill active", m_name.GetString());
  // The base class's answer is passed on because FALSE would keep the sheet on this page.
  return CPropertyPage::OnKillActive();
}
