// CRoutingSelectorsDlg: what every panel's Routing dialog does the same way.
// Its rows are list selectors drawn over the dialog's background: a press on
// an arrow steps the row's source, a double click opens the row's scrolling
// list, whose scroll bar pages and drags and whose items light under the
// pointer; a pick is written to the card at once. The dialog sizes itself for
// the display's font size and the user interface language, opens its own
// connection to hear the changes of the panel's card, and its Presets button
// opens the panel's routing presets. A panel's dialog says where each row
// stands, how a row is read from the card and how a pick is written, and
// whether its template takes the sizing table's changes by language and
// font size or fits its client to the background whatever these are.
#pragma once

#include <vector>

#include "afxwin.h"
#include "skin_widgets.h"

inline constexpr UINT IDD_ROUTING = 134;
inline constexpr UINT IDB_ROUTING_BACKGROUND = 133;
inline constexpr UINT IDC_ROUTING_PRESETS = 1018;
inline constexpr UINT WM_ROUTING_CHANGED = 0x7408;  // wParam card, lParam control identifier

class CRoutingSelectorsDlg : public CDialog {
 public:
  ~CRoutingSelectorsDlg() override;

  int Selection(int row) const { return m_selectors[static_cast<size_t>(row)].GetSelection(); }
  // A press at x (relative to the row's face): the arrows step the source
  // (clamped at the list's ends) and write it; the middle does nothing.
  void OnSelectorArrow(int row, int x);

 protected:
  enum class Sizing { kByLanguage, kFitBackground };
  CRoutingSelectorsDlg(int rows, int card, Sizing sizing, CWnd* parent);

  // The row's selector: its style and where its face and list stand.
  virtual void PlaceRow(int row, CListSelector& selector) = 0;
  // Reads the row from the card and shows it (RedrawSelector).
  virtual void ReadRow(int row) = 0;
  // Writes the row's picked item to the card.
  virtual void WriteRow(int row, int item) = 0;
  // A change of control `id` on the panel's card.
  virtual void ControlChanged(int id) = 0;
  virtual void OpenPresets() = 0;

  int RowCount() const { return static_cast<int>(m_selectors.size()); }
  CListSelector& Selector(int row) { return m_selectors[static_cast<size_t>(row)]; }
  void RedrawSelector(int row);
  int Card() const { return m_card; }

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
  void FitBackground();
  void CloseList(int row);

  int m_card;
  Sizing m_sizing;
  int m_own = 0;  // the dialog's own connection
  CBitmap m_background;
  std::vector<CListSelector> m_selectors;
  struct RowState {
    bool open = false, pressed = false, dragging = false;
    int highlight = -1, top = -1;
  };
  std::vector<RowState> m_rows;
  CButton m_presetsButton, m_ok;
};
