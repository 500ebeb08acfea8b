// The QuenSola routing dialog: the sources of the card's ten outputs, its
// five recording pairs and its monitor bus, one list selector a row, kept in
// the main view's routing cache and refreshed from the card.
#pragma once

#include <string>
#include <vector>

#include "afxwin.h"
#include "skin_widgets.h"

class CNovaView;

inline constexpr UINT IDD_ROUTING = 134, IDC_ROUTING_PRESETS = 1018;
inline constexpr UINT WM_ROUTING_CHANGED = 0x7408;

#include "quensola_tables.h"

class CRoutingDlg : public CDialog {
 public:
  explicit CRoutingDlg(CNovaView* view);
  ~CRoutingDlg() override;

  // Writes a row's choice: the picked position's value into the row's part of its control.
  void SetRouting(int row, int position);
  // Reads a row from the card and shows it.
  void RefreshRoutingRow(int row);
  // The source names changed (a digital-input selector): every row again.
  void RefreshAll();
  int Shown(int row) const { return m_selectors[row].GetSelection(); }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange*) override {}
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnDestroy();
  afx_msg void OnPresets();
  afx_msg LRESULT OnControlChanged(WPARAM card, LPARAM id);
  DECLARE_MESSAGE_MAP()

 private:
  void BuildNames();
  void DrawRow(int row);

  CNovaView* m_view;
  int m_client = 0;
  CBitmap m_background;
  std::vector<char> m_names[3];
  ListSelectorStyle m_styles[3]{};
  CListSelector m_selectors[16];
  int m_open = -1;  // the row whose list is open
};
