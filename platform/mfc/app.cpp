// The application object, its message loop and idle processing, the
// program's entry and the application-wide calls.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

#include <commctrl.h>

#include "command_line.h"
#include "system_calls.h"
#include "thread_state.h"

namespace {

// Set by the CWinApp constructor and cleared by its destructor. The Afx calls below test it for
// null, as they may run without an application object.
CWinApp* g_app = nullptr;
// Null means that resources come from the instance handle; see AfxGetResourceHandle.
HINSTANCE g_resources = nullptr;

// The copy comes from malloc, so it must be released with free, as free_text does, and not with
// delete.
char* duplicate(const char* text) { return text ? strdup(text) : nullptr; }

void free_text(LPCSTR& text) {
  std::free(const_cast<char*>(text));
  text = nullptr;
}

// The program's file name without folder and extension.
std::string exe_name() {
  char path[MAX_PATH] = {};
  // On failure the length is 0 and the name comes out empty.
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string name(path, n);
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  // Only the last extension goes: "C:\Games\a.b.exe" gives "a.b". A dot in first place is kept, so
  // the name is not cut to nothing.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

// ---- message pumping ----

namespace afx {

// Handles one message and copies it to msg, so that the caller can pass it on to is_idle_message.
// False means that its loop should end.
bool pump_message(MSG& msg) {
  CWinThread* thread = AfxGetThread();
  if (thread != nullptr) {
    BOOL more = thread->PumpMessage();
    // Copied even when PumpMessage answers FALSE, so the caller then sees the message that ended
    // the loop.
    msg = thread->m_msgCur;
    return more;
  }
  // GetMessage answers 0 for WM_QUIT and -1 for an error. Both must end the loop, so a plain test
  // for nonzero would not do.
  if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) return false;
  ::TranslateMessage(&msg);
  ::DispatchMessageA(&msg);
  return true;
}

bool is_idle_message(MSG& msg) {
  CWinThread* thread = AfxGetThread();
  if (thread != nullptr) return thread->IsIdleMessage(&msg);
  // Without a thread object there is no last pointer position to compare with, so mouse moves
  // count as idle messages here.
  return msg.message != WM_PAINT && msg.message != WM_SYSTIMER;
}

}  // namespace afx

BOOL AFXAPI AfxPumpMessage() {
  MSG msg;
  return afx::pump_message(msg);
}

void AFXAPI AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

// ---- CWinThread ----

CWnd* CWinThread::GetMainWnd() {
  // The active window comes before the main window. Callers that need the frame itself read
  // m_pMainWnd instead, as OnIdle does.
  if (m_pActiveWnd != nullptr) return m_pActiveWnd;
  if (m_pMainWnd != nullptr) return m_pMainWnd;
  return CWnd::GetActiveWindow();
}

// Alternates between idle rounds while the queue is empty and pumping while it is not. Once OnIdle
// answers FALSE, the loop blocks inside PumpMessage until a message comes.
int CWinThread::Run() {
  bool idle = true;
  LONG idle_count = 0;
  for (;;) {
    while (idle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
      // The count rises with each round, 0, 1, 2 and so on, and tells OnIdle which work is due.
      if (!OnIdle(idle_count++)) idle = false;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      // A message that may have changed something starts the idle rounds again from 0, so the user
      // interface is brought up to date after it.
      if (IsIdleMessage(&m_msgCur)) {
        idle = true;
        idle_count = 0;
      }
    } while (::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
  }
}

// Leaves the message in m_msgCur, where Run, IsIdleMessage and ExitInstance read it afterwards.
// The WM_QUIT made up for a failed read has wParam 0, so the exit code is then 0.
BOOL CWinThread::PumpMessage() {
  BOOL got = ::GetMessageA(&m_msgCur, nullptr, 0, 0);
  if (got == 0) return FALSE;  // WM_QUIT
  if (got < 0) {
    // The thread has no queue to read: nothing can arrive any more.
    m_msgCur = MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}};
    return FALSE;
  }
  // TRUE from PreTranslateMessage means that the message is used up. Dispatching it as well would
  // handle the same key or click twice.
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  CWnd* pMainWnd = GetMainWnd();
  HWND hWndMain = pMainWnd ? pMainWnd->m_hWnd : nullptr;
  if (CWnd::WalkPreTranslateTree(hWndMain, pMsg)) return TRUE;
  // A window outside the main window's tree (a modeless window of no owner)
  // still gets the main window's accelerators, last.
  if (pMainWnd == nullptr || hWndMain == nullptr || pMsg->hwnd == nullptr) return FALSE;
  // The bound ends the walk even if the chain of parents does not.
  int steps = 0;
  // A window inside the main window's tree ends here with FALSE, because the walk above has
  // already covered the main window for it.
  for (HWND h = pMsg->hwnd; h != nullptr && steps < 4096; h = ::GetParent(h), ++steps)
    if (h == hWndMain) return FALSE;
  return pMainWnd->PreTranslateMessage(pMsg);
}

