// Extensions of the window classes: the form view.
#pragma once

#include "afxwin.h"

// A view whose window is made from a dialog template (a child dialog); its
// controls exchange data with the view's members and take the dialog keys.
class CFormView : public CScrollView {
  DECLARE_DYNAMIC(CFormView)
 public:
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr) override;
  // UpdateData(FALSE), then the view's first update.
  void OnInitialUpdate() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnDraw(CDC* pDC) override {}

  LPCSTR m_lpszTemplateName;

  afx_msg void OnSetFocus(CWnd* pOldWnd);

 protected:
  explicit CFormView(LPCSTR lpszTemplateName);
  explicit CFormView(UINT nIDTemplate);

  CCreateContext* m_pCreateContext = nullptr;
  HWND m_hWndFocus = nullptr;  // the control that had the focus last

  DECLARE_MESSAGE_MAP()
};
