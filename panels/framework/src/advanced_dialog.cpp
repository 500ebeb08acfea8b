#include "advanced_dialog.h"

#include "panel_app.h"
#include "quenthk.h"

namespace {

// The one open dialog of the program.
CAdvancedDlg* g_open = nullptr;

// Where every page's top-left corner lies in the dialog's client area.
constexpr POINT kPageOrigin{13, 33};
constexpr UINT kIconId = 128;

// A page of the panel that is not built yet: its template, nothing more.
class CEmptyPage : public CPanelPage {
 public:
  using CPanelPage::CPanelPage;
};

}  // namespace

const RECT& HotRectangles::Choose(int smallFonts, WORD languageClass) const {
  bool japanese = languageClass == 1041;
  if (smallFonts) return japanese ? smallFonts1041 : smallFontsOther;
  return japanese ? largeFonts1041 : largeFontsOther;
}

bool InsideInclusive(const RECT& r, POINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

CAdvancedDlg::CAdvancedDlg(const AdvancedPanel& panel, PanelSession& session)
    : CDialog(panel.templateId), m_panel(panel), m_session(session) {}

CAdvancedDlg::~CAdvancedDlg() {
  if (g_open == this) g_open = nullptr;
}

CAdvancedDlg* CAdvancedDlg::Open(const AdvancedPanel& panel, PanelSession& session, CWnd* owner) {
  if (g_open != nullptr && g_open->m_hWnd != nullptr) {
    g_open->ShowWindow(SW_SHOW);
    g_open->SetActiveWindow();
    return g_open;
  }
  auto* dlg = new CAdvancedDlg(panel, session);
  g_open = dlg;
  if (!dlg->Create(panel.templateId, owner)) {
    delete dlg;
    return nullptr;
  }
  dlg->ShowWindow(SW_SHOW);
  return dlg;
}

CAdvancedDlg* CAdvancedDlg::Current() { return g_open; }

void CAdvancedDlg::CardChanged() {
  if (g_open == nullptr) return;
  for (auto& page : g_open->m_pages)
    if (page) page->CardChanged();
  for (CPanelPage* page : {g_open->m_pci.get(), g_open->m_exact.get()})
    if (page != nullptr) page->CardChanged();
}

void CAdvancedDlg::CloseCurrent() {
  if (g_open != nullptr) g_open->OnClose();
}

void CAdvancedDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, static_cast<int>(m_panel.tabControl), m_tab);
}

BEGIN_MESSAGE_MAP(CAdvancedDlg, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_RBUTTONDBLCLK()
END_MESSAGE_MAP()

BOOL CAdvancedDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CFont* font = Panel().panelFont;
  if (font != nullptr && font->GetSafeHandle() != nullptr) GetDlgItem(IDOK)->SetFont(font);
  if (!m_pages.empty()) return TRUE;  // already open
  if (font != nullptr && font->GetSafeHandle() != nullptr) m_tab.SetFont(font);
  for (size_t i = 0; i < m_panel.tabs.size(); ++i) m_tab.InsertItem(static_cast<int>(i), m_panel.tabs[i].text.c_str());
  for (const AdvancedTab& tab : m_panel.tabs) {
    std::unique_ptr<CPanelPage> page;
    switch (tab.page) {
      case AdvancedTab::Page::Software: page = std::make_unique<CSoft>(m_panel.soft, m_session); break;
      case AdvancedTab::Page::AsioDx: page = std::make_unique<CAsioDxPage>(m_panel.asio, m_session); break;
      case AdvancedTab::Page::Panel:
        page = tab.make ? tab.make(m_session) : std::make_unique<CEmptyPage>(tab.emptyTemplate, m_session);
        break;
    }
    m_pages.push_back(std::move(page));
    AddPage(nullptr);
  }
  m_tab.SetCurSel(0);
  ShowOnly(m_pages.empty() ? nullptr : m_pages[0].get());
  m_hot = m_panel.pciHot.Choose(Panel().smallFonts, Panel().languageClass);
  return TRUE;
}

