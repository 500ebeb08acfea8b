// The card manager's sheet: the pages of the selected card's type, the card
// selector and the Presets and Restore Defaults buttons painted in below
// the pages, and the service's notifications.
#pragma once

#include <afxdlgs.h>

#include <vector>

#include "manager.h"

class CDesk12PropSheet : public CPropertySheet {
 public:
  explicit CDesk12PropSheet(LPCSTR caption);
  ~CDesk12PropSheet() override;

  void SelectCard();
  void RebuildPages();
  // Opens the connection again with the sheet as notification window.
  void ReopenClientConnection();
  void OnCardNotify(WPARAM card, LPARAM control);
  // Notifications the sheet's window procedure saw while a modal loop ran;
  // handled (as one) when the program's own loop runs again.
  bool TakeLateNotifications();
  // Runs the active page's activation handler, so it shows the snapshot.
  void ReactivatePage();

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnSelectCard();
  afx_msg void OnPresets();
  afx_msg void OnRestoreDefaults();
  afx_msg LRESULT OnLateCardNotify(WPARAM wParam, LPARAM lParam);

  void MakeSectionName(bool atStart);

  CComboBox* m_selector = nullptr;
  CButton* m_presets = nullptr;
  CButton* m_restore = nullptr;
  std::vector<CPropertyPage*> m_owned;
  bool m_late = false;

  DECLARE_MESSAGE_MAP()
};
