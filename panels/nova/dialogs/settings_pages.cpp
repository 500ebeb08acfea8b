/*
 * Shows and changes a card's general settings and its output levels on two pages. Each page opens
 * its connection, then fills its buttons from the card in Refresh. User actions write through Set,
 * and a notification that concerns the page's controls on the session's card runs Refresh again.
 * The General page also holds back channel status writes for a short time after each one, using a
 * timer.
 */
#include "settings_pages.h"

#include <cstdio>

namespace {

constexpr UINT kGuardTimer = 1004;
constexpr int kWarnings = 0x2D01, kChannelStatus = 0x2801, kRecordLeft = 0x6009, kRecordRight = 0x600A;
constexpr int kDriverVersion = 0x5601, kDspVersion = 0x5701;
// The meter points of inputs 1 to 10 are 0x012301 to 0x0A2301.
int meter_point(int input) { return input << 16 | 0x2301; }
// Output n's reference level.
int output_level(int output) { return (0x40 + output) << 16 | 0x2E01; }
// The routing codes of the S/PDIF input and of the monitor mix, left and right.
constexpr int kSpdifLeft = 8, kSpdifRight = 9, kMonitorLeft = 24, kMonitorRight = 25;

}  // namespace

// ---- General ----

BEGIN_MESSAGE_MAP(CGener, CPanelPage)
  ON_MESSAGE(WM_GENERAL_CHANGED, OnControlChanged)
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_RATE_WARNINGS, OnWarnings)
  ON_CBN_SELENDOK(IDC_CHANNEL_STATUS, OnChannelStatus)
  ON_BN_CLICKED(IDC_RECORD_SPDIF, OnRecordSpdif)
  ON_BN_CLICKED(IDC_RECORD_MONITOR, OnRecordMonitor)
  ON_BN_CLICKED(IDC_POST_FADER, OnPostFader)
  ON_BN_CLICKED(IDC_PRE_FADER, OnPreFader)
END_MESSAGE_MAP()

CGener::CGener(PanelSession& session) : CPanelPage(IDD_GENERAL_PAGE, session) {}

// The high byte is the part before the point and the low byte the part after it, both shown in
// decimal: 0x0105 gives " 1.05" and 0x0A0C gives "10.12".
std::string CGener::VersionText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d.%02d", (value >> 8) & 0xFF, value & 0xFF);
  return text;
}

BOOL CGener::OnInitDialog() {
  CPanelPage::OnInitDialog();
  OpenConnection(WM_GENERAL_CHANGED);
  // The versions are added once, here and not in Refresh, which would append them again on every
  // change. A version that can't be read leaves its list empty.
  for (auto [id, list] : {std::pair{kDriverVersion, IDC_DRIVER_VERSION}, {kDspVersion, IDC_DSP_VERSION}}) {
    int value = 0;
    if (Get(id, &value))
      ::SendDlgItemMessageA(m_hWnd, static_cast<int>(list), LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(VersionText(value).c_str()));
  }
  ApplyPanelFont();
  Refresh();
  SetTimer(kGuardTimer, 200, nullptr);
  return TRUE;
}

void CGener::CardChanged() {
  // The wait belongs to a write on the previous card, so it is dropped and the new card can be
  // written at once.
  m_guard = false;
  m_guardTicks = 0;
  CPanelPage::CardChanged();
}

void CGener::Check(UINT id, bool on) { CheckDlgButton(static_cast<int>(id), on ? BST_CHECKED : BST_UNCHECKED); }

void CGener::Refresh() {
  if (m_hWnd == nullptr) return;
  int value = 0;
  if (Get(kWarnings, &value)) {
    // Any value other than 1 counts as off.
    m_warnings = value == 1 ? 1 : 0;
    Check(IDC_RATE_WARNINGS, m_warnings == 1);
  }
  if (Get(kChannelStatus, &value))
    ::SendDlgItemMessageA(m_hWnd, IDC_CHANNEL_STATUS, CB_SETCURSEL, static_cast<WPARAM>(value & 1), 0);
  // Only the left channel is read, as the handlers write both sides together. Another source
  // leaves both buttons as they were.
  if (Get(kRecordLeft, &value) && (value == kSpdifLeft || value == kMonitorLeft)) {
    Check(IDC_RECORD_SPDIF, value == kSpdifLeft);
    Check(IDC_RECORD_MONITOR, value == kMonitorLeft);
  }
  // Input 1 stands for all ten, which the handlers set alike; bit 0 set means post-fader.
  if (Get(meter_point(1), &value)) {
    Check(IDC_POST_FADER, (value & 1) != 0);
    Check(IDC_PRE_FADER, (value & 1) == 0);
  }
}

LRESULT CGener::OnControlChanged(WPARAM card, LPARAM lparam) {
  int id = static_cast<int>(lparam);
  if (static_cast<int>(card) != Session().Card()) return 0;
  // These are the controls Refresh reads; others would cause reads that change nothing here.
  if (id == kChannelStatus || id == kWarnings || id == kRecordLeft || id == meter_point(1)) Refresh();
  return 0;
}

