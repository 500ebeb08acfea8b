// The panels' Advanced dialog: a modeless dialog whose tab control switches
// between child pages, the panel's own and the framework's (Software, ASIO
// and DirectX), with two hidden pages (PCI Statistics, Exact) revealed by a
// right double-click in a small hot rectangle. What differs from panel to
// panel (templates, ids, the visible pages, labels, hot rectangles, the
// measured rate's factor) is an AdvancedPanel.
//
//   // in the view, when the face's Advanced button is pressed:
//   CAdvancedDlg::Open(NovaAdvancedPanel(), *this, this);
//   // on a card switch:
//   CAdvancedDlg::CardChanged();
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afxcmn.h"
#include "afxwin.h"
#include "asio_dx_page.h"
#include "panel_page.h"

// ---- per-panel data ----

// One hot rectangle for each display (small or large fonts) and language
// class (1041 or another), inclusive, in the client coordinates of the
// window that gets the right double-click.
struct HotRectangles {
  RECT smallFonts1041, smallFontsOther, largeFonts1041, largeFontsOther;
  const RECT& Choose(int smallFonts, WORD languageClass) const;
};
bool InsideInclusive(const RECT& r, POINT p);

using PageMaker = std::function<std::unique_ptr<CPanelPage>(PanelSession&)>;

// A tab that is always shown: its text and its page, one of the framework's
// or one the panel makes (a page of `emptyTemplate` that shows nothing when
// the panel gives no maker).
struct AdvancedTab {
  enum class Page { Panel, Software, AsioDx };
  std::string text;
  Page page = Page::Panel;
  PageMaker make;
  UINT emptyTemplate = 0;
};

// The driver stream status page.
struct SoftRow {
  UINT recordList;
  int recordControl;
  UINT playbackList;
  int playbackControl;
};
struct SoftPageData {
  UINT templateId = 182;
  std::vector<SoftRow> rows;
  // Row labels (id, text), set when the page starts.
  std::vector<std::pair<UINT, std::string>> labels;
};

struct PciPageData {
  UINT templateId = 183;
  double rateFactor = 0.0009091652953423463;  // to kHz from 2.2528e10 / counter
  HotRectangles exactHot{};                   // reveals the Exact page
};

struct ExactPageData {
  UINT templateId = 184;
  std::vector<UINT> lists;  // one per meter node of the main view, in node order
};

struct AdvancedPanel {
  UINT templateId = 190;
  UINT tabControl = 1227;
  std::vector<AdvancedTab> tabs;  // always shown, in order
  HotRectangles pciHot{};         // on the Advanced dialog, reveals PCI Statistics
  SoftPageData soft;
  PciPageData pci;
  ExactPageData exact;
  AsioDxIds asio;
  std::string pciTab = "PCI Statistics", exactTab = "Exact";
};

// The Nova panel's dialog. `general` and `outputLevels` make its own pages
// (templates 107 and 132); without them those tabs show empty pages.
AdvancedPanel NovaAdvancedPanel(PageMaker general = nullptr, PageMaker outputLevels = nullptr);

// Statistics control: 1 while the PCI Statistics page is shown.
inline constexpr int kStatisticsControl = 0x6201;

// ---- the pages of the framework ----

// Stream status of the driver's pairs, every second.
class CSoft : public CPanelPage {
 public:
  CSoft(const SoftPageData& data, PanelSession& session);
  static const char* StatusText(int status, bool record);
  void Refresh() override;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  const SoftPageData& m_data;
};

// The DSP's PCI counters, the measured sample rate and the bus efficiency, every second.
class CPCIst : public CPanelPage {
 public:
  CPCIst(const PciPageData& data, PanelSession& session, std::function<void()> revealExact);
  // "%.6f kHz" of 2.2528e10 / counter x factor; "Unlocked" for a counter of 0 or less.
  static std::string RateText(int counter, double factor);
  void Refresh() override;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnResetMaximums();
  afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  const PciPageData& m_data;
  std::function<void()> m_revealExact;
  RECT m_hot{};
};

// The main view's meter values in dB below full scale, every second.
class CVmeter : public CPanelPage {
 public:
  CVmeter(const ExactPageData& data, PanelSession& session);
  // "%f" of 20 log10(v / 2^31), v taken as at least 1.
  static std::string LevelText(int value);
  void Refresh() override;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  const ExactPageData& m_data;
};

// ---- the dialog ----

class CAdvancedDlg : public CDialog {
 public:
  // Opens the dialog, or brings the open one forward. `panel` and `session`
  // must outlive it (the view closes it when it goes: Close()).
  static CAdvancedDlg* Open(const AdvancedPanel& panel, PanelSession& session, CWnd* owner);
  // The open dialog, or null; the dialog-open flag is whether there is one.
  static CAdvancedDlg* Current();
  static bool IsOpen() { return Current() != nullptr; }
  // The panel's card changed: every page's own connection follows it.
  static void CardChanged();
  // Closes the open dialog (when the view goes).
  static void CloseCurrent();

  int TabCount() const;
  CPanelPage* Page(int tab) const;  // the page of a tab, or null
  int SelectedTab() const;
  // Shows the tab's page, as a click on the tab does.
  void SelectTab(int tab);
  // Right double-click on the PCI Statistics page's hot rectangle.
  void RevealExact();

 protected:
  CAdvancedDlg(const AdvancedPanel& panel, PanelSession& session);
  ~CAdvancedDlg() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  DECLARE_MESSAGE_MAP()

 private:
  void ShowOnly(CPanelPage* page);
  void RevealPci();
  void ClosePages();
  CPanelPage* AddPage(std::unique_ptr<CPanelPage> page);

  const AdvancedPanel& m_panel;
  PanelSession& m_session;
  CTabCtrl m_tab;
  std::vector<std::unique_ptr<CPanelPage>> m_pages;  // the tabs always shown
  std::unique_ptr<CPanelPage> m_pci, m_exact;
  bool m_pciShown = false, m_exactShown = false;
  RECT m_hot{};
};
