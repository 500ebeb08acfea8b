// The application, its document template, the document and the About dialog.
#include "panel_app.h"

PanelState& Panel() {
  static PanelState state;
  return state;
}

// ---- CPanelApp ----

BEGIN_MESSAGE_MAP(CPanelApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
END_MESSAGE_MAP()

CPanelApp::CPanelApp(const PanelData& data) : m_data(data) {}

BOOL CPanelApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControls();
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, m_data.document, RUNTIME_CLASS(CMainFrame), m_data.view));
  // With no file named this makes the document, the frame and the view and
  // shows the frame; the panels open no documents.
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  if (!ProcessShellCommand(cmdInfo)) return FALSE;
  return TRUE;
}

void CPanelApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

// ---- the documents ----

IMPLEMENT_DYNCREATE(CNovaDoc, CDocument)
BEGIN_MESSAGE_MAP(CNovaDoc, CDocument)
END_MESSAGE_MAP()

CNovaDoc::~CNovaDoc() = default;

void CNovaDoc::Serialize(CArchive& ar) { m_items.Serialize(ar); }

BOOL CNovaDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

IMPLEMENT_DYNCREATE(CVirDoc, CNovaDoc)
BEGIN_MESSAGE_MAP(CVirDoc, CNovaDoc)
END_MESSAGE_MAP()

CVirDoc::~CVirDoc() = default;

// ---- CAboutDlg ----

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_ok);
  DDX_Control(pDX, IDC_ABOUT_MODEL, m_model);
  DDX_Control(pDX, IDC_ABOUT_PANEL, m_panel);
  DDX_Control(pDX, IDC_ABOUT_BUILD, m_build);
  DDX_Control(pDX, IDC_ABOUT_LINE4, m_line4);
  DDX_Control(pDX, IDC_ABOUT_LINE5, m_line5);
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CFont* font = Panel().panelFont)
    for (CWnd* control : {static_cast<CWnd*>(&m_ok), static_cast<CWnd*>(&m_model), static_cast<CWnd*>(&m_panel),
                          static_cast<CWnd*>(&m_build), static_cast<CWnd*>(&m_line4), static_cast<CWnd*>(&m_line5)})
      control->SetFont(font);
  return TRUE;
}
