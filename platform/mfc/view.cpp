// Views: the window of a document inside its frame; scroll views with a
// content size; form views made from a dialog template.
#include <algorithm>
#include <limits>
#include <cstdlib>

#include "afxext.h"
#include "thread_state.h"

// Implements three view classes, each built on the one before: a window tied to a document, a
// window that scrolls over larger content, and a form made from a dialog template.
// WM_INITIALUPDATE leads to the first OnUpdate, and painting passes through OnPrepareDC before
// OnDraw. Content, page and line sizes are kept in device pixels, while the position lives in the
// scroll bars themselves. Bar messages go through OnScroll to OnScrollBy, which limits the
// movement, and OnPrepareDC shifts the drawing by the same position.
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
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

// ---- CView ----

CView::~CView() {
  // Without this the document would keep a pointer to a deleted view.
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  // A class chosen by the caller is kept. In the default one the colour index is raised by one, as
  // Windows requires when a system colour stands for a brush.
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
  // Holds for views created with a context as their creation parameter. CFormView::Create passes
  // none to the dialog and adds its view itself.
  if (context != nullptr && context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  // The frame must forget the view while it still exists, or its active view would point to a
  // deleted object.
  if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetActiveView() == this)
    frame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

// The object ends with its window, so a view must be allocated with new and not be used after its
// window is destroyed.
void CView::PostNcDestroy() { delete this; }

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView* pSender, LPARAM, CObject*) {
  // A view that passes itself as the sender is not repainted. The null sender from OnInitialUpdate
  // matches no view, so the first update repaints.
  if (pSender != this) Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
  if (bActivate && pActivateView == this && m_hWnd != nullptr) {
    CFrameWnd* frame = GetParentFrame();
    // A hidden frame gets no focus call, so activating a view while its frame is still being set
    // up does not take the keyboard away from the user.
    if (frame != nullptr && frame->m_hWnd != nullptr && ::IsWindowVisible(frame->m_hWnd)) SetFocus();
  }
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The view's own handlers come first; the document sees only what they leave.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CScrollView ----

namespace {

// A point of a mapping mode in device pixels, or back; MM_TEXT's are the same.
POINT convert(int map_mode, POINT p, bool to_device) {
  // Other modes need a device context to do the arithmetic. If none can be had, the point comes
  // back unconverted.
  if (map_mode == MM_TEXT) return p;
  if (HDC dc = ::CreateCompatibleDC(nullptr)) {
    ::SetMapMode(dc, map_mode);
    if (to_device)
      ::LPtoDP(dc, &p, 1);
    else
      ::DPtoLP(dc, &p, 1);
    ::DeleteDC(dc);
  }
  return p;
}

CSize device_size(int map_mode, SIZE s) {
  POINT p = convert(map_mode, POINT{s.cx, s.cy}, true);
  // In the metric modes y grows upwards, so a positive height converts to a negative number of
  // pixels; sizes need the absolute value.
  return CSize(std::abs(p.x), std::abs(p.y));
}

}  // namespace

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
  if (sizeTotal.cx < 0 || sizeTotal.cy < 0) return;
  int old_mode = m_nMapMode;
  m_nMapMode = nMapMode;
  m_totalLog = sizeTotal;
  m_totalDev = device_size(nMapMode, sizeTotal);
  // A page of zero in both directions means a tenth of the content, and such a line a tenth of the
  // page: content of 1000 by 500 gives pages of 100 by 50 and lines of 10 by 5. The three sizes
  // must therefore be set in this order.
  m_pageDev = (sizePage.cx == 0 && sizePage.cy == 0) ? CSize(m_totalDev.cx / 10, m_totalDev.cy / 10)
                                                      : device_size(nMapMode, sizePage);
  m_lineDev = (sizeLine.cx == 0 && sizeLine.cy == 0) ? CSize(m_pageDev.cx / 10, m_pageDev.cy / 10)
                                                      : device_size(nMapMode, sizeLine);
  // Before the window exists the sizes are only stored; OnSize brings the bars up to date later.
  if (m_hWnd == nullptr) return;
  UpdateBars();
  if (old_mode != m_nMapMode) Invalidate(TRUE);
}

CPoint CScrollView::GetDeviceScrollPosition() const {
  DWORD style = GetStyle();
  // A side without a bar is at 0; no other record of the position is kept.
  return CPoint((style & WS_HSCROLL) ? GetScrollPos(SB_HORZ) : 0, (style & WS_VSCROLL) ? GetScrollPos(SB_VERT) : 0);
}

CPoint CScrollView::GetScrollPosition() const { return convert(m_nMapMode, GetDeviceScrollPosition(), false); }

void CScrollView::ScrollToPosition(POINT pt) {
  CPoint to = convert(m_nMapMode, pt, true);
  CPoint now = GetDeviceScrollPosition();
  OnScrollBy(CSize(to.x - now.x, to.y - now.y));
}

void CScrollView::UpdateBars() {
  // Showing or hiding a bar changes the client area and sends WM_SIZE, which leads back here
  // through OnSize. The flag stops that nested call.
  if (m_bInsideUpdate || m_hWnd == nullptr) return;
  m_bInsideUpdate = true;
  const int bar_cx = ::GetSystemMetrics(SM_CXVSCROLL), bar_cy = ::GetSystemMetrics(SM_CYHSCROLL);
  // The client area the view has without bars; a bar takes room from the other side.
  CRect client;
  GetClientRect(&client);
  CSize room = client.Size();
  DWORD style = GetStyle();
  // Adds back what the present bars take, so the decision does not depend on the bars of the last
  // round.
  if (style & WS_VSCROLL) room.cx += bar_cx;
  if (style & WS_HSCROLL) room.cy += bar_cy;
  bool horz = m_totalDev.cx > room.cx, vert = m_totalDev.cy > room.cy;
  // One bar can make the other necessary. With bars 17 pixels wide, content of 190 by 500 in a
  // room of 200 by 300 needs the vertical bar, which leaves 183 across, so the horizontal one is
  // needed too.
  if (vert && !horz) horz = m_totalDev.cx > room.cx - bar_cx;
  if (horz && !vert) vert = m_totalDev.cy > room.cy - bar_cy;
  CSize view(std::max<LONG>(0, room.cx - (vert ? bar_cx : 0)), std::max<LONG>(0, room.cy - (horz ? bar_cy : 0)));

  // The position stays where there is content to show.
  CPoint was = GetDeviceScrollPosition();
  // A needed bar means the content exceeds the visible part, so the upper limit is not below zero,
  // as std::clamp requires.
  CPoint pos(horz ? std::clamp<LONG>(was.x, 0, m_totalDev.cx - view.cx) : 0,
             vert ? std::clamp<LONG>(was.y, 0, m_totalDev.cy - view.cy) : 0);
  auto set_bar = [&](int bar, bool needed, LONG total, LONG page, LONG at) {
    if (!needed) {
      ShowScrollBar(bar, FALSE);
      return;
    }
    // With a page set, the last position Windows allows is the maximum less the page plus one. For
    // a total of 500 and a page of 283 that is 499 - 283 + 1 = 217, just the hidden part.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(total - 1), static_cast<UINT>(page),
                  static_cast<int>(at), 0};
    ::SetScrollInfo(m_hWnd, bar, &si, TRUE);
    ShowScrollBar(bar, TRUE);
  };
  set_bar(SB_HORZ, horz, m_totalDev.cx, view.cx, pos.x);
  set_bar(SB_VERT, vert, m_totalDev.cy, view.cy, pos.y);
  // The position may have been pulled back, for instance when the window grew; the pixels on
  // screen must move by the same amount.
  if (pos != was) ::ScrollWindow(m_hWnd, was.x - pos.x, was.y - pos.y, nullptr, nullptr);
  m_bInsideUpdate = false;
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  UpdateBars();
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // Messages from scroll bar controls carry a pointer and are not the view's own. The 0xFF in the
  // other byte matches no scroll code, so that direction stays where it is.
  if (pScrollBar == nullptr) OnScroll(MAKEWORD(nSBCode, 0xFF), nPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (pScrollBar == nullptr) OnScroll(MAKEWORD(0xFF, nSBCode), nPos);
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll) {
  CPoint pos = GetDeviceScrollPosition();
  auto step = [&](UINT code, int bar, LONG at, LONG line, LONG page) -> LONG {
    switch (code) {
      case SB_TOP: return 0;
      // Only a target far past the end, which OnScrollBy cuts to the real one. Half the maximum
      // leaves room for the arithmetic on it.
      case SB_BOTTOM: return std::numeric_limits<LONG>::max() / 2;
      case SB_LINEUP: return at - line;
      case SB_LINEDOWN: return at + line;
      case SB_PAGEUP: return at - page;
      case SB_PAGEDOWN: return at + page;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        // The whole 32-bit position, beyond the message's 16 bits.
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        return ::GetScrollInfo(m_hWnd, bar, &si) ? si.nTrackPos : static_cast<LONG>(nPos);
      }
      default: return at;
    }
  };
  LONG x = step(LOBYTE(nScrollCode), SB_HORZ, pos.x, m_lineDev.cx, m_pageDev.cx);
  LONG y = step(HIBYTE(nScrollCode), SB_VERT, pos.y, m_lineDev.cy, m_pageDev.cy);
  return OnScrollBy(CSize(x - pos.x, y - pos.y), bDoScroll);
}

BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
  DWORD style = GetStyle();
  CRect client;
  GetClientRect(&client);
  CPoint was = GetDeviceScrollPosition();
  // Only a side with a bar scrolls, and no further than the content goes.
  auto limit = [](LONG at, LONG by, LONG total, LONG view) {
    // The sum is formed in 64 bits, so a large step cannot overflow before it is limited. Content
    // smaller than the view gives an upper limit of 0.
    return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(at) + by, 0, std::max<LONG>(0, total - view)));
  };
  CPoint to((style & WS_HSCROLL) ? limit(was.x, sizeScroll.cx, m_totalDev.cx, client.Width()) : 0,
            (style & WS_VSCROLL) ? limit(was.y, sizeScroll.cy, m_totalDev.cy, client.Height()) : 0);
  if (to == was) return FALSE;
  // Without bDoScroll nothing moves, and the result only tells whether the view could scroll.
  if (bDoScroll) {
    ::ScrollWindow(m_hWnd, was.x - to.x, was.y - to.y, nullptr, nullptr);
    if (to.x != was.x) SetScrollPos(SB_HORZ, to.x);
    if (to.y != was.y) SetScrollPos(SB_VERT, to.y);
  }
  return TRUE;
}

void CScrollView::OnPrepareDC(CDC* pDC) {
  // The two modes left out need extents, which this class does not hold.
  if (pDC != nullptr && m_nMapMode > 0 && m_nMapMode != MM_ISOTROPIC && m_nMapMode != MM_ANISOTROPIC)
    pDC->SetMapMode(m_nMapMode);
  // The negated position moves the content up and left: at position 40, the pixel 40 into the
  // content lands on the window's edge.
  if (pDC != nullptr) pDC->SetViewportOrg(-GetDeviceScrollPosition());
  CView::OnPrepareDC(pDC);
}

void CScrollView::ResizeParentToFit(BOOL bShrinkOnly) {
  CFrameWnd* frame = GetParentFrame();
  if (frame == nullptr || frame->m_hWnd == nullptr || m_hWnd == nullptr) return;
  // The client area as it is without the scroll bars, which go once it fits.
  CRect client;
  GetClientRect(&client);
  CSize now = client.Size();
  if (GetStyle() & WS_VSCROLL) now.cx += ::GetSystemMetrics(SM_CXVSCROLL);
  if (GetStyle() & WS_HSCROLL) now.cy += ::GetSystemMetrics(SM_CYHSCROLL);
  CSize want = m_totalDev;
  if (bShrinkOnly) {
    // A side that is already no larger than the content stays as it is.
    if (now.cx <= want.cx) want.cx = now.cx;
    if (now.cy <= want.cy) want.cy = now.cy;
  }
  CSize grow(want.cx - now.cx, want.cy - now.cy);
  if (grow.cx == 0 && grow.cy == 0) return;
  CRect outer;
  frame->GetWindowRect(&outer);
  // Only the difference is added to the outer size, so borders, caption and other bars keep their
  // room.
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
  bool created = CreateAttached([&] {
    HWND hWnd = ::CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName, pParentWnd->m_hWnd, &AfxDlgProc, 0);
    m_pCreateContext = nullptr;
    return hWnd;
  });
  if (!created) return FALSE;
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
  // Fills the controls from the members before OnUpdate runs, so an override finds them loaded.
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
  // Keys for windows outside the form are not its business, or it would take Tab and Enter from
  // others.
  if (pMsg->hwnd != m_hWnd && !IsChild(CWnd::FromHandle(pMsg->hwnd))) return FALSE;
  return IsDialogMessage(pMsg);
}

void CFormView::OnSetFocus(CWnd* pOldWnd) {
  // Gives the focus back to the control noted in m_hWndFocus. That control may have been destroyed
  // meanwhile, so the handle is tested first.
  if (m_hWndFocus != nullptr && ::IsWindow(m_hWndFocus) && m_hWndFocus != m_hWnd) {
    ::SetFocus(m_hWndFocus);
    return;
  }
  CScrollView::OnSetFocus(pOldWnd);
}
