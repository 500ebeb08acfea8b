#include "settings_pages.h"

#include <cstdio>

namespace {

constexpr UINT kGuardTimer = 1004;
constexpr int kGuardTicks = 3;
constexpr int kWarnings = 0x2D01, kChannelStatus = 0x2801, kRecordLeft = 0x6009, kRecordRight = 0x600A;
constexpr int kDriverVersion = 0x5601, kDspVersion = 0x5701, kOutputLevel = 0x2E01;
// The meter points of inputs 1 to 10 are 0x012301 to 0x0A2301.
int meter_point(int input) { return input << 16 | 0x2301; }
// Output n's reference level, when each output has a control of its own.
int output_level(int output) { return (0x40 + output) << 16 | 0x2E01; }
bool is_output_level(int id) { return id >= output_level(1) && id <= output_level(8) && (id & 0xFFFF) == 0x2E01; }
// The routing codes of the S/PDIF input and of the monitor mix, left and right.
constexpr int kSpdifLeft = 8, kSpdifRight = 9, kMonitorLeft = 24, kMonitorRight = 25;

// A button's click or a list's choice of control `id` (never of id 0, "none").
bool clicked(WPARAM wParam, UINT id) { return id != 0 && LOWORD(wParam) == id && HIWORD(wParam) == BN_CLICKED; }
bool chosen(WPARAM wParam, UINT id) { return id != 0 && LOWORD(wParam) == id && HIWORD(wParam) == CBN_SELENDOK; }

}  // namespace

// ---- General ----

BEGIN_MESSAGE_MAP(CGener, CPanelPage)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// The notification message is the panel's own.
LRESULT CGener::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == m_ids.message) return OnControlChanged(wParam, lParam);
  return CPanelPage::WindowProc(message, wParam, lParam);
}

CGener::CGener(PanelSession& session, const GeneralPageIds& ids)
    : CPanelPage(ids.templateId, session), m_ids(ids) {}

std::string CGener::VersionText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d.%02d", (value >> 8) & 0xFF, value & 0xFF);
  return text;
}

BOOL CGener::OnInitDialog() {
  CPanelPage::OnInitDialog();
  OpenConnection(m_ids.message);
  int value = 0;
  if (Get(kDriverVersion, &value)) ShowLine(m_ids.driverVersion, VersionText(value));
  if (Get(kDspVersion, &value)) ShowLine(m_ids.dspVersion, VersionText(value));
  ApplyPanelFont();
  Refresh();
  if (m_ids.channelStatus != 0) SetTimer(kGuardTimer, 200, nullptr);
  return TRUE;
}

BOOL CGener::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (clicked(wParam, m_ids.warnings))
    OnWarnings();
  else if (chosen(wParam, m_ids.channelStatus))
    OnChannelStatus();
  else if (clicked(wParam, m_ids.recordSpdif) || clicked(wParam, m_ids.recordMonitor))
    OnRecordSource(LOWORD(wParam) == m_ids.recordSpdif);
  else if (clicked(wParam, m_ids.postFader) || clicked(wParam, m_ids.preFader))
    OnMeterPoint(LOWORD(wParam) == m_ids.postFader ? 1 : 0);
  else if (clicked(wParam, m_ids.plus4) || clicked(wParam, m_ids.minus10))
    OnOutputLevel(LOWORD(wParam) == m_ids.plus4 ? 1 : 0);
  else
    return CPanelPage::OnCommand(wParam, lParam);
  return TRUE;
}

void CGener::CardChanged() {
  m_guardTicks = 0;
  CPanelPage::CardChanged();
}

void CGener::Check(UINT id, bool on) { CheckDlgButton(static_cast<int>(id), on ? BST_CHECKED : BST_UNCHECKED); }

void CGener::Refresh() {
  if (m_hWnd == nullptr) return;
  int value = 0;
  if (Get(kWarnings, &value)) {
    m_warnings = value != 0 ? 1 : 0;
    Check(m_ids.warnings, m_warnings == 1);
  }
  if (m_ids.channelStatus != 0 && Get(kChannelStatus, &value))
    ::SendDlgItemMessageA(m_hWnd, static_cast<int>(m_ids.channelStatus), CB_SETCURSEL, static_cast<WPARAM>(value & 1), 0);
  if (m_ids.recordSpdif != 0 && Get(kRecordLeft, &value) && (value == kSpdifLeft || value == kMonitorLeft)) {
    Check(m_ids.recordSpdif, value == kSpdifLeft);
    Check(m_ids.recordMonitor, value == kMonitorLeft);
  }
  if (m_ids.postFader != 0 && Get(meter_point(1), &value)) {
    Check(m_ids.postFader, (value & 1) != 0);
    Check(m_ids.preFader, (value & 1) == 0);
  }
  if (m_ids.plus4 != 0 && Get(kOutputLevel, &value)) {
    Check(m_ids.plus4, value != 0);
    Check(m_ids.minus10, value == 0);
  }
}

