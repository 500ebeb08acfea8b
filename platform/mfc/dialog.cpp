// CDialog: dialogs from templates, modal with the library's own loop,
// modeless, and as children of other windows.
#include "system_calls.h"
#include "thread_state.h"

// Runs dialogs built from a template resource or a template in memory. The creating methods and
// the modal run all meet in CreateDlg, which ties the C++ object to its window at the first
// message through AfxDlgProc, or by subclassing afterwards. A modal run disables the owner,
// creates the dialog, loops until EndDialog, then gives activation back and destroys the window.
// Keys are offered to the frame before the dialog, commands to the application after it.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  // The two destruction messages are left out so that a window on its way out cannot take the
  // object still waiting to be attached.
  if (pWnd == nullptr && message != WM_DESTROY && message != WM_NCDESTROY) {
    // The dialog of a CDialog being created: attached at its first message
    // and from then on reached through the library's procedure.
    pWnd = afx::attach_creating(hWnd);
    if (pWnd != nullptr) {
      auto old = reinterpret_cast<WNDPROC>(
          ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
      // Keeping AfxWndProc as its own super procedure would make unhandled messages call it
      // without end.
      if (old != &AfxWndProc) pWnd->m_pfnSuper = old;
    }
  }
  if (message == WM_INITDIALOG) {
    if (auto* dialog = dynamic_cast<CDialog*>(pWnd)) {
      // An exception must not unwind through the system's dialog code that called this procedure,
      // so it ends here.
      try {
        return dialog->OnInitDialog();
      } catch (CException* e) {
        e->Delete();
        return FALSE;
      }
    }
    // TRUE lets the system put the focus on the default control.
    return TRUE;
  }
  return FALSE;
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Only the pointer is kept, so the name must stay valid until the dialog is created.
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

BOOL CDialog::CreateDlg(HWND hWndParent) {
  // An object serves one window at a time: with a window still attached, creation is refused.
  if ((m_lpszTemplateName == nullptr && m_lpDialogTemplate == nullptr) || m_hWnd != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The previous hook is put back below, so a dialog may be created while another window is being
  // created.
  CWnd* previous = afx::hook_window_create(this);
  // A template in memory wins over a resource name when both are set.
  HWND hWnd = m_lpDialogTemplate != nullptr
                  ? ::CreateDialogIndirectParamA(AfxGetResourceHandle(), m_lpDialogTemplate, hWndParent, &AfxDlgProc, 0)
                  : ::CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName, hWndParent, &AfxDlgProc, 0);
  bool attached = afx::unhook_window_create(previous);
  if (hWnd == nullptr) {
    // A dialog destroyed during its creation went through OnNcDestroy.
    if (attached && m_hWnd != nullptr) Detach();
    return FALSE;
  }
  // If no message attached the object during creation, it is attached now; a window without its
  // object is of no use and is destroyed.
  if (!attached && !SubclassWindow(hWnd)) {
    ::DestroyWindow(hWnd);
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDHelp = nIDTemplate;
  return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (pParentWnd == nullptr) pParentWnd = AfxGetMainWnd();
  m_pParentWnd = pParentWnd;
  return CreateDlg(pParentWnd ? pParentWnd->m_hWnd : nullptr);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  if (lpDialogTemplate == nullptr) return FALSE;
  m_lpDialogTemplate = lpDialogTemplate;
  if (pParentWnd == nullptr) pParentWnd = AfxGetMainWnd();
  m_pParentWnd = pParentWnd;
  return CreateDlg(pParentWnd ? pParentWnd->m_hWnd : nullptr);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  if (lpDialogTemplate == nullptr) return FALSE;
  // Only the pointer is stored; the template must live until DoModal has created the dialog.
  m_lpDialogTemplate = lpDialogTemplate;
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  return TRUE;
}

// Finds the window to disable. It is the top-level parent, because disabling only a child would
// leave the rest of its frame usable.
HWND CDialog::PreModal() {
  CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  if (parent == nullptr || parent->m_hWnd == nullptr || !::IsWindow(parent->m_hWnd)) return nullptr;
  CWnd* top = parent->GetTopLevelParent();
  return top ? top->m_hWnd : parent->m_hWnd;
}

void CDialog::PostModal() {}

INT_PTR CDialog::DoModal() {
  if ((m_lpszTemplateName == nullptr && m_lpDialogTemplate == nullptr) || m_hWnd != nullptr) return -1;
  HWND owner = PreModal();
  bool enable_owner = false;
  // An owner that was already disabled is not enabled at the end either, so nested modal dialogs
  // leave each other's state alone.
  if (owner != nullptr && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    enable_owner = true;
  }
  // The result stays -1 when creation fails. It is set before CreateDlg because OnInitDialog may
  // already end the dialog with a result.
  m_nModalResult = -1;
  m_nFlags |= WF_CONTINUEMODAL;
  if (CreateDlg(owner)) {
    // EndDialog inside OnInitDialog ends the dialog before its loop.
    if (m_nFlags & WF_CONTINUEMODAL) {
      DWORD flags = MLF_SHOWONIDLE;
      if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOIDLEMSG;
      RunModalLoop(flags);
    }
    if (m_hWnd != nullptr) SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE |
                                                               SWP_NOACTIVATE | SWP_NOZORDER);
  }
  m_nFlags &= ~static_cast<UINT>(WF_CONTINUEMODAL | WF_MODALLOOP);
  // The owner is enabled before the dialog is destroyed; otherwise the system would find it
  // disabled and activate some other window.
  if (enable_owner && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (owner != nullptr && ::IsWindow(owner) && m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd)
    ::SetActiveWindow(owner);
  if (m_hWnd != nullptr) DestroyWindow();
  PostModal();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
  if (m_hWnd != nullptr) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
  // The first exchange fills the controls; a failure leaves them as they are.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // Failed validation keeps the dialog open with the user's input.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (m_hWnd == nullptr || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // The frame's accelerators go first: the dialog manager would take the keys.
  if (CFrameWnd* frame = GetTopLevelFrame(); frame != nullptr && frame->PreTranslateMessage(pMsg)) return TRUE;
  // Only keys meant for this dialog or its children go to the dialog manager.
  if (pMsg->hwnd != m_hWnd && !IsChild(CWnd::FromHandle(pMsg->hwnd))) return FALSE;
  return IsDialogMessage(pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The dialog's own handlers come first; only commands and their updates, with ids below 0xF000,
  // go on to the application.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Commands a dialog does not handle may be the application's.
  if ((nCode != CN_COMMAND && static_cast<UINT>(nCode) != CN_UPDATE_COMMAND_UI) || nID >= 0xF000) return FALSE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDialog::NextDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  // A last parameter of 1 makes the message read the first as a window handle; with 0 it means
  // next (0) or previous (1).
  if (pWndCtrl != nullptr) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}
void CDialog::SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }
// Converts dialog units to pixels in place.
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
