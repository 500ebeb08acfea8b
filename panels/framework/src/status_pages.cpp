// The Software, PCI Statistics and Exact pages of the Advanced dialog.
#include <cmath>
#include <cstdio>

#include "advanced_dialog.h"
#include "panel_app.h"
#include "quenthk.h"

namespace {

enum : UINT { kSoftTimer = 1001, kPciTimer = 1002, kExactTimer = 1003 };
enum : UINT { IDC_RESET_MAXIMUMS = 1207, IDC_MEASURED_RATE = 1206, IDC_BUS_EFFICIENCY = 1208 };
enum : int { kMeasuredRateCounter = 0x58FE, kBusEfficiency = 0x5801, kResetMaximums = 0x58FF };

// What a list shows when its control cannot be read.
constexpr const char* kUnreadable = "n/a";

struct Counter {
  UINT currentList;
  int currentControl;
  UINT maxList;
  int maxControl;
};
constexpr Counter kCounters[] = {
    {1180, 0x5803, 1187, 0x5823}, {1181, 0x5804, 1188, 0x5824}, {1182, 0x5802, 1189, 0x5822},
    {1183, 0x5805, 1190, 0x5825}, {1184, 0x5806, 1191, 0x5826}, {1185, 0x5807, 1192, 0x5827},
    {1186, 0x5808, 1193, 0x5828}, {1194, 0x5809, 1200, 0x5829}, {1195, 0x580A, 1201, 0x582A},
    {1196, 0x580B, 1202, 0x582B}, {1197, 0x580C, 1203, 0x582C}, {1198, 0x580D, 1204, 0x582D},
    {1199, 0x580E, 1205, 0x582E},
};

std::string Format(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// ---- CSoft ----

CSoft::CSoft(const SoftPageData& data, PanelSession& session) : CPanelPage(data.templateId, session), m_data(data) {}

BEGIN_MESSAGE_MAP(CSoft, CPanelPage)
  ON_WM_TIMER()
END_MESSAGE_MAP()

const char* CSoft::StatusText(int status, bool record) {
  switch (status) {
    case 0: return "Idle";
    case 1: return "In Use";
    case 2: return "Paused";
    case 3: return record ? "Overflow" : "Underrun";
    default: return "Error";
  }
}

BOOL CSoft::OnInitDialog() {
  CPanelPage::OnInitDialog();
  for (const auto& [id, text] : m_data.labels) SetDlgItemText(static_cast<int>(id), text.c_str());
  ApplyPanelFont();
  SetTimer(kSoftTimer, 1000, nullptr);
  return TRUE;
}

void CSoft::Refresh() {
  auto show = [this](UINT list, int control, bool record) {
    int status = 0;
    ShowLine(list, Get(control, &status) ? StatusText(status, record) : kUnreadable);
  };
  for (const SoftRow& row : m_data.rows) show(row.recordList, row.recordControl, true);
  for (const SoftRow& row : m_data.rows) show(row.playbackList, row.playbackControl, false);
}

void CSoft::OnTimer(UINT_PTR id) {
  if (id == kSoftTimer) Refresh();
  CPanelPage::OnTimer(id);
}

// ---- CPCIst ----

CPCIst::CPCIst(const PciPageData& data, PanelSession& session, std::function<void()> revealExact)
    : CPanelPage(data.templateId, session), m_data(data), m_revealExact(std::move(revealExact)) {}

BEGIN_MESSAGE_MAP(CPCIst, CPanelPage)
  ON_WM_TIMER()
  ON_WM_RBUTTONDBLCLK()
  ON_BN_CLICKED(IDC_RESET_MAXIMUMS, OnResetMaximums)
END_MESSAGE_MAP()

std::string CPCIst::RateText(int counter, double factor) {
  if (counter <= 0) return "Unlocked";
  char text[48];
  std::snprintf(text, sizeof text, "%.6f kHz", 2.2528e10 / counter * factor);
  return text;
}

BOOL CPCIst::OnInitDialog() {
  CPanelPage::OnInitDialog();
  m_hot = m_data.exactHot.Choose(Panel().smallFonts, Panel().languageClass);
  ApplyPanelFont();
  SetTimer(kPciTimer, 1000, nullptr);
  return TRUE;
}

void CPCIst::Refresh() {
  int value = 0;
  for (const Counter& c : kCounters) {
    ShowLine(c.currentList, Get(c.currentControl, &value) ? Format("%d", value) : kUnreadable);
    ShowLine(c.maxList, Get(c.maxControl, &value) ? Format("%d", value) : kUnreadable);
  }
  ShowLine(IDC_MEASURED_RATE, Get(kMeasuredRateCounter, &value) ? RateText(value, m_data.rateFactor) : kUnreadable);
  ShowLine(IDC_BUS_EFFICIENCY, Get(kBusEfficiency, &value) ? Format("%3d%%", value) : kUnreadable);
}

void CPCIst::OnTimer(UINT_PTR id) {
  if (id == kPciTimer) Refresh();
  CPanelPage::OnTimer(id);
}

void CPCIst::OnResetMaximums() { Set(kResetMaximums, 0); }

void CPCIst::OnRButtonDblClk(UINT flags, CPoint point) {
  if (InsideInclusive(m_hot, point) && m_revealExact) m_revealExact();
  CPanelPage::OnRButtonDblClk(flags, point);
}

// ---- CVmeter ----

CVmeter::CVmeter(const ExactPageData& data, PanelSession& session) : CPanelPage(data.templateId, session), m_data(data) {}

BEGIN_MESSAGE_MAP(CVmeter, CPanelPage)
  ON_WM_TIMER()
END_MESSAGE_MAP()

std::string CVmeter::LevelText(int value) {
  double v = value < 1 ? 1.0 : static_cast<double>(value);
  char text[48];
  std::snprintf(text, sizeof text, "%f", 20.0 * std::log10(v * static_cast<double>(4.656613e-10f)));
  return text;
}

BOOL CVmeter::OnInitDialog() {
  CPanelPage::OnInitDialog();
  ApplyPanelFont();
  SetTimer(kExactTimer, 1000, nullptr);
  return TRUE;
}

void CVmeter::Refresh() {
  for (size_t node = 0; node < m_data.lists.size(); ++node) {
    int value = 0;
    ShowLine(m_data.lists[node],
             Session().MeterValue(static_cast<int>(node), &value) ? LevelText(value) : std::string(kUnreadable));
  }
}

void CVmeter::OnTimer(UINT_PTR id) {
  if (id == kExactTimer) Refresh();
  CPanelPage::OnTimer(id);
}
