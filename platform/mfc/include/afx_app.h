// The application: its thread with the message loop, idle processing and the
// PreTranslateMessage walk; the command line; the profile in the registry;
// the document templates; and the program's entry.
#pragma once

#include <vector>

#include "afx_cmdtarget.h"
#include "afx_wnd.h"

class CDocTemplate;
class CDocument;

// What the command line asks the program to do.
class CCommandLineInfo : public CObject {
 public:
  CCommandLineInfo() = default;
  ~CCommandLineInfo() override = default;

  // One argument; flags ("/x" or "-x") come without their switch character.
  virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, AppRegister, FileNothing = -1 };
  int m_nShellCommand = FileNew;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;
};

// The document templates of an application.
class CDocManager : public CObject {
 public:
  CDocManager() = default;
  // Deletes the templates.
  ~CDocManager() override;

  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  int GetDocumentCount() const;
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL bEndSession);
  // A new document of the (only or first) template; FALSE when there is no template.
  void OnFileNew();
  CDocument* OpenDocumentFile(LPCSTR lpszFileName);

 private:
  std::vector<CDocTemplate*> m_templates;
};

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread() = default;
  ~CWinThread() override = default;

  CWnd* m_pMainWnd = nullptr;    // destroying it ends the message loop
  CWnd* m_pActiveWnd = nullptr;
  BOOL m_bAutoDelete = FALSE;
  DWORD m_nThreadID = 0;
  MSG m_msgCur{};                // the message being handled by the loop

  // The main window; without one, the thread's active window.
  virtual CWnd* GetMainWnd();

  virtual BOOL InitInstance() { return FALSE; }
  // The message loop: idle processing while the queue is empty, then every
  // message through PumpMessage, until WM_QUIT; returns ExitInstance().
  virtual int Run();
  // The walk from the message's window up to the main window (see
  // CWnd::WalkPreTranslateTree); TRUE when some window handled it.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Idle processing: TRUE while there is more to do for a higher count.
  virtual BOOL OnIdle(LONG lCount);
  virtual int ExitInstance();
  // Whether the message should start a new round of idle processing.
  virtual BOOL IsIdleMessage(MSG* pMsg);
  // Takes one message (waiting for it), pre-translates and dispatches it;
  // FALSE for WM_QUIT.
  virtual BOOL PumpMessage();

 private:
  POINT m_ptCursorLast{-1, -1};
  UINT m_nMsgLast = 0;
};

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  // The application object of the process (one at a time). The name, when
  // given, is the application's name; otherwise the string resource
  // AFX_IDS_APP_TITLE or the program's file name gives it.
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;

  HINSTANCE m_hInstance = nullptr;
  HINSTANCE m_hPrevInstance = nullptr;
  LPSTR m_lpCmdLine = nullptr;     // the command line after the program name
  int m_nCmdShow = SW_SHOWNORMAL;
  // Allocated with malloc; a program may free one and put its own in its place.
  LPCSTR m_pszAppName = nullptr;
  LPCSTR m_pszExeName = nullptr;
  LPCSTR m_pszProfileName = nullptr;
  LPCSTR m_pszRegistryKey = nullptr;
  LPCSTR m_pszHelpFilePath = nullptr;
  CDocManager* m_pDocManager = nullptr;

  virtual BOOL InitApplication();
  int Run() override;
  BOOL OnIdle(LONG lCount) override;
  int ExitInstance() override;

  // ---- document templates and the shell's command ----
  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
  // Splits m_lpCmdLine and hands each argument to rCmdInfo.ParseParam.
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  // FileNew makes the first document with its frame and view; FALSE when
  // that fails (no main window). FileNothing does nothing; the others fail.
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
  void CloseAllDocuments(BOOL bEndSession);
  BOOL SaveAllModified();
  virtual void HideApplication();

  // ---- the profile: HKEY_CURRENT_USER\Software\<key>\<profile name> ----
  // The profile name becomes the application's name.
  void SetRegistryKey(LPCSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  // Keys to close with RegCloseKey; null when there is no registry key or
  // the key cannot be made.
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(LPCSTR lpszSection);
  // A REG_DWORD of the section; nDefault when it or the section is missing
  // or of another type, or when the application has no registry key.
  UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
  CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
  // A null entry deletes the section, a null value deletes the entry.
  BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
  void LoadStdProfileSettings(UINT nMaxMRU = 4) {}

  // ---- resources ----
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadIcon(LPCSTR lpszResourceName) const;
  HICON LoadStandardIcon(LPCSTR lpszIconName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const;

  // ---- the rest of the classic start-up calls ----
  BOOL Enable3dControls() { return TRUE; }
  BOOL Enable3dControlsStatic() { return TRUE; }
  void SetDialogBkColor(COLORREF clrCtlBk = RGB(192, 192, 192), COLORREF clrCtlText = RGB(0, 0, 0)) {}

  // The message box behind AfxMessageBox: the application's name as caption,
  // the main window as owner, and an icon by the button set when none is given.
  virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  // ---- standard commands ----
  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();
  afx_msg void OnAppExit();
  afx_msg void OnAppAbout() {}

 protected:
  DECLARE_MESSAGE_MAP()
};

// ---- the application globals ----
CWinApp* AFXAPI AfxGetApp();
CWinThread* AFXAPI AfxGetThread();
CWnd* AFXAPI AfxGetMainWnd();
LPCSTR AFXAPI AfxGetAppName();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
void AFXAPI AfxEnableControlContainer();
// Frees the temporary objects FromHandle made on this thread.
void AFXAPI AfxUnlockTempMaps();
// Takes one message of the calling thread and gives it to the thread's
// PreTranslateMessage, TranslateMessage and DispatchMessage; FALSE for WM_QUIT.
BOOL AFXAPI AfxPumpMessage();
void AFXAPI AfxPostQuitMessage(int nExitCode);
// A window class of the library's procedure with these attributes; the same
// attributes give the same name.
LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                  HICON hIcon = nullptr);

int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// The program's start: the application object's InitApplication,
// InitInstance and Run (ExitInstance when InitInstance fails). A CProcessExit
// from AfxExitProcess ends it with that code.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// Standard string and command ids.
#define AFX_IDS_APP_TITLE 0xE000
#define AFX_IDS_UNTITLED 0xE001
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF
