// CWnd's wrappers of the window manager's calls.
#include <cstdio>
#include <cstring>

#include "thread_state.h"

namespace {

// For SetWindowPos() a null object gives handle 0, which has the same value as HWND_TOP; the
// z-order constants pass through with their special values.
HWND hwnd_of(const CWnd* pWnd) { return pWnd == nullptr ? nullptr : pWnd->m_hWnd; }

}  // namespace

// ---- styles ----

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }

DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }

// Clears bits first and then sets them, so a bit named in both ends up set. Style 0x50 with 0x10
// removed and 0x01 added gives 0x41. FALSE means that nothing changed, and the window is then not
// touched.
static BOOL modify_style(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags) {
  DWORD style = static_cast<DWORD>(::GetWindowLongA(hWnd, index));
  DWORD changed = (style & ~remove) | add;
  if (style == changed) return FALSE;
  ::SetWindowLongA(hWnd, index, static_cast<LONG>(changed));
  // Non-zero flags also make a SetWindowPos call that keeps place, size, order and activation.
  // Callers pass SWP_FRAMECHANGED to have a new border or caption take effect, as the system
  // caches frame data.
  if (flags != 0)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return modify_style(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return modify_style(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

// ---- messages ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  // Returns only after the window has handled the message, and handlers may destroy the window or
  // even the object before then.
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  // Returns before the message is handled, so anything its parameters point to must stay valid
  // until then.
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

// The children of a window, top of the z-order first.
static std::vector<HWND> children_of(HWND hWnd) {
  // The handles are copied into a list before callers act on them, because a handler that destroys
  // or reorders siblings would upset a walk along the live chain. The size limit bounds the walk
  // if the order changes during it.
  std::vector<HWND> out;
  for (HWND child = ::GetWindow(hWnd, GW_CHILD); child != nullptr && out.size() < 65536;
       child = ::GetWindow(child, GW_HWNDNEXT))
    out.push_back(child);
  return out;
}

// Sends to each child and, with bDeep, to that child's own descendants before going on to its next
// sibling. The window itself does not get the message.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  for (HWND child : children_of(m_hWnd)) {
    // An earlier message may have destroyed this child since the list was taken.
    if (!::IsWindow(child)) continue;
    if (bOnlyPerm) {
      // Calls the object directly instead of sending through the window, so only windows with a
      // permanent object are reached. Those without one are skipped, but the walk still goes down
      // into their children.
      if (CWnd* pWnd = FromHandlePermanent(child)) AfxCallWndProc(pWnd, child, message, wParam, lParam);
    } else {
      ::SendMessageA(child, message, wParam, lParam);
    }
    // Checked again, since the message just delivered may have destroyed the child.
    if (bDeep && ::IsWindow(child)) {
      // A borrowed object lets the method run on a window that has no object of its own. The
      // handle is never entered in the map and is taken out before the destructor runs.
      CWnd temp;
      temp.m_hWnd = child;
      temp.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
      temp.m_hWnd = nullptr;
    }
  }
}

// ---- text and font ----

void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString ? lpszString : ""); }

// nMaxCount includes the terminating null, so a buffer of 10 holds at most 9 characters and longer
// text is cut.
int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const {
  // The length leaves out the terminating null and may be larger than the real text. "Open" gives
  // 4 or more, and the copy below is allowed n + 1 characters to make room for the null.
  int n = ::GetWindowTextLengthA(m_hWnd);
  if (n <= 0) {
    rString.Empty();
    return;
  }
  ::GetWindowTextA(m_hWnd, rString.GetBuffer(n), n + 1);
  // Sets the string's length from the terminating null, which corrects a length that was estimated
  // too high.
  rString.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }

// A null font selects the system font. The control does not take over the font, so the caller must
// keep it alive while the control uses it.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
  // A control that uses the system font answers WM_GETFONT with 0, so the handle looked up here
  // can be null.
  return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

// ---- size and position ----

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  // Right and bottom lie just outside the rectangle, so plain differences give the size: (10, 10,
  // 60, 40) is 50 by 30.
  MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

// Without SWP_NOZORDER a null pWndInsertAfter moves the window to the top. Callers that want the
// order kept must pass the flag.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, hwnd_of(pWndInsertAfter), x, y, cx, cy, nFlags);
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
  // On failure the caller gets an empty rectangle and not leftover values.
  if (!::GetWindowRect(m_hWnd, lpRect)) *lpRect = RECT{0, 0, 0, 0};
}

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (!::GetClientRect(m_hWnd, lpRect)) *lpRect = RECT{0, 0, 0, 0};
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }

// A RECT is laid out as two points, left-top and right-bottom, so each corner can be converted in
// place as a POINT.
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }

void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

// Centres on the given window, otherwise on the parent of a child or the owner of a top-level
// window. All arithmetic is in screen coordinates.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  CRect mine;
  GetWindowRect(&mine);
  CRect around;
  HWND hWndCenter = hwnd_of(pAlternateOwner);
  if (hWndCenter == nullptr) hWndCenter = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : hwnd_of(GetOwner());
  // Centred on that window, or on the screen when there is none.
  if (hWndCenter == nullptr || !::GetWindowRect(hWndCenter, &around))
    around = CRect(0, 0, ::GetSystemMetrics(0 /* SM_CXSCREEN */), ::GetSystemMetrics(1));
  // Half of the spare room goes to each side: 200 wide in 800 gives (800 - 200) / 2 = 300 from the
  // left edge. A window wider than its surroundings gets a negative offset and sticks out equally
  // on both sides.
  int x = around.left + (around.Width() - mine.Width()) / 2;
  int y = around.top + (around.Height() - mine.Height()) / 2;
  // A child is positioned in its parent's client coordinates, so the screen position is converted
  // before it is used.
  if (GetStyle() & WS_CHILD) {
    CPoint p(x, y);
    ::ScreenToClient(::GetParent(m_hWnd), &p);
    x = p.x;
    y = p.y;
  }
  // The flags make the call ignore the zero size and the null insert-after window.
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- painting ----

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

// Covers the whole window with its frame, not just the client area. Like one from GetDC(), the
// context must be handed back with ReleaseDC() on the same window.
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }

// A null context gives 0, the same answer as a context that was not released.
int CWnd::ReleaseDC(CDC* pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

// Switching drawing back on does not by itself repaint what changed in the meantime; the caller
// invalidates the window afterwards.
void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, bRedraw); }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }

// A null rectangle marks the entire client area, just as Invalidate() does. Painting follows later
// with WM_PAINT, or at once through UpdateWindow().
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }

void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }

// ---- state ----

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
// The result tells the state before the call: non-zero if the window was disabled. It does not
// report success.
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
// Returns the window that had the focus before. As with the other calls here that go through
// FromHandle(), the object may be a temporary one and must not be stored for later; null means
// there was no such window.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* PASCAL CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* PASCAL CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* PASCAL CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* PASCAL CWnd::GetCapture() { return FromHandle(::GetCapture()); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }

CWnd* PASCAL CWnd::FindWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName) {
  // A null class or title matches any. Only top-level windows are searched, and one of another
  // program comes back as a temporary object.
  return FromHandle(::FindWindowA(lpszClassName, lpszWindowName));
}

// ---- relations ----

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  // A null new parent makes the desktop the parent. The result is the previous parent, and the
  // WS_CHILD and WS_POPUP styles are not adjusted.
  return FromHandle(::SetParent(m_hWnd, hwnd_of(pWndNewParent)));
}

CWnd* CWnd::GetOwner() const {
  // A child window has no owner in the system's sense, so its parent stands in for one.
  if (GetStyle() & WS_CHILD) return GetParent();
  return FromHandle(reinterpret_cast<HWND>(::GetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT)));
}

void CWnd::SetOwner(CWnd* pOwnerWnd) {
  // Nothing happens for a child window: on a child the same slot would replace its parent.
  if (!(GetStyle() & WS_CHILD))
    ::SetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hwnd_of(pOwnerWnd)));
}

CWnd* CWnd::GetTopLevelParent() const {
  if (m_hWnd == nullptr) return nullptr;
  HWND hWnd = m_hWnd;
  // Climbs only while the window is a child, so a button in a panel in a dialog gives the dialog,
  // and a top-level window gives itself. Owners of popups are not followed.
  for (int steps = 0; steps < 4096 && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD); ++steps) {
    HWND parent = ::GetParent(hWnd);
    if (parent == nullptr) break;
    hWnd = parent;
  }
  return FromHandle(hWnd);
}

// Searches outward from the parent, so a frame never finds itself.
CFrameWnd* CWnd::GetParentFrame() const {
  if (m_hWnd == nullptr) return nullptr;
  for (CWnd* p = GetParent(); p != nullptr; p = p->GetParent()) {
    // Temporary objects are plain windows or control wrappers, so only a frame with a permanent
    // object passes this cast.
    if (auto* frame = dynamic_cast<CFrameWnd*>(p)) return frame;
    // Tested after the cast, so that a top-level frame is still found while the search does not go
    // on to the owner of a top-level window.
    if (!(p->GetStyle() & WS_CHILD)) break;
  }
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  if (m_hWnd == nullptr) return nullptr;
  // The search may begin with this window itself. The const is cast away because the result is a
  // non-const pointer.
  CFrameWnd* frame = dynamic_cast<CFrameWnd*>(const_cast<CWnd*>(this));
  if (frame == nullptr) frame = GetParentFrame();
  // Moves from frame to enclosing frame until no further one is found, so a frame nested in
  // another yields the outer one.
  while (frame != nullptr) {
    CFrameWnd* outer = frame->GetParentFrame();
    if (outer == nullptr) break;
    frame = outer;
  }
  return frame;
}

CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetWindow(m_hWnd, GW_CHILD)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }

BOOL CWnd::IsChild(const CWnd* pWnd) const {
  HWND other = hwnd_of(pWnd);
  // A null object or missing window is never a child. Otherwise the test covers descendants at any
  // depth, not just direct children.
  if (other == nullptr || m_hWnd == nullptr) return FALSE;
  return ::IsChild(m_hWnd, other);
}

int CWnd::GetDlgCtrlID() const { return static_cast<int>(::GetWindowLongPtrA(m_hWnd, GWLP_ID)); }

// Returns the previous ID, where 0 can mean either a failure or an old ID of 0.
int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID)); }

// ---- dialog items ----

static HWND dlg_item(HWND hWnd, int nID) { return hWnd ? ::GetDlgItem(hWnd, nID) : nullptr; }

// The result may be a temporary object of the control's wrapper class. It can be cast to that
// wrapper but must not be kept; SubclassDlgItem() makes a lasting link.
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(dlg_item(m_hWnd, nID)); }

void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = dlg_item(m_hWnd, nID); }

// 0 is returned for a real zero as well as for text that is no number; only *lpTrans tells them
// apart. With bSigned FALSE a leading minus sign makes the conversion fail.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }

int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const {
  return static_cast<int>(::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  // Emptied first, so that a missing item leaves an empty string and a length of 0 instead of the
  // old contents.
  rString.Empty();
  if (CWnd* item = GetDlgItem(nID)) item->GetWindowText(rString);
  return rString.GetLength();
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }

UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

// Both ends of the ID range are included. With 1001 to 1003 and 1002 checked, the loop tests 1001
// and then returns 1002. No checked button, or a first ID above the last, gives 0.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (IsDlgButtonChecked(id)) return id;
  return 0;
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = dlg_item(m_hWnd, nID);
  // A missing item gives 0, which cannot be told apart from a control that answered 0.
  if (item == nullptr) return 0;
  return ::SendMessageA(item, message, wParam, lParam);
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, hwnd_of(pWndCtl), bPrevious));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return FromHandle(::GetNextDlgGroupItem(m_hWnd, hwnd_of(pWndCtl), bPrevious));
}

// TRUE means that the message has been fully processed, often as keyboard navigation; the caller
// must not translate or dispatch it again.
BOOL CWnd::IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageA(m_hWnd, lpMsg); }

// ---- menus ----

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

// A null menu removes the current one. The replaced menu is not destroyed, so whoever holds it
// remains responsible for it.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }

void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

// With bRevert TRUE the window goes back to the standard system menu and the system returns a null
// handle.
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

// ---- timers, icons, message boxes, scroll bars ----

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  // Without a callback the timer arrives as WM_TIMER and can be handled in OnTimer(). Reusing an
  // ID on the same window replaces the running timer.
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

// A WM_TIMER already in the queue is not removed, so a handler can still run once after this.
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  // The result is the icon set before, or null. Neither icon is freed here.
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? 1 : 0, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const { return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon ? 1 : 0)); }

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  // The application's name is filled in because the system would title a box without a caption
  // "Error".
  if (lpszCaption == nullptr) lpszCaption = AfxGetAppName();
  return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
  // Both limits are set to 0 on failure, so neither pointer may be null.
  if (!::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos)) *lpMinPos = *lpMaxPos = 0;
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }

// ---- data exchange ----

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  // TRUE moves values from the controls into the members, FALSE from the members into the
  // controls. The direction travels in dx to DoDataExchange().
  CDataExchange dx(this, bSaveAndValidate);
  try {
    // An exchange step that rejects its input throws, which skips the remaining steps. Members
    // stored by earlier steps keep their new values even though the result is FALSE.
    DoDataExchange(&dx);
    return TRUE;
  } catch (CUserException* e) {
    // The exception ends here and becomes a plain FALSE. Other exception types pass through to the
    // caller, which in a message handler means up to AfxCallWndProc().
    e->Delete();
  } catch (CNotSupportedException* e) {
    e->Delete();
  }
  return FALSE;
}
