// CRoutingDlg: the modal dialog that chooses, for each of the card's
// outputs, the signal that feeds it. Each output is a list selector over the
// dialog's background: arrows step through the sources, a double click opens
// a scrolling list, and every choice is written to the card at once. Reads
// and writes use the main view's connection and card; the dialog's own
// connection only receives the service's notifications. The rows, sources
// and codes come from the panel's routing tables.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "afxwin.h"
#include "routing_tables.h"
#include "skin_widgets.h"

inline constexpr UINT IDD_ROUTING = 134;
inline constexpr UINT IDB_ROUTING_BACKGROUND = 133;
inline constexpr UINT IDC_ROUTING_PRESETS = 1018;
inline constexpr UINT WM_ROUTING_CHANGED = 0x7408;  // wParam card, lParam control identifier

class CRoutingDlg : public CDialog {
 public:
  // `cache` holds the last value read per output (rowCount entries), shared
  // with the main view; `presets` opens the presets manager for routings.
  CRoutingDlg(const face::RoutingTables& tables, int client, int card, int* cache,
              std::function<void()> presets, CWnd* parent);
  ~CRoutingDlg() override;

  void ReadRouting(int output);
  void SetRouting(int output, int item);
  void OnSelectorArrow(int output, int x);
  int Selection(int output) const { return m_selectors[output].GetSelection(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg LRESULT OnControlChanged(WPARAM card, LPARAM id);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnPresets();
  DECLARE_MESSAGE_MAP()

 private:
  void Place();
  void RedrawSelector(int output);
  void CloseList(int output);

  const face::RoutingTables& T;
  int m_client, m_card;
  int* m_cache;
  std::function<void()> m_presets;
  int m_own = 0;  // the dialog's own connection
  std::string m_names;
  ListSelectorStyle m_style{};
  CBitmap m_background;
  std::vector<CListSelector> m_selectors;
  struct RowState {
    bool open = false, pressed = false, dragging = false;
    int highlight = -1, top = -1;
  };
  std::vector<RowState> m_rows;
  CButton m_presetsButton, m_ok;
};