// Round 0 refreshes the command user interface, and later rounds release the temporary wrapper
// objects. A pointer to such a wrapper must therefore not be kept across idle time.
BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    CWnd* pMainWnd = m_pMainWnd;
    if (pMainWnd != nullptr && pMainWnd->m_hWnd != nullptr && pMainWnd->IsWindowVisible()) {
      AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
  } else {
    AfxUnlockTempMaps();
  }
  // FALSE for 0 and above, so a plain thread gets one idle round. CWinApp::OnIdle ignores this
  // result and returns its own.
  return lCount < 0;
}

// At the end of Run the current message is WM_QUIT, whose wParam is the code given to
// PostQuitMessage.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

// Two WM_MOUSEMOVE messages in a row at (10, 20) answer TRUE and then FALSE. Without this,
// repeated moves from a resting pointer would keep starting idle rounds.
BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // The same pointer position again starts no idle round.
    if (m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y && pMsg->message == m_nMsgLast)
      return FALSE;
    m_ptCursorLast = pMsg->pt;
    m_nMsgLast = pMsg->message;
    return TRUE;
  }
  // Painting and system timer messages come without any user action, so they start no idle work.
  return pMsg->message != WM_PAINT && pMsg->message != WM_SYSTIMER;
}

// ---- CWinApp ----

CWinApp::CWinApp(LPCSTR lpszAppName) {
  if (lpszAppName != nullptr) m_pszAppName = duplicate(lpszAppName);
  g_app = this;
  afx::thread_state().thread = this;
  m_nThreadID = GetCurrentThreadId();
}

// Frees the text members with free, so whatever is stored in them must come from malloc or strdup.
// A string literal there would break this.
CWinApp::~CWinApp() {
  delete m_pDocManager;
  m_pDocManager = nullptr;
  free_text(m_pszAppName);
  free_text(m_pszExeName);
  free_text(m_pszProfileName);
  free_text(m_pszRegistryKey);
  free_text(m_pszHelpFilePath);
  // Cleared only if still this object, so destroying an older one leaves a newer registration in
  // place.
  if (g_app == this) g_app = nullptr;
  if (afx::thread_state().thread == this) afx::thread_state().thread = nullptr;
}

BOOL CWinApp::InitApplication() {
  // The common controls' classes, for the dialogs of every program.
  InitCommonControls();
  // Must come before the application name is chosen, as that falls back on it.
  if (m_pszExeName == nullptr) m_pszExeName = duplicate(exe_name().c_str());
  if (m_pszAppName == nullptr) {
    CString title;
    // The name given to the constructor wins, then the title from the string resources, then the
    // program's file name.
    if (title.LoadString(AFX_IDS_APP_TITLE) && !title.IsEmpty())
      m_pszAppName = duplicate(title);
    else
      m_pszAppName = duplicate(m_pszExeName);
  }
  return TRUE;
}

int CWinApp::Run() {
  // Without a main window nothing would end the loop.
  if (m_pMainWnd == nullptr) AfxPostQuitMessage(0);
  return CWinThread::Run();
}

// Uses two rounds. Round 0 refreshes the user interface and the document templates and answers
// TRUE to ask for another; round 1 releases the temporary maps and answers FALSE, which lets Run
// block.
BOOL CWinApp::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    CWinThread::OnIdle(lCount);
    for (POSITION pos = GetFirstDocTemplatePosition(); pos != nullptr;)
      if (CDocTemplate* t = GetNextDocTemplate(pos)) t->OnIdle();
  } else if (lCount == 1) {
    CWinThread::OnIdle(lCount);
  }
  return lCount < 1;
}

int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  if (pTemplate == nullptr) return;
  // Made with the first template. A null manager therefore means that there are no templates, and
  // the document calls below answer for that case themselves.
  if (m_pDocManager == nullptr) m_pDocManager = new CDocManager;
  m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
  return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
  return m_pDocManager ? m_pDocManager->GetNextDocTemplate(pos) : nullptr;
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
  return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  // The command line lacks the program's name, so "x " fills the first place and the loop starts
  // at 1. For "/nologo a.txt" ParseParam gets "nologo" as a flag and then "a.txt" as the last,
  // plain parameter.
  std::vector<std::string> args = k32::split_command_line(std::string("x ") + (m_lpCmdLine ? m_lpCmdLine : ""));
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The test for empty comes first, because a quoted empty argument has no first character.
    bool flag = !a.empty() && (a[0] == '/' || a[0] == '-');
    rCmdInfo.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // The message map is asked first, so a program's own ID_FILE_NEW handler takes the place of
      // OnFileNew. Success is then judged by whether there is a main window.
      if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) OnFileNew();
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileNothing:
      return TRUE;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    default:
      // Printing, DDE and registration are not offered.
      return FALSE;
  }
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  if (m_pDocManager) m_pDocManager->CloseAllDocuments(bEndSession);
}

// Without documents nothing is unsaved, so the answer is TRUE and closing may go on.
BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }

void CWinApp::HideApplication() {
  if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr) m_pMainWnd->ShowWindow(SW_HIDE);
}

void CWinApp::OnFileNew() {
  if (m_pDocManager) m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen() {
  // Document files are not offered: there is nothing to open.
}

void CWinApp::OnAppExit() {
  // WM_CLOSE goes through the main window's own handling, which may ask the user or refuse.
  // Quitting directly is for the case without a window.
  if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr)
    m_pMainWnd->SendMessage(WM_CLOSE);
  else
    AfxPostQuitMessage(0);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCEA(nIDResource)); }
HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const {
  return ::LoadIconA(AfxGetResourceHandle(), lpszResourceName);
}
// A null instance selects the system's predefined icons instead of the program's resources.
HICON CWinApp::LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIconA(nullptr, lpszIconName); }
HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
  return ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}
HCURSOR CWinApp::LoadStandardCursor(LPCSTR lpszCursorName) const {
  return ::LoadCursorA(nullptr, lpszCursorName);
}

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT) {
  // An icon chosen by the caller is kept. Otherwise MB_YESNO gets the question mark and MB_OK the
  // exclamation mark, while types such as MB_RETRYCANCEL stay without one.
  if ((nType & MB_ICONMASK) == 0) {
    switch (nType & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
        nType |= MB_ICONEXCLAMATION;
        break;
      case MB_YESNO:
      case MB_YESNOCANCEL:
        nType |= MB_ICONQUESTION;
        break;
      default:
        break;
    }
  }
  HWND owner = nullptr;
  // The handle may belong to a window that is already destroyed, so it is checked before it
  // becomes the owner.
  if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd != nullptr && ::IsWindow(main->m_hWnd))
    owner = main->m_hWnd;
  return ::MessageBoxA(owner, lpszPrompt ? lpszPrompt : "", AfxGetAppName(), nType);
}

// ---- CCommandLineInfo ----

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL) {
  if (pszParam == nullptr) return;
  // Flags are compared without regard to case, and unknown ones are passed over silently.
  if (bFlag) {
    if (strcasecmp(pszParam, "Embedding") == 0) {
      m_bRunEmbedded = TRUE;
      m_bShowSplash = FALSE;
    } else if (strcasecmp(pszParam, "Automation") == 0) {
      m_bRunAutomated = TRUE;
      m_bShowSplash = FALSE;
    } else if (strcasecmp(pszParam, "Unregister") == 0 || strcasecmp(pszParam, "Unregserver") == 0) {
      m_nShellCommand = AppUnregister;
    } else if (strcasecmp(pszParam, "Register") == 0 || strcasecmp(pszParam, "Regserver") == 0) {
      m_nShellCommand = AppRegister;
    } else if (strcasecmp(pszParam, "nologo") == 0) {
      m_bShowSplash = FALSE;
    }
    return;
  }
  // The first plain parameter becomes the file name and later ones are ignored.
  if (m_strFileName.IsEmpty()) {
    m_strFileName = pszParam;
    // A command set by an earlier flag is kept: "/register a.txt" stays AppRegister.
    if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
  }
}

