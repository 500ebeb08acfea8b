// The program skeleton every mixer panel shares: the application, its one
// document template, the fixed-size main frame with its display checks and
// Always on Top, the empty document and the About dialog. What differs from
// panel to panel is passed in as PanelData; the code is the same.
//
//   class CNovaApp : public CPanelApp {
//    public:
//     CNovaApp() : CPanelApp(kNovaData) {}
//   };
//   CNovaApp theApp;
#pragma once

#include "afxwin.h"
#include "afxext.h"

// ---- the ids every panel's resources use ----

inline constexpr UINT IDR_MAINFRAME = 128;    // menu, icon and document strings
inline constexpr UINT IDD_ABOUTBOX = 100;     // the About dialog
inline constexpr UINT ID_ALWAYS_ON_TOP = 32781;  // the Nova panel's; PanelData names each panel's
inline constexpr UINT IDC_ABOUT_MODEL = 1075, IDC_ABOUT_PANEL = 1077, IDC_ABOUT_BUILD = 1081,
                      IDC_ABOUT_LINE4 = 1083, IDC_ABOUT_LINE5 = 1085;

// ---- what differs between the panels ----

struct PanelData {
  CRuntimeClass* document;  // RUNTIME_CLASS(CNovaDoc), or CVirDoc for the Vir panel
  CRuntimeClass* view;      // the panel's main view
  // The frame's size, and the client area it expects (the face and a small
  // margin); the display check sets resizeNeeded when the client differs.
  CSize frame{746, 595};
  CSize expectedClient{740, 380};
  UINT alwaysOnTopCommand = ID_ALWAYS_ON_TOP;  // the menu command of Always on Top
  // The panel's own resources hold the rest: menu, icon and document string
  // IDR_MAINFRAME, application title 57344, and About dialog IDD_ABOUTBOX
  // with its title and texts.
};

// ---- the panel-wide state the frame keeps (one per program) ----

class CMainFrame;

struct PanelState {
  CMainFrame* frame = nullptr;   // the one main frame
  HKEY displayKey = nullptr;     // HKEY_CURRENT_CONFIG "Display\Settings", open while the panel runs
  int smallFonts = 0;            // 1 when the display's logical DPI is 112 or less
  WORD languageClass = 1033;     // 1028 Chinese, 1041 Japanese and Korean, 1033 the rest
  int resizeNeeded = 0;          // 0 when the frame's client measured the expected size at the last resize
  int topmost = 0;               // 1 while the frame stays on top
  CFont* panelFont = nullptr;    // the main view's panel font, set on the framework's dialogs
};
PanelState& Panel();

// The language class of a language identifier.
WORD LanguageClassOf(LANGID language);
// The panel font's character set for a language class: class modulo 16 of
// 1 or 2 gives 134, 4 gives 136, else 255.
BYTE CharsetOfLanguageClass(WORD languageClass);
// "DPILogicalX" as the display check reads it: a decimal number, or -1 when
// the value is missing or holds none.
int ReadLogicalDpi(HKEY displayKey);
// The small-fonts flag for a DPI read as above (a missing value counts as 96).
int SmallFontsOf(int dpi);
// A "panel: " line on the debug output, which whoever watches the panel
// (its tests, the machine's log) reads.
void PanelLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Resizes the view's frame, up to `attempts` times, until the view's client
// is width x height (each attempt allows one more menu line); false when
// the last attempt still missed it.
bool FitViewClient(CView* view, int width, int height, int attempts);
// The installation folder, HKEY_LOCAL_MACHINE "SOFTWARE\Quenalto\Settings\"
// value "Path", read whole; empty when there is none.
CString ReadInstallPath();

// ---- the classes ----

class CPanelApp : public CWinApp {
 public:
  explicit CPanelApp(const PanelData& data);
  BOOL InitInstance() override;
  const PanelData& Data() const { return m_data; }
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()

 private:
  PanelData m_data;
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame() = default;
  ~CMainFrame() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void OnAlwaysOnTop();
  DECLARE_MESSAGE_MAP()
};

// The empty document of the Nova and QuenSola panels: an array never filled.
class CNovaDoc : public CDocument {
  DECLARE_DYNCREATE(CNovaDoc)
 public:
  CNovaDoc() = default;
  ~CNovaDoc() override;
  void Serialize(CArchive& ar) override;
  BOOL OnNewDocument() override;
  CObArray m_items;
  DECLARE_MESSAGE_MAP()
};

// The Vir panel's document, the same.
class CVirDoc : public CNovaDoc {
  DECLARE_DYNCREATE(CVirDoc)
 public:
  CVirDoc() = default;
  ~CVirDoc() override;
  DECLARE_MESSAGE_MAP()
};

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;
  BOOL OnInitDialog() override;
  CButton m_ok;
  CStatic m_model, m_panel, m_build, m_line4, m_line5;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};
