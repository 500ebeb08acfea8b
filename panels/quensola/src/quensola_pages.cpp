// The QuenSola General and Output Levels pages and its Advanced dialog data.
#include "quensola_pages.h"

#include <cstdio>
#include <map>

namespace quensola {

const AdvancedPanel& QuenSolaAdvancedPanel(int cardType) {
  static std::map<int, AdvancedPanel> panels;
  int key = cardType == 1 || cardType == 3 ? cardType : 6;
  auto [it, added] = panels.try_emplace(key);
  if (added) {
    AdvancedPanel& p = it->second;
    p = NovaAdvancedPanel([](PanelSession& s) { return std::make_unique<CGener>(s); },
                          [](PanelSession& s) { return std::make_unique<COutLevels>(s); });
    p.tabs[0].emptyTemplate = IDD_GENERAL;
    const char* model = key == 1 ? "Quen Alto" : key == 3 ? "Quen Alto+" : "Quen Sola";
    const char* pairs[] = {"1,2   ", "3,4   ", "5,6   ", "7,8   ", "9,10  "};
    for (size_t i = 0; i < p.soft.labels.size() && i < 5; ++i) p.soft.labels[i].second = std::string(pairs[i]) + model;
  }
  return it->second;
}

int FrameButtonOf(int framesPerSecond, int dropFrame) {
  if (framesPerSecond == 25) return 1;
  if (framesPerSecond == 30) return dropFrame != 0 ? 2 : 3;
  return 0;
}

void FrameFormatOf(int button, int* framesPerSecond, int* dropFrame) {
  static const int kRates[] = {24, 25, 30, 30}, kDrop[] = {0, 0, 1, 0};
  button = button < 0 || button > 3 ? 0 : button;
  *framesPerSecond = kRates[button];
  *dropFrame = kDrop[button];
}

}  // namespace quensola

namespace {

constexpr UINT WM_GENERAL_CHANGED = 0x7407, WM_LEVELS_CHANGED = 0x7409;
constexpr UINT kGuardTimer = 1004;

std::string VersionText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d.%02d", (value >> 8) & 0xFF, value & 0xFF);
  return text;
}

}  // namespace

// ---- General ----

BEGIN_MESSAGE_MAP(CGener, CPanelPage)
  ON_BN_CLICKED(IDC_WARNINGS, OnWarnings)
  ON_CBN_SELENDOK(IDC_CHANNEL_STATUS, OnChannelStatus)
  ON_WM_TIMER()
  ON_MESSAGE(WM_GENERAL_CHANGED, OnControlChanged)
END_MESSAGE_MAP()

CGener::CGener(PanelSession& session) : CPanelPage(IDD_GENERAL, session) {}

BOOL CGener::OnInitDialog() {
  CPanelPage::OnInitDialog();
  OpenConnection(WM_GENERAL_CHANGED);
  int value = 0;
  if (Get(0x5601, &value)) ShowLine(IDC_DRIVER_VERSION, VersionText(value));
  if (Get(0x5701, &value)) ShowLine(IDC_DSP_VERSION, VersionText(value));
  ApplyPanelFont();
  Refresh();
  SetTimer(kGuardTimer, 200, nullptr);
  return TRUE;
}

void CGener::Refresh() {
  int value = 0;
  if (Get(0x2D01, &value)) {
    m_warnings = value ? 1 : 0;
    CheckDlgButton(IDC_WARNINGS, m_warnings ? BST_CHECKED : BST_UNCHECKED);
  }
  if (Get(0x2801, &value)) SendDlgItemMessage(IDC_CHANNEL_STATUS, CB_SETCURSEL, value & 1, 0);
}

void CGener::OnWarnings() {
  m_warnings ^= 1;
  Set(0x2D01, m_warnings);
}

void CGener::OnChannelStatus() {
  if (m_guardTicks > 0) return;
  int entry = static_cast<int>(SendDlgItemMessage(IDC_CHANNEL_STATUS, CB_GETCURSEL, 0, 0));
  if (entry < 0) return;
  Set(0x2801, entry);
  m_guardTicks = 3;
}

void CGener::OnTimer(UINT_PTR id) {
  if (id == kGuardTimer && m_guardTicks > 0) --m_guardTicks;
}

LRESULT CGener::OnControlChanged(WPARAM card, LPARAM id) {
  if (static_cast<int>(card) == Session().Card() && (id == 0x2801 || id == 0x2D01)) Refresh();
  return 0;
}

// ---- Output Levels ----