LRESULT CGener::OnControlChanged(WPARAM card, LPARAM lparam) {
  int id = static_cast<int>(lparam);
  if (static_cast<int>(card) != Session().Card()) return 0;
  if (id == kChannelStatus || id == kWarnings || (m_ids.recordSpdif != 0 && id == kRecordLeft) ||
      (m_ids.postFader != 0 && id == meter_point(1)) || (m_ids.plus4 != 0 && id == kOutputLevel))
    Refresh();
  return 0;
}

void CGener::OnTimer(UINT_PTR id) {
  if (id != kGuardTimer) return CPanelPage::OnTimer(id);
  if (m_guardTicks > 0) --m_guardTicks;
}

void CGener::OnWarnings() {
  m_warnings = m_warnings ? 0 : 1;
  Set(kWarnings, m_warnings);
}

void CGener::OnChannelStatus() {
  bool guarded = m_guardTicks > 0;
  int selected = static_cast<int>(::SendDlgItemMessageA(m_hWnd, static_cast<int>(m_ids.channelStatus), CB_GETCURSEL, 0, 0));
  char line[64];
  std::snprintf(line, sizeof line, "panel: channel status %d%s", selected, guarded ? " not written" : "");
  OutputDebugStringA(line);
  if (guarded) return;
  if (selected < 0 || selected > 1) return;
  Set(kChannelStatus, selected);
  m_guardTicks = kGuardTicks;
}

void CGener::OnRecordSource(bool spdif) {
  Check(m_ids.recordSpdif, spdif);
  Check(m_ids.recordMonitor, !spdif);
  Set(kRecordLeft, spdif ? kSpdifLeft : kMonitorLeft);
  Set(kRecordRight, spdif ? kSpdifRight : kMonitorRight);
}

void CGener::OnMeterPoint(int value) {
  for (int input = 1; input <= 10; ++input) Set(meter_point(input), value);
}

void CGener::OnOutputLevel(int value) {
  Check(m_ids.plus4, value != 0);
  Check(m_ids.minus10, value == 0);
  Set(kOutputLevel, value);
}

BOOL CGener::PreTranslateMessage(MSG* pMsg) {
  if (m_ids.enterFocusesPage && KeepEnter(pMsg)) return TRUE;
  return CPanelPage::PreTranslateMessage(pMsg);
}

// ---- Output Levels ----

BEGIN_MESSAGE_MAP(COutLevels, CPanelPage)
  ON_MESSAGE(WM_OUTPUT_LEVELS_CHANGED, OnControlChanged)
END_MESSAGE_MAP()

COutLevels::COutLevels(PanelSession& session, const OutputLevelsIds& ids)
    : CPanelPage(ids.templateId, session), m_ids(ids) {}

BOOL COutLevels::OnInitDialog() {
  CPanelPage::OnInitDialog();
  OpenConnection(WM_OUTPUT_LEVELS_CHANGED);
  ApplyPanelFont();
  Refresh();
  return TRUE;
}

BOOL COutLevels::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  if (HIWORD(wParam) != BN_CLICKED) return CPanelPage::OnCommand(wParam, lParam);
  if (id >= m_ids.firstLevel && id < m_ids.firstLevel + 16) {
    SetLevel(static_cast<int>(id - m_ids.firstLevel) / 2 + 1, static_cast<int>(id - m_ids.firstLevel) % 2);
  } else if (id == m_ids.allConsumer || id == m_ids.allProfessional) {
    for (int n = 1; n <= 8; ++n) SetLevel(n, id == m_ids.allProfessional ? 1 : 0);
  } else {
    return CPanelPage::OnCommand(wParam, lParam);
  }
  return TRUE;
}

void COutLevels::Refresh() { ShowLevels(); }

void COutLevels::ShowLevel(int n, int value) {
  UINT consumer = m_ids.firstLevel + 2 * static_cast<UINT>(n - 1);
  CheckDlgButton(static_cast<int>(consumer), value ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(static_cast<int>(consumer + 1), value ? BST_CHECKED : BST_UNCHECKED);
}

void COutLevels::ShowLevels() {
  if (m_hWnd == nullptr) return;
  int word = 0;
  if (m_ids.levelWord != 0 && !Get(m_ids.levelWord, &word)) return;
  for (int n = 1; n <= 8; ++n) {
    int value = 0;
    if (m_ids.levelWord != 0)
      value = word >> (n - 1);
    else if (!Get(output_level(n), &value))
      continue;
    ShowLevel(n, value & 1);
  }
}

void COutLevels::SetLevel(int n, int value) {
  if (n < 1 || n > 8) return;
  ShowLevel(n, value);
  if (m_ids.levelWord == 0) {
    Set(output_level(n), value ? 1 : 0);
    return;
  }
  int word = 0;
  int bit = 1 << (n - 1);
  if (Get(m_ids.levelWord, &word)) Set(m_ids.levelWord, (value ? word | bit : word & ~bit) & 0xFFFF);
}

LRESULT COutLevels::OnControlChanged(WPARAM card, LPARAM lparam) {
  if (static_cast<int>(card) == Session().Card()) ControlChanged(static_cast<int>(lparam));
  return 0;
}

void COutLevels::ControlChanged(int id) {
  if (m_ids.levelWord != 0 ? id == m_ids.levelWord : is_output_level(id)) ShowLevels();
}
