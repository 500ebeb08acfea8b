// Dialogs (modal, modeless and child) and dialog data exchange.
#pragma once

#include "afx_wnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless (or, with a WS_CHILD template, a child of pParentWnd). A null
  // parent makes the application's main window the owner.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  // The same from a template in memory.
  virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
  // Makes DoModal run the template in memory.
  BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);

  // Runs the dialog with its owner disabled; the thread's other windows keep
  // getting their messages. Returns what EndDialog was given, or -1 when
  // the dialog could not be made or was destroyed from outside.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  // Data exchange to the controls; TRUE moves the focus to the first control.
  virtual BOOL OnInitDialog();
  virtual void OnSetFont(CFont* pFont) {}
  // Validates (UpdateData), then ends with IDOK.
  virtual void OnOK();
  virtual void OnCancel();

  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Itself, then (commands only) the application.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT lpRect) const;

  LPCSTR m_lpszTemplateName = nullptr;
  LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  // The window that owns a modal dialog (its top-level parent) and whether
  // DoModal disabled it.
  HWND PreModal();
  void PostModal();
  // Creates the dialog window from the template (the one in memory first);
  // the object is attached to it before its first message.
  BOOL CreateDlg(HWND hWndParent);

  HWND m_hWndTop = nullptr;

  DECLARE_MESSAGE_MAP()
};

// The dialog procedure the library gives every dialog window: WM_INITDIALOG
// reaches OnInitDialog; everything else goes through the window's object.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The direction and the dialog of an exchange between members and controls.
class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;

  // The control of that id; a missing one throws CNotSupportedException.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Puts the focus back on the last control and throws CUserException.
  [[noreturn]] void Fail();
};

// Attaches rControl to the dialog's control nIDC (once).
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Between a member and the text of control nIDC. On saving, text that is not
// a number of the member's type gives a message and fails the exchange.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);  // also DWORD
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
