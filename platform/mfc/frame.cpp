// CFrameWnd: the main window of a document, with its view, menu,
// accelerators, command routing and menu updates.
#include "system_calls.h"
#include "thread_state.h"

// Runs a document's frame window from loading to closing. LoadFrame takes title, icon, menu and
// accelerators from one resource id; during creation OnCreate makes the view from the context, and
// InitialUpdateFrame later fills and shows it. Commands go to the active view, then the frame,
// then the application. A frame deletes itself after its window is destroyed, so it must come from
// new, and a failed creation or a close leaves no object to use.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_INITMENUPOPUP()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
  if (m_hMenuDefault != nullptr) ::DestroyMenu(m_hMenuDefault);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr)
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr,
                                       reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
  // Asking for the document in the title also puts it in front of the frame's own title.
  if (cs.style & FWS_ADDTOTITLE) cs.style |= FWS_PREFIXTITLE;
  return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
  HMENU hMenu = nullptr;
  if (lpszMenuName != nullptr) {
    hMenu = ::LoadMenuA(AfxGetResourceHandle(), lpszMenuName);
    // A frame without its menu still works; the menu is optional here.
  }
  m_strTitle = lpszWindowName ? lpszWindowName : "";
  // Set before CreateEx, because the view is created inside that call.
  m_pCreateContext = pContext;
  int x = rect.left, y = rect.top, cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  // Only the left edge is tested: rectDefault carries no real size, so all four values are handed
  // to the system to choose.
  if (rect.left == CW_USEDEFAULT) {
    x = y = cx = cy = CW_USEDEFAULT;
  }
  BOOL ok = CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, cx, cy,
                     pParentWnd ? pParentWnd->m_hWnd : nullptr, hMenu, pContext);
  // The failed frame may already have deleted itself, so only locals are used from here on.
  if (!ok) {
    if (hMenu != nullptr) ::DestroyMenu(hMenu);
    return FALSE;
  }
  m_pCreateContext = nullptr;
  // The menu now belongs to the window, which destroys it; a handle kept here would be destroyed
  // again by the destructor.
  m_hMenuDefault = nullptr;
  return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  CString full, title;
  full.LoadString(nIDResource);
  // The first part of the resource string is the frame's own title.
  AfxExtractSubString(title, full, 0);
  HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr,
                                   reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)), icon);
  // The menu resource of the same id, when the program has one.
  LPCSTR menu = MAKEINTRESOURCEA(nIDResource);
  if (!Create(cls, title, dwDefaultStyle, rectDefault, pParentWnd, menu, 0, pContext)) return FALSE;
  m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
  // With a context the views wait for InitialUpdateFrame, when their document is ready; without
  // one nobody else would send the message.
  if (pContext == nullptr) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  // Returning -1 makes the system destroy the window, so a frame without its view is never shown.
  if (!OnCreateClient(lpcs, context)) return -1;
  // The view was created with an empty rectangle and gets its size here.
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) {
    if (CreateView(pContext, AFX_IDW_PANE_FIRST) == nullptr) return FALSE;
  }
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  CObject* object = pContext->m_pNewViewClass->CreateObject();
  auto* view = dynamic_cast<CWnd*>(object);
  if (view == nullptr) {
    delete object;
    return nullptr;
  }
  // A view that fails to be created has deleted itself (PostNcDestroy).
  if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext)) return nullptr;
  return view;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = m_pViewActive;
  if (old == pViewNew) return;
  // The new view is stored before the notices, so a handler that asks for the active view already
  // sees it.
  m_pViewActive = pViewNew;
  if (bNotify) {
    if (old != nullptr) old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew != nullptr) pViewNew->OnActivateView(TRUE, pViewNew, old);
  }
}

// The document is known only through the active view; without one there is none.
CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::RecalcLayout(BOOL) {
  if (m_hWnd == nullptr) return;
  // The pane with the first id fills the whole client area.
  CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
  if (pane == nullptr) return;
  CRect client;
  GetClientRect(&client);
  pane->MoveWindow(&client, TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  // The value -1 means choose here: a hidden frame is shown, a minimized one restored, and a
  // visible one keeps -1 and is left alone.
  if (nCmdShow == -1) {
    if (!IsWindowVisible())
      nCmdShow = SW_SHOWNORMAL;
    else if (IsIconic())
      nCmdShow = SW_RESTORE;
  }
  if (nCmdShow != -1) {
    ShowWindow(nCmdShow);
    BringWindowToTop();
  }
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  if (GetActiveView() == nullptr) {
    // The view becomes active before the update but is not notified yet; its notice follows once
    // the frame has been shown.
    if (auto* view = dynamic_cast<CView*>(GetDlgItem(AFX_IDW_PANE_FIRST))) SetActiveView(view, FALSE);
  }
  SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  if (bMakeVisible) {
    int nCmdShow = -1;
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
      nCmdShow = app->m_nCmdShow;
      app->m_nCmdShow = -1;  // only the first frame takes the program's show state
    }
    ActivateFrame(nCmdShow);
    if (m_pViewActive != nullptr) m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
  }
  if (pDoc != nullptr) pDoc->UpdateFrameCounts();
  OnUpdateFrameTitle(TRUE);
  if (bMakeVisible) UpdateWindow();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE) || !bAddToTitle) return;
  CDocument* doc = GetActiveDocument();
  // A frame titled "App" with a document "Untitled" shows "Untitled - App" with the prefix style
  // and "App - Untitled" without it.
  CString title = m_strTitle;
  if (doc != nullptr && !doc->GetTitle().IsEmpty())
    title = (GetStyle() & FWS_PREFIXTITLE) ? doc->GetTitle() + " - " + m_strTitle : m_strTitle + " - " + doc->GetTitle();
  CString current;
  GetWindowText(current);
  // An unchanged title is not set again, which saves redrawing the caption.
  if (current != title) SetWindowText(title);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable != nullptr)
    return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0;
  return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CView* view = GetActiveView(); view != nullptr && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }

void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnDestroy() {
  // The system sends this message to the frame before its children are destroyed, so the pointer
  // is dropped while the view still exists.
  if (m_pViewActive != nullptr) SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

void CFrameWnd::OnClose() {
  CDocument* doc = GetActiveDocument();
  // The document may refuse, and then nothing has been changed yet.
  if (doc != nullptr && !doc->CanCloseFrame(this)) return;
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pMainWnd == this) {
    // With an active document the question was asked above; only a main frame without one asks all
    // documents.
    if (doc == nullptr && !app->SaveAllModified()) return;
    app->HideApplication();
    // Closing the documents destroys their frames, this one included.
    app->CloseAllDocuments(FALSE);
    // The frame may be deleted by now, so the test goes through the local pointer and this path
    // returns without touching a member.
    if (app->m_pMainWnd == nullptr) {
      AfxPostQuitMessage(0);
      return;
    }
  }
  // Closing the document destroys this frame through its view, so DestroyWindow must not follow.
  if (doc != nullptr && doc->m_bAutoDelete) {
    // The last frame of its document closes the document instead.
    doc->OnCloseDocument();
    return;
  }
  DestroyWindow();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A minimized window has no client area worth laying out.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
  // The frame passes the focus on, so that typing reaches the active view.
  if (m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr)
    m_pViewActive->SetFocus();
  else
    CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu) {
  // The system menu is left to the system.
  if (bSysMenu || pMenu == nullptr) return;
  int count = ::GetMenuItemCount(pMenu->m_hMenu);
  if (count <= 0) return;
  CCmdUI state;
  state.m_pMenu = pMenu;
  state.m_nIndexMax = static_cast<UINT>(count);
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0) continue;  // a separator
    if (state.m_nID == static_cast<UINT>(-1)) {
      // A popup: updated through its first item, and never disabled for want of a handler.
      state.m_pSubMenu = pMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
      if (state.m_pSubMenu == nullptr) continue;
      // The popup stands in for its first item; one that begins with a separator or another popup
      // is skipped.
      state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
      if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1)) continue;
      state.DoUpdate(this, FALSE);
    } else {
      state.m_pSubMenu = nullptr;
      // Items without a handler are greyed only when automatic enabling is on and the id is below
      // 0xF000.
      state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
    // An update handler may have added or removed items.
    int now = ::GetMenuItemCount(pMenu->m_hMenu);
    if (now < 0) return;
    UINT n = static_cast<UINT>(now);
    if (n < state.m_nIndexMax) {
      UINT removed = state.m_nIndexMax - n;
      // Removed items pull the index back by their number: 6 items before, 4 after and index 4
      // give 2. It stops at 0 because the index is unsigned and would wrap round.
      state.m_nIndex = removed > state.m_nIndex ? 0 : state.m_nIndex - removed;
      while (state.m_nIndex < n && pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
        ++state.m_nIndex;
    }
    // Items added by a handler raise the limit, so the loop reaches them too.
    state.m_nIndexMax = n;
  }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) { return 0; }
