// QuenRemove: removes the package. A worker thread deletes the INF files of
// the device installation, the multimedia registrations and the service and
// kernel-driver keys, and hands the package's files to the run-once file
// remover; the dialog shows its status once a second.
//
// The status text is locked and the flags are atomic, as two threads share
// them; the dialog cannot be closed while the worker runs; the worker's end
// is carried out on the dialog's own thread. When the outside installer's
// uninstall program was started the dialog ends at once, leaving the screen
// to it; otherwise it stays with its last status and OK restarts the machine.
#include <windows.h>

#include <atomic>
#include <mutex>

#include "afxwin.h"
#include "remove_steps.h"
#include "resource.h"
#include "unique_handle.h"

namespace {

constexpr UINT kTimer = 1;
constexpr UINT kWorkDone = WM_APP + 1;

class CRemoveAboutDlg : public CDialog {
 public:
  CRemoveAboutDlg() : CDialog(IDD_ABOUTBOX) {}
};

class CRemoveDlg : public CDialog {
 public:
  CRemoveDlg() : CDialog(IDD_QUENREMOVE_DIALOG) {}

  void SetStatusText(const CString& text) {
    std::lock_guard lock(m_statusLock);
    m_pendingStatus = text;
    m_statusChanged = true;
  }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_STATUS, m_status); }
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnWorkDone(WPARAM started, LPARAM complete);
  DECLARE_MESSAGE_MAP()

 private:
  static DWORD WINAPI UninstallWorker(LPVOID dialog);
  void ShowStatus();
  void ShutdownSystem();

  CString m_status;
  std::mutex m_statusLock;
  CString m_pendingStatus;
  std::atomic<bool> m_statusChanged{false};
  std::atomic<bool> m_finished{false};
  k32::UniqueHandle m_worker;
};

BEGIN_MESSAGE_MAP(CRemoveDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_TIMER()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(kWorkDone, OnWorkDone)
END_MESSAGE_MAP()

BOOL CRemoveDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CMenu* menu = GetSystemMenu(FALSE)) {
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
  }
  HICON icon = ::LoadIconA(nullptr, IDI_APPLICATION);
  SetIcon(icon, TRUE);
  SetIcon(icon, FALSE);
  GetDlgItem(IDOK)->EnableWindow(FALSE);
  GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
  GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
  SetStatusText("UnInstalling Quenalto Files");
  ShowStatus();
  m_worker.reset(CreateThread(nullptr, 0, UninstallWorker, this, 0, nullptr));
  SetTimer(kTimer, 1000, nullptr);
  return TRUE;
}

void CRemoveDlg::ShowStatus() {
  {
    std::lock_guard lock(m_statusLock);
    m_status = m_pendingStatus;
    m_statusChanged = false;
  }
  UpdateData(FALSE);
}

DWORD WINAPI CRemoveDlg::UninstallWorker(LPVOID p) {
  auto* dlg = static_cast<CRemoveDlg*>(p);
  Sleep(1000);
  Installation where = LocateInstallation();
  CString windows = where.system_folder.Left(where.system_folder.ReverseFind('\\') + 1);
  DeleteMatchingInfFiles(windows + "inf", "oem*", "Quenalto");
  RemoveMmeDriverEntries();
  bool complete = RemoveServiceKeys();
  CString helper = CopyRunOnceHelper(where);
  // Registered and started only once the copy is there.
  complete = !helper.IsEmpty() && SetRunOnceEntry(helper) && complete;
  bool started = false;
  if (!helper.IsEmpty() && !where.uninstall_command.IsEmpty()) {
    dlg->SetStatusText("Running standard UnInstall");
    started = StartRunOnceHelper(helper, where);
  }
  dlg->SetStatusText("UnInstall nearly complete - You must now reboot this computer");
  dlg->PostMessage(kWorkDone, started, complete);
  return 0;
}

LRESULT CRemoveDlg::OnWorkDone(WPARAM started, LPARAM complete) {
  if (m_worker) {
    WaitForSingleObject(m_worker.get(), INFINITE);
    m_worker.reset();
  }
  m_finished = true;
  ShowStatus();
  if (!complete)
    AfxMessageBox("UnInstall could not complete: the service could not be removed or the files could not be "
                  "handed over for removal. Run UnInstall again as an administrator.");
  GetDlgItem(IDOK)->EnableWindow(TRUE);
  GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
  if (started) {
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    EndDialog(0);
  }
  return 0;
}

void CRemoveDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimer) return;
  if (m_statusChanged) ShowStatus();
}

void CRemoveDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CRemoveAboutDlg about;
    about.DoModal();
    return;
  }
  if ((nID & 0xFFF0) == SC_CLOSE && !m_finished) return;  // not while the worker runs
  CDialog::OnSysCommand(nID, lParam);
}

void CRemoveDlg::OnClose() {
  if (!m_finished) return;
  CDialog::OnClose();
}

void CRemoveDlg::OnCancel() {
  if (!m_finished) return;
  CDialog::OnCancel();
}

void CRemoveDlg::OnOK() {
  if (!m_finished) return;
  ShutdownSystem();
  CDialog::OnOK();
}

void CRemoveDlg::OnDestroy() {
  KillTimer(kTimer);
  CDialog::OnDestroy();
}

// Restarts the machine, as the last status asks; programs still running are
// asked to close, not forced.
void CRemoveDlg::ShutdownSystem() {
  k32::UniqueHandle token;
  CString message;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) {
    message.Format("OpenProcessToken err: %d", static_cast<int>(GetLastError()));
    AfxMessageBox(message);
  } else {
    TOKEN_PRIVILEGES privileges{};
    LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
    if (DWORD e = GetLastError(); e != ERROR_SUCCESS) {
      message.Format("AdjustTokenPrivileges err: %d", static_cast<int>(e));
      AfxMessageBox(message);
    }
  }
  if (!ExitWindowsEx(EWX_REBOOT, 0)) {
    message.Format("ExitWindowsEx err: %d", static_cast<int>(GetLastError()));
    AfxMessageBox(message);
  }
}

class CRemoveApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    AfxEnableControlContainer();
    Enable3dControls();
    CRemoveDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    return FALSE;
  }
};

CRemoveApp theApp;

}  // namespace
