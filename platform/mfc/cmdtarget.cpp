// Message-map lookup for commands and notifications, and CCmdUI.
#include "afxwin.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  // The entry with a null handler ends the table, and the map's null base ends the chain. Both
  // loops below rely on these marks to stop.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches from the most derived class to the base, so a derived entry hides the base's. Entries
// with a code or an id are commands or notifications and are skipped here.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e)
      if (e->nMessage == nMessage && e->nCode == 0 && e->nID == 0 && e->nLastID == 0) return e;
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT code = static_cast<UINT>(nCode);
  UINT message = WM_COMMAND;
  if (code != CN_UPDATE_COMMAND_UI) {
    // The high word may carry the message, such as WM_NOTIFY, and the low word the code; a high
    // word of 0 means WM_COMMAND. CN_UPDATE_COMMAND_UI is kept out of this, as it fills both words
    // itself.
    if (HIWORD(code) != 0) message = HIWORD(code);
    code = LOWORD(code);
  }
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e) {
      // Both ends of the id range belong to it. The first matching entry decides, and no later one
      // is tried even if its handler declines.
      if (e->nMessage != message || e->nCode != code || nID < e->nID || nID > e->nLastID) continue;
      // With pHandlerInfo the handler is only looked up, not called. DoUpdate uses this to learn
      // whether a command has one.
      if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
      }
      AFX_CALL call{message, 0, 0, pExtra, nID};
      if (code == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        // Cleared before the call, so that TRUE afterwards means this handler asked for routing to
        // go on.
        ui->m_bContinueRouting = FALSE;
        e->pfn(this, call);
        return !ui->m_bContinueRouting;
      }
      // Command and notification entries answer TRUE, but an ON_COMMAND_EX
      // handler answers FALSE to pass the command on.
      return e->pfn(this, call) != 0;
    }
  }
  return FALSE;
}

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu != nullptr) {
    if (m_pSubMenu != nullptr) return;  // a popup's own item is left as it is
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther != nullptr) {
    // Keep the focus off a window that goes disabled.
    if (!bOn && CWnd::GetFocus() == m_pOther) {
      // Must come before EnableWindow, since a window that is disabled while it has the focus
      // would hold on to it. The arguments 0 and FALSE ask for the next control.
      if (CWnd* parent = m_pOther->GetParent()) parent->SendMessage(WM_NEXTDLGCTL, 0, FALSE);
    }
    m_pOther->EnableWindow(bOn);
  }
  // Tells DoUpdate that a handler has decided the state, so that it does not choose one itself.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu != nullptr) {
    if (m_pSubMenu != nullptr) return;
    // A menu item is either checked or not, so 2 checks it just as 1 does. A button below gets the
    // number unchanged.
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther != nullptr && (m_pOther->SendMessage(WM_GETDLGCODE) & 0x2000 /* DLGC_BUTTON */)) {
    m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
  }
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCSTR lpszText) {
  if (lpszText == nullptr) lpszText = "";
  if (m_pMenu != nullptr) {
    if (m_pSubMenu != nullptr) return;
    CString current;
    m_pMenu->GetMenuString(m_nIndex, current, MF_BYPOSITION);
    // Equal text ends here, so regular idle updates do not keep changing the menu.
    if (current == lpszText) return;
    // The item keeps its check mark and enabled state.
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    if (state == static_cast<UINT>(-1)) return;
    // These bits describe the item's kind or highlight and would clash with MF_STRING.
    state &= ~static_cast<UINT>(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP | MF_HILITE);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
  } else if (m_pOther != nullptr) {
    CString current;
    m_pOther->GetWindowText(current);
    if (current != lpszText) m_pOther->SetWindowText(lpszText);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  // Ids 0 and 0xFFFF stand for items without a command, such as separators and static texts.
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF || pTarget == nullptr) return FALSE;
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  // If no update handler called Enable, the item is enabled exactly when a command handler exists.
  // The non-null info keeps the second OnCmdMsg from running the command.
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    BOOL has_handler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
    Enable(has_handler);
  }
  // Reports the update handler's answer, not whether the item was enabled here.
  return handled;
}