// ---- the globals ----

CWinApp* AFXAPI AfxGetApp() { return g_app; }

// A thread without its own thread object falls back on the application object.
CWinThread* AFXAPI AfxGetThread() {
  CWinThread* thread = afx::thread_state().thread;
  return thread ? thread : g_app;
}

CWnd* AFXAPI AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}

LPCSTR AFXAPI AfxGetAppName() {
  if (g_app != nullptr && g_app->m_pszAppName != nullptr) return g_app->m_pszAppName;
  // Built on first use and kept until the program ends, so the returned pointer stays valid.
  static const std::string name = exe_name();
  return name.c_str();
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
  if (g_app != nullptr && g_app->m_hInstance != nullptr) return g_app->m_hInstance;
  return GetModuleHandleA(nullptr);
}

HINSTANCE AFXAPI AfxGetResourceHandle() { return g_resources ? g_resources : AfxGetInstanceHandle(); }

// Passing null goes back to the instance handle.
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) { g_resources = hInstResource; }

// Returns a window class name made from the arguments, so equal arguments share one class. Style 3
// with no handles gives "Afx:3:0:0:0:0". The result is null if registration fails.
LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex mutex;
  static std::map<std::string, std::string> registered;
  char name[96];
  std::snprintf(name, sizeof name, "Afx:%x:%x:%lx:%lx:%lx", static_cast<unsigned>(nClassStyle), 0u,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hCursor)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hbrBackground)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hIcon)));
  // Held from the lookup to the insertion, so two threads cannot both register the same name.
  std::lock_guard lock(mutex);
  auto it = registered.find(name);
  if (it != registered.end()) return it->second.c_str();
  WNDCLASSA wc{};
  wc.style = nClassStyle;
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hIcon = hIcon;
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.lpszClassName = name;
  // A class that exists already is accepted, as its name stands for the same style and handles. A
  // real failure is not stored, so a later call tries again.
  if (!::RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  // Map entries do not move when others are added, so the pointer handed out stays valid.
  return registered.emplace(name, name).first->second.c_str();
}

int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return ::MessageBoxA(nullptr, lpszText ? lpszText : "", AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  // With a help id of -1 the prompt's own id serves as the help id.
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
  return ::MessageBoxA(nullptr, text, AfxGetAppName(), nType);
}

// Runs the program: fills in the start values, then calls InitApplication, InitInstance and Run in
// that order. The application object must exist before this call; without one the result is -1.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;
  try {
    app->m_hInstance = hInstance ? hInstance : GetModuleHandleA(nullptr);
    app->m_hPrevInstance = hPrevInstance;
    app->m_lpCmdLine = lpCmdLine ? lpCmdLine : const_cast<LPSTR>("");
    app->m_nCmdShow = nCmdShow;
    if (!app->InitApplication()) return app->ExitInstance();
    // A failed start never enters the message loop. A main window that was already made is
    // destroyed first.
    if (!app->InitInstance()) {
      if (app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd != nullptr) app->m_pMainWnd->DestroyWindow();
      return app->ExitInstance();
    }
    return app->Run();
  } catch (const CProcessExit& exit) {
    // Ends the program with the code the exception carries, and skips ExitInstance.
    return static_cast<int>(exit.m_nExitCode);
  } catch (CException* e) {
    // What a start or a loop outside any handler failed with is told, not a crash.
    char text[512] = {};
    if (!e->GetErrorMessage(text, sizeof text) || text[0] == 0)
      std::snprintf(text, sizeof text, "%s", "The program could not go on and ends.");
    // The text is already copied into the local buffer, so the exception can go before the box is
    // shown.
    e->Delete();
    AfxMessageBox(text, MB_OK | MB_ICONHAND);
    return -1;
  }
}