// Creates the last page of m_pages (or `page`, returned) at the pages' place, hidden.
CPanelPage* CAdvancedDlg::AddPage(std::unique_ptr<CPanelPage> page) {
  CPanelPage* p = page ? page.get() : m_pages.back().get();
  if (p != nullptr && p->CreatePage(this, kPageOrigin)) {
    p->ShowWindow(SW_HIDE);
    p->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (page) {
    (m_pci ? m_exact : m_pci) = std::move(page);
  }
  return p;
}

int CAdvancedDlg::TabCount() const { return m_tab.m_hWnd != nullptr ? m_tab.GetItemCount() : 0; }

CPanelPage* CAdvancedDlg::Page(int tab) const {
  int shown = static_cast<int>(m_pages.size());
  if (tab >= 0 && tab < shown) return m_pages[static_cast<size_t>(tab)].get();
  if (tab == shown) return m_pci.get();
  if (tab == shown + 1) return m_exact.get();
  return nullptr;
}

int CAdvancedDlg::SelectedTab() const { return m_tab.GetCurSel(); }

void CAdvancedDlg::ShowOnly(CPanelPage* shown) {
  for (int t = 0; t < static_cast<int>(m_pages.size()) + 2; ++t) {
    CPanelPage* page = Page(t);
    if (page != nullptr && page != shown && page->m_hWnd != nullptr) page->ShowWindow(SW_HIDE);
  }
  if (shown != nullptr && shown->m_hWnd != nullptr) shown->ShowWindow(SW_SHOW);
}

void CAdvancedDlg::SelectTab(int tab) {
  int shown = static_cast<int>(m_pages.size());
  if (Page(tab) == nullptr) return;
  if (m_tab.GetCurSel() != tab) m_tab.SetCurSel(tab);
  ShowOnly(Page(tab));
  if (tab < shown) {
    if (m_pci) kx_set_control(m_session.Client(), m_session.Card(), kStatisticsControl, 0);
  } else {
    kx_set_control(m_session.Client(), m_session.Card(), kStatisticsControl, tab == shown ? 1 : 0);
  }
}

BOOL CAdvancedDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == m_panel.tabControl && header->code == TCN_SELCHANGE) {
    SelectTab(m_tab.GetCurSel());
    *pResult = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

void CAdvancedDlg::RevealPci() {
  int index = static_cast<int>(m_pages.size());
  m_tab.InsertItem(index, m_panel.pciTab.c_str());
  AddPage(std::make_unique<CPCIst>(m_panel.pci, m_session, [this] { RevealExact(); }));
  m_pciShown = true;
  kx_set_control(m_session.Client(), m_session.Card(), kStatisticsControl, 1);
  m_tab.SetCurSel(index);
  ShowOnly(m_pci.get());
}

void CAdvancedDlg::RevealExact() {
  if (m_exact || !m_pci) return;
  int index = static_cast<int>(m_pages.size()) + 1;
  m_exactShown = true;
  m_tab.InsertItem(index, m_panel.exactTab.c_str());
  AddPage(std::make_unique<CVmeter>(m_panel.exact, m_session));
  m_tab.SetCurSel(index);
  kx_set_control(m_session.Client(), m_session.Card(), kStatisticsControl, 0);
  ShowOnly(m_exact.get());
}

void CAdvancedDlg::OnRButtonDblClk(UINT flags, CPoint point) {
  if (!m_pci && InsideInclusive(m_hot, point)) RevealPci();
  CDialog::OnRButtonDblClk(flags, point);
}

// Enter reaches the dialog only from the OK button; elsewhere the focused control keeps it.
BOOL CAdvancedDlg::PreTranslateMessage(MSG* pMsg) {
  if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) && pMsg->wParam == VK_RETURN) {
    CWnd* ok = GetDlgItem(IDOK);
    if (ok == nullptr || ::GetFocus() != ok->m_hWnd) return FALSE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CAdvancedDlg::OnPaint() {
  HICON icon = AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(kIconId) : nullptr;
  if (icon != nullptr) {
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
  }
  CPaintDC dc(this);
}

void CAdvancedDlg::ClosePages() {
  for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) it->reset();
  m_pages.clear();
  if (m_pciShown) {
    kx_set_control(m_session.Client(), m_session.Card(), kStatisticsControl, 0);
    m_pci.reset();
    m_pciShown = false;
  }
  if (m_exactShown) {
    m_exact.reset();
    m_exactShown = false;
  }
}

void CAdvancedDlg::OnClose() {
  ClosePages();
  if (g_open == this) g_open = nullptr;
  DestroyWindow();
}

void CAdvancedDlg::OnOK() { OnClose(); }

void CAdvancedDlg::OnCancel() { OnClose(); }

void CAdvancedDlg::OnDestroy() {
  // However the dialog goes (the panel's exit included), the DSP stops gathering the counters.
  ClosePages();
  if (g_open == this) g_open = nullptr;
  CDialog::OnDestroy();
}

void CAdvancedDlg::PostNcDestroy() { delete this; }