BEGIN_MESSAGE_MAP(COutLevels, CPanelPage)
  ON_COMMAND_RANGE(IDC_LEVEL_FIRST, IDC_LEVEL_FIRST + 15, OnLevel)
  ON_BN_CLICKED(IDC_ALL_CONSUMER, OnAllConsumer)
  ON_BN_CLICKED(IDC_ALL_PROFESSIONAL, OnAllProfessional)
  ON_BN_CLICKED(IDC_MTC_ON, OnMtcOn)
  ON_BN_CLICKED(IDC_MTC_OFF, OnMtcOff)
  ON_CBN_SELENDOK(IDC_ADAT_RATE, OnAdatRate)
  ON_COMMAND_RANGE(IDC_FRAMES_FIRST, IDC_FRAMES_FIRST + 3, OnMtcFormat)
  ON_MESSAGE(WM_LEVELS_CHANGED, OnControlChanged)
END_MESSAGE_MAP()

COutLevels::COutLevels(PanelSession& session) : CPanelPage(IDD_OUTPUT_LEVELS, session) {}

BOOL COutLevels::OnInitDialog() {
  CPanelPage::OnInitDialog();
  OpenConnection(WM_LEVELS_CHANGED);
  ApplyPanelFont();
  Refresh();
  return TRUE;
}

void COutLevels::Refresh() {
  ShowGenerator();
  ShowFrameFormat();
  ShowLevels();
}

void COutLevels::ShowGenerator() {
  int value = 0;
  if (Get(0x2A0A, &value)) CheckRadioButton(IDC_MTC_ON, IDC_MTC_OFF, value != 0 ? IDC_MTC_ON : IDC_MTC_OFF);
  if (Get(0x2A0B, &value)) SendDlgItemMessage(IDC_ADAT_RATE, CB_SETCURSEL, value == 4410000 ? 0 : 1, 0);
}

void COutLevels::ShowFrameFormat() {
  int rate = 0, drop = 0;
  if (!Get(0x2A0D, &rate)) return;
  if (rate == 30) Get(0x2A0C, &drop);
  CheckRadioButton(IDC_FRAMES_FIRST, IDC_FRAMES_FIRST + 3, IDC_FRAMES_FIRST + quensola::FrameButtonOf(rate, drop));
}

void COutLevels::ShowLevels() {
  int word = 0;
  if (!Get(0xFF8400, &word)) return;
  for (int n = 0; n < 8; ++n) {
    UINT consumer = IDC_LEVEL_FIRST + 2 * n;
    CheckRadioButton(consumer, consumer + 1, (word >> n) & 1 ? consumer + 1 : consumer);
  }
}

void COutLevels::SetConsumerLevel(int output) {
  UINT consumer = IDC_LEVEL_FIRST + 2 * output;
  CheckRadioButton(consumer, consumer + 1, consumer);
  int word = 0;
  if (Get(0xFF8400, &word)) Set(0xFF8400, (word & ~(1 << output)) & 0xFFFF);
}

void COutLevels::SetProfessionalLevel(int output) {
  UINT consumer = IDC_LEVEL_FIRST + 2 * output;
  CheckRadioButton(consumer, consumer + 1, consumer + 1);
  int word = 0;
  if (Get(0xFF8400, &word)) Set(0xFF8400, (word | 1 << output) & 0xFFFF);
}

void COutLevels::OnLevel(UINT id) {
  int output = static_cast<int>(id - IDC_LEVEL_FIRST) / 2;
  if ((id - IDC_LEVEL_FIRST) % 2 == 0)
    SetConsumerLevel(output);
  else
    SetProfessionalLevel(output);
}

void COutLevels::OnAllConsumer() {
  for (int n = 0; n < 8; ++n) SetConsumerLevel(n);
}

void COutLevels::OnAllProfessional() {
  for (int n = 0; n < 8; ++n) SetProfessionalLevel(n);
}

void COutLevels::OnMtcOn() {
  Set(0x2A0A, 1);
  CheckRadioButton(IDC_MTC_ON, IDC_MTC_OFF, IDC_MTC_ON);
}

void COutLevels::OnMtcOff() {
  Set(0x2A0A, 0);
  CheckRadioButton(IDC_MTC_ON, IDC_MTC_OFF, IDC_MTC_OFF);
}

void COutLevels::OnAdatRate() {
  int entry = static_cast<int>(SendDlgItemMessage(IDC_ADAT_RATE, CB_GETCURSEL, 0, 0));
  Set(0x2A0B, entry == 0 ? 4410000 : 4800000);
}

void COutLevels::OnMtcFormat(UINT id) {
  int rate = 24, drop = 0;
  quensola::FrameFormatOf(static_cast<int>(id - IDC_FRAMES_FIRST), &rate, &drop);
  Set(0x2A0D, rate);
  Set(0x2A0C, drop);
}

LRESULT COutLevels::OnControlChanged(WPARAM card, LPARAM lparam) {
  if (static_cast<int>(card) != Session().Card()) return 0;
  int id = static_cast<int>(lparam);
  if (id == 0x2A0A || id == 0x2A0B) ShowGenerator();
  if (id == 0x2A0C || id == 0x2A0D) ShowFrameFormat();
  if (id == 0xFF8400) ShowLevels();
  return 0;
}
