// The common file dialogs, and property sheets with their pages.
//
// The sheet is the library's own window: a tab control with one tab per
// page, and the active page's dialog inside it. Pages are made when they are
// first shown, from their templates turned into child dialogs; pages can be
// added and removed before and after the sheet's window exists.
#pragma once

#include <commdlg.h>

#include <vector>

#include "afxcmn.h"
#include "afxwin.h"

#ifndef PSH_USEHICON
#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSP_DEFAULT 0x00000000
#define PSP_USETITLE 0x00000008
#define PSP_HASHELP 0x00000020

typedef struct _PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCSTR pszTemplate;
  HICON hIcon;
  LPCSTR pszTitle;  // the tab's text with PSP_USETITLE
  DLGPROC pfnDlgProc;
  LPARAM lParam;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA;
typedef PROPSHEETPAGEA PROPSHEETPAGE;

typedef struct _PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  HICON hIcon;       // the sheet's icon with PSH_USEHICON
  LPCSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA;
typedef PROPSHEETHEADERA PROPSHEETHEADER;
#endif

// The id of a sheet's tab control.
#define AFX_IDC_TAB_CONTROL 0x3020

// The open and save dialogs. The filter is written as pairs of a text and
// its patterns, each ended by '|', the whole ended by a second '|'
// ("Presets Files (*.prs)|*.prs|All files(*.*)|*.*||").
class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);

  OPENFILENAME m_ofn{};

  // IDOK with the chosen file, IDCANCEL when the dialog was cancelled or failed.
  INT_PTR DoModal() override;
  CString GetPathName() const;   // the whole path
  CString GetFileName() const;   // its last part
  CString GetFileExt() const;    // the extension without its dot, or empty
  CString GetFileTitle() const;  // the last part without its extension

 protected:
  BOOL m_bOpenFileDialog;
  CString m_strDefExt;
  CString m_strFilter;  // with '\0' where the filter had '|'
  char m_szFileName[MAX_PATH] = {};
  char m_szFileTitle[64] = {};
};

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  CPropertyPage();
  // nIDCaption: a string resource for the tab; 0 takes the template's caption.
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
  ~CPropertyPage() override;
  void Construct(UINT nIDTemplate, UINT nIDCaption = 0);

  PROPSHEETPAGE m_psp{};

  // The page is being shown: the first time after it was made, later with
  // the members put back into the controls. FALSE refuses the page.
  virtual BOOL OnSetActive();
  // Another page is to be shown: the controls are validated into the
  // members. FALSE keeps this page.
  virtual BOOL OnKillActive();
  virtual void OnOK() override {}
  virtual void OnCancel() override {}
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel() { return TRUE; }
  void SetModified(BOOL bChanged = TRUE);

  // The tab's text: the caption string, PSP_USETITLE's title, or the template's caption.
  CString GetTabText();
  CPropertySheet* GetSheet() const { return m_pSheet; }

 protected:
  friend class CPropertySheet;
  // Makes the page's window inside the sheet at `where` (its client coordinates).
  BOOL CreatePage(CPropertySheet* pSheet, const CRect& where);
  // The page's size in pixels from its template (empty when it has none).
  CSize TemplateSize();

  BOOL m_bFirstSetActive = TRUE;
  BOOL m_bModified = FALSE;
  CPropertySheet* m_pSheet = nullptr;
  CString m_strCaption;
  std::vector<BYTE> m_childTemplate;  // the template as a child dialog, while the window exists

  DECLARE_MESSAGE_MAP()
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;
  void Construct(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  void Construct(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

  PROPSHEETHEADER m_psh{};

  // Modeless. dwStyle (DWORD)-1 takes WS_SYSMENU | WS_POPUP | WS_CAPTION |
  // DS_MODALFRAME | DS_CONTEXTHELP | WS_VISIBLE. The start page is shown.
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1), DWORD dwExStyle = 0);

  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage) const;
  // Before the window exists: the start page. Then: the page shown (0 when none is).
  int GetActiveIndex() const;
  CPropertyPage* GetActivePage() const;
  // Before the window exists it becomes the start page; FALSE for an index
  // out of range or when the pages refuse the change.
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  void AddPage(CPropertyPage* pPage);
  // The page's window goes with it; its object stays the program's.
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  void SetTitle(LPCSTR lpszText, UINT nStyle = 0);
  CTabCtrl* GetTabControl() { return &m_tab; }

  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void Layout();            // sizes the tab control to the pages, and the sheet to the tab control
  CRect PageArea();         // where pages go, in the sheet's client coordinates
  BOOL ShowPage(int nPage);  // activates without asking the page that goes
  void ActivateLater();      // a sheet left without a page shows one once it is idle

  std::vector<CPropertyPage*> m_pages;
  CString m_strCaption;
  CTabCtrl m_tab;
  CFont m_font;              // the sheet's own font
  HFONT m_hFont = nullptr;   // the font it uses (WM_SETFONT may give another)
  int m_nActive = -1;
  UINT m_nActivateLater = 0;
};
