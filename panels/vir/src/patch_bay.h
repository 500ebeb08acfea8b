// The PATCH BAY dialog of the Vir panel: eight source boxes on the left of a
// matrix bitmap, three destination boxes on the right; a click on a source
// starts a rubber-band line, a click on a destination connects it (writes
// 0x800 + d := source - 1). It uses the view's client session and card.
#pragma once

#include "afxwin.h"

inline constexpr UINT IDD_PATCH_BAY = 130, IDC_PATCH_PRESETS = 1103;

class CPatchBayDlg : public CDialog {
 public:
  struct Host {
    virtual ~Host() = default;
    virtual bool GetControl(int id, int* value) = 0;
    virtual void SetControl(int id, int value) = 0;
    virtual int* Routing() = 0;  // the routing cache of 0x801-0x803, shared with the view
    virtual void RunPatchBayPresets() = 0;
  };
  // `spdif`: the source of inputs 3-4 when the dialog is made (its bitmap).
  CPatchBayDlg(Host& host, bool spdif, CWnd* parent);
  ~CPatchBayDlg() override;

  // The view tells of a routing change and of a source change.
  void RoutingChanged();
  void SourceChanged();
  bool Dragging() const { return m_dragging; }

  // The boxes, in client coordinates, edges included in hit tests.
  static CRect SourceBox(int source);      // 1-8
  static CRect DestinationBox(int dest);   // 1-3
  static CPoint Centre(const CRect& box);
  static CRect MatrixRect();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnCancelMode();
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnPresets();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void DrawRubberBand(CDC* dc);
  void EndDrag(bool erase);
  void DrawConnection(CDC* dc, int dest, int source, COLORREF colour);
  void OutlineBoxes(CDC* dc);

  Host& m_host;
  CBitmap m_matrix;
  bool m_haveMatrix = false;
  bool m_dragging = false;
  bool m_ending = false;
  int m_source = 0;
  CPoint m_start, m_last;
};
