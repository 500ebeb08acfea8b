// CMainFrame: the fixed-size frame, its display checks on every resize and
// Always on Top; and the readings those checks and the panels make of the
// registry; the panels' "panel: " lines and the fitting of a view to its face.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "panel_app.h"

namespace {

constexpr DWORD kFrameStyle = 0x008A0000;  // WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX

const PanelData& panel_data() { return static_cast<CPanelApp*>(AfxGetApp())->Data(); }

// A string value of any length; false when there is none.
bool read_string(HKEY key, const char* name, std::string* out) {
  DWORD type = 0, size = 0;
  // The first call only asks for the type and size, so that the buffer can be made to fit.
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // One byte more than reported, since a registry string may be stored without its terminator.
  std::string text(size + 1, '\0');
  DWORD got = size;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got) != ERROR_SUCCESS)
    return false;
  // The value may have shrunk between the two calls, so the second size counts. If it grew, the
  // second call fails and the result is false. The output string is set only on success.
  text.resize(std::min<size_t>(got, size));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  *out = text;
  return true;
}

}  // namespace

WORD LanguageClassOf(LANGID language) {
  // Folds the system's languages into three classes; one that is not listed falls into 1033.
  switch (language) {
    case 0x0404: case 0x0804: case 0x0C04: case 0x1004: case 0x1404:
      return 1028;
    case 0x0411: case 0x0412: case 0x0812:
      return 1041;
    default:
      return 1033;
  }
}

BYTE CharsetOfLanguageClass(WORD languageClass) {
  // Only the low four bits count: 1028 leaves 4 and gives 136, while 1033 leaves 9 and takes the
  // default.
  switch (languageClass % 16) {
    case 1:
    case 2: return 134;
    case 4: return 136;
    default: return 255;
  }
}

int ReadLogicalDpi(HKEY displayKey) {
  std::string text;
  if (displayKey == nullptr || !read_string(displayKey, "DPILogicalX", &text)) return -1;
  // strtol sets errno on overflow but does not clear it, so an old error would otherwise reject a
  // good value.
  errno = 0;
  char* end = nullptr;
  long dpi = std::strtol(text.c_str(), &end, 10);
  // Each failure gives -1: no digits, overflow, or a value outside 1 to 100000. Text after the
  // digits is accepted, so "96 dpi" reads as 96.
  if (end == text.c_str() || errno != 0 || dpi <= 0 || dpi > 100000) return -1;
  return static_cast<int>(dpi);
}

// An unknown DPI of -1 is treated as 96, which gives 1; 112 still gives 1 and 120 gives 0.
int SmallFontsOf(int dpi) { return (dpi < 0 ? 96 : dpi) <= 112 ? 1 : 0; }

void PanelLog(const char* format, ...) {
  char text[768];
  va_list args;
  va_start(args, format);
  // Longer lines are cut to 767 characters and still terminated. The arguments must match the
  // format, as with printf.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OutputDebugStringA((CString("panel: ") + text).GetString());
}

// Resizes the frame until the view's client area has exactly the given size, and returns whether
// it does. With attempts at 0 it only measures.
bool FitViewClient(CView* view, int width, int height, int attempts) {
  CFrameWnd* frame = view->GetParentFrame();
  auto fits = [&] {
    CRect client;
    view->GetClientRect(&client);
    return client.Width() == width && client.Height() == height;
  };
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (fits()) return true;
    int borderX = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXEDGE);
    int borderY = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYEDGE);
    int w = width + 2 * borderX;
    // Each attempt allows for one more menu row, because a menu that wraps takes height from the
    // client area. The second attempt adds twice SM_CYMENU - 1, the third three times.
    int h = height + 1 + GetSystemMetrics(SM_CYCAPTION) + attempt * (GetSystemMetrics(SM_CYMENU) - 1) + 2 * borderY;
    frame->SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The layout has to be redone now, or the next check would measure the view at its old size.
    frame->RecalcLayout();
  }
  // The loop checks before it resizes, so the last resize is still to be checked.
  return fits();
}

CString ReadInstallPath() {
  // A missing key and a missing value both give an empty string.
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenalto\\Settings\\", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return CString();
  std::string path;
  bool found = read_string(key, "Path", &path);
  RegCloseKey(key);
  return found ? CString(path.c_str()) : CString();
}

// ---- CMainFrame ----

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CMainFrame::~CMainFrame() {
  PanelState& panel = Panel();
  // Clears the shared pointer only while it still names this frame, so another frame registered
  // since is not lost.
  if (panel.frame == this) panel.frame = nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style = kFrameStyle;  // no maximize box, no sizing border
  cs.cx = panel_data().frame.cx;
  cs.cy = panel_data().frame.cy;
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  PanelState& panel = Panel();
  panel.frame = this;
  // The key is opened once and stays in the shared state for later frames. It is set up before the
  // window exists, so the OnSize calls during creation can already read from it.
  if (panel.displayKey == nullptr) {
    // A failure leaves no key; the checks then take the defaults.
    if (RegCreateKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &panel.displayKey, nullptr) != ERROR_SUCCESS)
      panel.displayKey = nullptr;
  }
  return TRUE;
}

void CMainFrame::OnSize(UINT nType, int cx, int cy) {
  CFrameWnd::OnSize(nType, cx, cy);
  // Checked on every resize, so a switch to a small display mode while the program runs ends it as
  // well.
  if (GetSystemMetrics(SM_CXFULLSCREEN) <= 640) {
    ShowWindow(SW_MINIMIZE);
    ::MessageBoxA(m_hWnd, "This program does not support the mode 640x480", "Quenalto Control Panel Error", MB_OK);
    AfxExitProcess(0);
  }
  PanelState& panel = Panel();
  // A missing key or value travels as -1 through ReadLogicalDpi and ends as small fonts.
  panel.smallFonts = SmallFontsOf(ReadLogicalDpi(panel.displayKey));
  panel.languageClass = LanguageClassOf(GetSystemDefaultLangID());
  CRect client;
  GetClientRect(&client);
  CSize expected = panel_data().expectedClient;
  // Only records that the client size is not the expected one; nothing is resized here.
  panel.resizeNeeded = client.Width() == expected.cx && client.Height() == expected.cy ? 0 : 1;
}

void CMainFrame::OnAlwaysOnTop() {
  PanelState& panel = Panel();
  panel.topmost = !panel.topmost;
  // The zeros for position and size are ignored because of the two flags; only the stacking order
  // changes.
  SetWindowPos(panel.topmost ? &wndTopMost : &wndNoTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}

// Always on Top has a different command in each panel's menu, so it is
// routed here rather than through the message map; the view sees every
// command first.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (nID != panel_data().alwaysOnTopCommand) return FALSE;
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
    // The menu's check mark is taken from the same flag that OnAlwaysOnTop flips, so the two
    // agree.
    static_cast<CCmdUI*>(pExtra)->SetCheck(Panel().topmost);
    return TRUE;
  }
  if (nCode != CN_COMMAND) return FALSE;
  // With handler info passed in, the framework is only asking whether the command has a handler,
  // so it must not be carried out. Returning TRUE is what keeps the menu item enabled.
  if (pHandlerInfo == nullptr) OnAlwaysOnTop();
  return TRUE;
}
