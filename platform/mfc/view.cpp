// Views: the window of a document inside its frame; scroll views with a
// content size; form views made from a dialog template.
#include <cstdlib>

#include "afxext.h"
#include "system_calls.h"
#include "thread_state.h"

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CScrollView, CView)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

// ---- CView ----

CView::~CView() {
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr)
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr,
                                       reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
  // A bordered view has the sunken client edge instead of a line.
  if (cs.style & WS_BORDER) {
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~static_cast<LONG>(WS_BORDER);
  }
  return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  if (context != nullptr && context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetActiveView() == this)
    frame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

void CView::PostNcDestroy() { delete this; }

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView* pSender, LPARAM, CObject*) {
  if (pSender != this) Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
  if (bActivate && pActivateView == this && m_hWnd != nullptr) {
    CFrameWnd* frame = GetParentFrame();
    if (frame != nullptr && frame->m_hWnd != nullptr && ::IsWindowVisible(frame->m_hWnd)) SetFocus();
  }
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CScrollView ----

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
  if (sizeTotal.cx < 0 || sizeTotal.cy < 0) return;
  m_nMapMode = nMapMode;
  m_totalLog = sizeTotal;
  // Only the text mapping is kept one to one; the others come from a DC.
  m_totalDev = sizeTotal;
  if (nMapMode != MM_TEXT) {
    if (HDC dc = ::CreateCompatibleDC(nullptr)) {
      ::SetMapMode(dc, nMapMode);
      POINT p{sizeTotal.cx, sizeTotal.cy};
      ::LPtoDP(dc, &p, 1);
      m_totalDev = CSize(std::abs(p.x), std::abs(p.y));
      ::DeleteDC(dc);
    }
  }
  m_pageDev = (sizePage.cx == 0 && sizePage.cy == 0) ? CSize(m_totalDev.cx / 10, m_totalDev.cy / 10) : CSize(sizePage);
  m_lineDev = (sizeLine.cx == 0 && sizeLine.cy == 0) ? CSize(m_pageDev.cx / 10, m_pageDev.cy / 10) : CSize(sizeLine);
}

void CScrollView::OnPrepareDC(CDC* pDC) {
  if (pDC != nullptr && m_nMapMode > 0 && m_nMapMode != MM_ISOTROPIC && m_nMapMode != MM_ANISOTROPIC)
    pDC->SetMapMode(m_nMapMode);
  CView::OnPrepareDC(pDC);
}

void CScrollView::ResizeParentToFit(BOOL bShrinkOnly) {
  CFrameWnd* frame = GetParentFrame();
  if (frame == nullptr || frame->m_hWnd == nullptr || m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  CSize want = m_totalDev;
  if (bShrinkOnly) {
    // A side that is already no larger than the content stays as it is.
    if (client.Width() <= want.cx) want.cx = client.Width();
    if (client.Height() <= want.cy) want.cy = client.Height();
  }
  CSize grow(want.cx - client.Width(), want.cy - client.Height());
  if (grow.cx == 0 && grow.cy == 0) return;
  CRect outer;
  frame->GetWindowRect(&outer);
  frame->SetWindowPos(nullptr, 0, 0, outer.Width() + grow.cx, outer.Height() + grow.cy,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  frame->RecalcLayout();
}

// ---- CFormView ----

CFormView::CFormView(LPCSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName) {}

CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)) {}

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD dwRequestedStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext) {
  if (pParentWnd == nullptr || m_lpszTemplateName == nullptr || m_hWnd != nullptr) return FALSE;
  m_pCreateContext = pContext;
  CREATESTRUCT cs{};
  cs.style = static_cast<LONG>(dwRequestedStyle ? dwRequestedStyle : AFX_WS_DEFAULT_VIEW);
  if (!PreCreateWindow(cs)) {
    m_pCreateContext = nullptr;
    return FALSE;
  }
  CWnd* previous = afx::hook_window_create(this);
  HWND hWnd = ::CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName, pParentWnd->m_hWnd,
                                          &AfxDlgProc, 0);
  bool attached = afx::unhook_window_create(previous);
  m_pCreateContext = nullptr;
  if (hWnd == nullptr) {
    if (!attached) PostNcDestroy();
    return FALSE;
  }
  if (!attached && !SubclassWindow(hWnd)) {
    ::DestroyWindow(hWnd);
    return FALSE;
  }
  // The template's style with the border the frame asked for.
  ModifyStyle(WS_BORDER | WS_CAPTION, static_cast<DWORD>(cs.style) & (WS_BORDER | WS_CAPTION));
  ModifyStyleEx(WS_EX_CLIENTEDGE, cs.dwExStyle & WS_EX_CLIENTEDGE);
  SetDlgCtrlID(static_cast<int>(nID));
  CRect templ;
  GetWindowRect(&templ);
  SetScrollSizes(MM_TEXT, templ.Size());
  if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr) pContext->m_pCurrentDoc->AddView(this);
  SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (dwRequestedStyle & WS_VISIBLE) ShowWindow(SW_NORMAL);
  return TRUE;
}

void CFormView::OnInitialUpdate() {
  UpdateData(FALSE);
  CScrollView::OnInitialUpdate();
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
  if (CScrollView::PreTranslateMessage(pMsg)) return TRUE;
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // The frames' accelerators first: the dialog keys would take them.
  for (CFrameWnd* frame = GetParentFrame(); frame != nullptr; frame = frame->GetParentFrame())
    if (frame->PreTranslateMessage(pMsg)) return TRUE;
  // Then the form's own keyboard interface, as in a dialog, when it has
  // controls: an empty form gets its keys as any view does.
  if (::GetWindow(m_hWnd, GW_CHILD) == nullptr) return FALSE;
  if (pMsg->hwnd != m_hWnd && !IsChild(CWnd::FromHandle(pMsg->hwnd))) return FALSE;
  return IsDialogMessage(pMsg);
}

void CFormView::OnSetFocus(CWnd* pOldWnd) {
  if (m_hWndFocus != nullptr && ::IsWindow(m_hWndFocus) && m_hWndFocus != m_hWnd) {
    ::SetFocus(m_hWndFocus);
    return;
  }
  CScrollView::OnSetFocus(pOldWnd);
}