void CGener::OnTimer(UINT_PTR id) {
  if (id != kGuardTimer) return CPanelPage::OnTimer(id);
  if (!m_guard) return;
  // The timer runs all the time, so the first of the three 200 ms ticks can come at any moment
  // after the write. The wait therefore lasts roughly 400 to 600 ms.
  if (++m_guardTicks >= 3) {
    m_guardTicks = 0;
    m_guard = false;
  }
}

void CGener::OnWarnings() {
  // The new state comes from the stored value, not from the button, so Refresh must keep that
  // value current.
  m_warnings = m_warnings ? 0 : 1;
  Set(kWarnings, m_warnings);
}

void CGener::OnChannelStatus() {
  int selected = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_CHANNEL_STATUS, CB_GETCURSEL, 0, 0));
  char line[64];
  std::snprintf(line, sizeof line, "panel: channel status %d%s", selected, m_guard ? " not written" : "");
  OutputDebugStringA(line);
  if (m_guard) return;
  // The combo box gives -1 when nothing is selected.
  if (selected < 0 || selected > 1) return;
  Set(kChannelStatus, selected);
  m_guard = true;
}

void CGener::OnRecordSpdif() {
  Check(IDC_RECORD_SPDIF, true);
  Check(IDC_RECORD_MONITOR, false);
  // Left and right are separate controls, so a change of source takes two writes.
  Set(kRecordLeft, kSpdifLeft);
  Set(kRecordRight, kSpdifRight);
}

void CGener::OnRecordMonitor() {
  Check(IDC_RECORD_MONITOR, true);
  Check(IDC_RECORD_SPDIF, false);
  Set(kRecordLeft, kMonitorLeft);
  Set(kRecordRight, kMonitorRight);
}

void CGener::OnPostFader() {
  for (int input = 1; input <= 10; ++input) Set(meter_point(input), 1);
}

void CGener::OnPreFader() {
  for (int input = 1; input <= 10; ++input) Set(meter_point(input), 0);
}

// Enter neither closes the dialog nor presses a button: it puts the focus on the page.
BOOL CGener::PreTranslateMessage(MSG* pMsg) {
  // The key's release is swallowed too, but only the press moves the focus.
  if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) && pMsg->wParam == VK_RETURN) {
    if (pMsg->message == WM_KEYDOWN) SetFocus();
    return TRUE;
  }
  return CPanelPage::PreTranslateMessage(pMsg);
}

// ---- Output Levels ----

BEGIN_MESSAGE_MAP(COutLevels, CPanelPage)
  ON_MESSAGE(WM_OUTPUT_LEVELS_CHANGED, OnControlChanged)
  ON_COMMAND_RANGE(IDC_FIRST_LEVEL, IDC_LAST_LEVEL, OnLevel)
  ON_BN_CLICKED(IDC_ALL_CONSUMER, OnAllConsumer)
  ON_BN_CLICKED(IDC_ALL_PROFESSIONAL, OnAllProfessional)
END_MESSAGE_MAP()

COutLevels::COutLevels(PanelSession& session) : CPanelPage(IDD_OUTPUT_LEVELS_PAGE, session) {}

BOOL COutLevels::OnInitDialog() {
  CPanelPage::OnInitDialog();
  OpenConnection(WM_OUTPUT_LEVELS_CHANGED);
  ApplyPanelFont();
  Refresh();
  return TRUE;
}

void COutLevels::Refresh() {
  if (m_hWnd == nullptr) return;
  for (int n = 1; n <= 8; ++n) {
    int value = 0;
    if (!Get(output_level(n), &value)) continue;
    // Output n owns buttons 998 + 2n for consumer level and 999 + 2n for professional: 1000 and
    // 1001 for output 1, 1014 and 1015 for output 8. Only bit 0 of the value counts.
    CheckDlgButton(998 + 2 * n, (value & 1) ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(999 + 2 * n, (value & 1) ? BST_CHECKED : BST_UNCHECKED);
  }
}

void COutLevels::SetLevel(int n, int value) {
  if (n < 1 || n > 8) return;
  CheckDlgButton(998 + 2 * n, value ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(999 + 2 * n, value ? BST_CHECKED : BST_UNCHECKED);
  Set(output_level(n), value ? 1 : 0);
}

void COutLevels::OnLevel(UINT id) {
  // Reverses that numbering: button 1005 gives 7, so output 3 with remainder 1, professional.
  int n = static_cast<int>(id - 998) / 2;
  SetLevel(n, (id - 998) % 2);
}

void COutLevels::OnAllConsumer() {
  for (int n = 1; n <= 8; ++n) SetLevel(n, 0);
}

void COutLevels::OnAllProfessional() {
  for (int n = 1; n <= 8; ++n) SetLevel(n, 1);
}

LRESULT COutLevels::OnControlChanged(WPARAM card, LPARAM lparam) {
  int id = static_cast<int>(lparam);
  // The range runs from 0x412E01 to 0x482E01 and takes in unrelated controls such as 0x422301, so
  // the low 16 bits are compared as well.
  if (static_cast<int>(card) == Session().Card() && id >= output_level(1) && id <= output_level(8) &&
      (id & 0xFFFF) == 0x2E01)
    Refresh();
  return 0;
}
