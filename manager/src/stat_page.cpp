/*
 * Shows the card's version, measured rate and transfer statistics, and edits its channel status,
 * option word and rate warning. Activation fills the page, runs one Tick at once and starts a
 * one-second timer that repeats it; deactivation or destruction stops the timer. Option handlers
 * write the snapshot and the card together. The diagnostics flag lives in the manager, not in the
 * page, so ApplyDiagnostics runs at each activation as well as after each switch.
 */
#include "stat_page.h"

#include <cstdio>
#include <string>

#include "manager.h"
#include "presets_dialog.h"

namespace {

constexpr int kConsumer = 2010, kProfessional = 2011, kWarning = 1049, kPresets = 2202, kRestore = 2012,
              kResetMaximums = 1074, kUsage = 2045, kPicture = 2049, kRate = 2009;

// The format must take exactly one double. Longer results are cut to 63 characters.
std::string Format(const char* format, double v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

// What diagnostics mode shows (and the picture covers otherwise).
std::vector<int> DiagnosticsControls() {
  // Ids 1167 to 1179 hold the thirteen current counters and 1180 to 1192 their maximums, matching
  // the ids that Tick computes.
  std::vector<int> ids = {2047, kRate, kResetMaximums};
  for (int id = 2021; id <= 2036; ++id) ids.push_back(id);
  for (int id = 1167; id <= 1192; ++id) ids.push_back(id);
  return ids;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStatPage, CDeskPage)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDBLCLK()
  ON_BN_CLICKED(kConsumer, OnChannelStatus)
  ON_BN_CLICKED(kProfessional, OnChannelStatus)
  ON_CONTROL_RANGE(BN_CLICKED, 2072, 2076, OnTdifOption)
  ON_CONTROL_RANGE(BN_CLICKED, 2162, 2162, OnTdifOption)
  ON_BN_CLICKED(kWarning, OnWarning)
  ON_BN_CLICKED(kPresets, OnPresets)
  ON_BN_CLICKED(kRestore, OnRestoreDefaults)
  ON_BN_CLICKED(kResetMaximums, OnResetMaximums)
END_MESSAGE_MAP()

CStatPage::~CStatPage() {
  // Runs when the page object goes, so the manager, settings and card link must outlive it.
  if (!m_mira) Card().Set(0x2801, Settings()[kSpdifStatus]);
  AppProfile profile;
  profile.WriteInt(Manager().cardSection, LoadText(62521).GetString(), 0);
  profile.WriteInt(Manager().cardSection, LoadText(62522).GetString(), 0);
}

void CStatPage::DoDataExchange(CDataExchange* pDX) {
  CDeskPage::DoDataExchange(pDX);
  DDX_Control(pDX, kUsage, m_usage);
}

BOOL CStatPage::OnInitDialog() {
  CDeskPage::OnInitDialog();
  // Hidden in the template: the slider and its label, and the card reset.
  for (int id : {2014, 2039, 2013, kResetMaximums})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  return TRUE;
}

// Also called by OnRestoreDefaults to refresh a page that is already active, so nothing here may
// rely on being run only once per visit.
BOOL CStatPage::OnSetActive() {
  BOOL shown = CDeskPage::OnSetActive();
  if (m_hWnd == nullptr) return shown;
  SetDlgItemText(2161, LoadText(57664));
  m_usage.SetCaption("");
  if (m_mira)
    if (CWnd* swap = GetDlgItem(2162)) swap->ShowWindow(Manager().entries[Manager().selectedEntry].type == 2 ? SW_SHOW : SW_HIDE);
  int version = 0;
  if (!Card().Get(0x5701, &version)) version = 0;
  char text[32];
  // The high part is the major number and the low byte the minor, both printed in decimal: 0x010A
  // shows as "1.10". A failed read shows "0.00".
  std::snprintf(text, sizeof text, "%d.%02d", version >> 8, version & 0xFF);
  SetDlgItemText(1151, text);
  m_warningGuard = 2;
  Tick();
  CardSettings& s = Settings();
  if (m_mira) {
    // Bits 0 and 1 pick one of three rate buttons, bit 2 chooses between 2075 and 2076, and bit 3
    // is the swap box. A word of 5 checks 2073 and 2075.
    int word = s[kMiraOptions];
    CheckDlgButton(2075, (word & 4) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(2076, (word & 4) ? BST_UNCHECKED : BST_CHECKED);
    for (int rate = 0; rate < 3; ++rate) CheckDlgButton(2072 + rate, (word & 3) == rate ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(2162, (word & 8) ? BST_CHECKED : BST_UNCHECKED);
  } else {
    CheckRadioButton(kConsumer, kProfessional, s[kSpdifStatus] ? kProfessional : kConsumer);
  }
  CheckDlgButton(kWarning, s[kWarnRateMismatch] ? BST_CHECKED : BST_UNCHECKED);
  ApplyDiagnostics();
  // On a repeated activation the earlier timer is still running, so it is stopped before a new one
  // is set.
  if (m_timer != 0) KillTimer(m_timer);
  m_timer = SetTimer(1, 1000);
  return shown;
}

BOOL CStatPage::OnKillActive() {
  if (m_timer != 0) KillTimer(m_timer);
  m_timer = 0;
  return CDeskPage::OnKillActive();
}

void CStatPage::OnDestroy() {
  if (m_timer != 0) KillTimer(m_timer);
  m_timer = 0;
  CDeskPage::OnDestroy();
}

void CStatPage::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == 1 && m_hWnd != nullptr) Tick();
  CDeskPage::OnTimer(nIDEvent);
}

void CStatPage::Tick() {
  int status = 0;
  if (Card().Get(0x5901, &status) && (status & 0x8000) && CableWarningCount().SoftwareReading(true) &&
      m_warningGuard == 2) {
    // The message box runs its own message loop, so timer ticks keep arriving while it is open.
    // The guard stops those nested ticks from opening a second box, while the rest of their
    // read-out goes on.
    m_warningGuard = 1;
    AfxMessageBox(LoadText(62441), MB_ICONHAND | MB_SYSTEMMODAL);
    m_warningGuard = 2;
  }
  int count = 0;
  if (Card().Get(0x58FE, &count)) {
    bool duo = !m_quenAlto && !m_mira && Manager().entries[Manager().selectedEntry].type == 5;
    // The count is inversely proportional to the rate: 640000 gives 32000 Hz, shown as "32.000000
    // kHz", or 35.2 kHz with the larger constant. Zero is handled apart to avoid the division.
    SetDlgItemText(kRate, count == 0 ? "0.000 kHz" : Format("%.6f kHz", ((duo ? 2.2528e10 : 2.048e10) / count) * 0.001).c_str());
  }
  // Starts at -1 so that a failed read differs from a real count of 0, which alone selects the
  // error display below.
  int good = -1;
  // Current values come from controls 0x5802 to 0x580E and maximums from 0x5822 to 0x582E. A
  // failed read leaves its field unchanged.
  for (int i = 1; i <= 13; ++i) {
    int v = 0;
    if (Card().Get(0x5801 + i, &v)) {
      SetDlgItemInt(1166 + i, static_cast<UINT>(v), TRUE);
      if (i == 3) good = v;
    }
    if (Card().Get(0x5821 + i, &v)) SetDlgItemInt(1179 + i, static_cast<UINT>(v), TRUE);
  }
  int usage = 0;
  if (!Card().Get(0x5801, &usage)) return;
  // A tick whose good-transactions read failed shows the usage as it is.
  bool diagnostics = Manager().diagnostics;
  std::string percent = std::to_string(usage) + " %";
  const char* word;
  COLORREF text, back;
  // The zero count is tested first and overrides any usage figure. Otherwise the limits make 20
  // "Low", 21 to 80 "Medium" and 81 "High".
  if (good == 0) {
    word = "Error", text = 0xFFFFFF, back = 0x0000FF;
    percent = "0 %";
  } else if (usage > 80) {
    word = "High", text = 0x000000, back = 0x00FF00;
  } else if (usage <= 20) {
    word = "Low", text = 0xFFFFFF, back = 0x0000FF;
  } else {
    word = "Medium", text = 0x000000, back = 0x00FFFF;
  }
  m_usage.SetCaption(diagnostics ? percent.c_str() : word);
  m_usage.SetTextColor(static_cast<long>(text));
  m_usage.SetBackColor(static_cast<long>(back));
}

// Shows either the picture or the controls it covers, and passes the state on for the current
// card.
void CStatPage::ApplyDiagnostics() {
  bool on = Manager().diagnostics;
  if (CWnd* picture = GetDlgItem(kPicture)) picture->ShowWindow(on ? SW_HIDE : SW_SHOW);
  SetDiagnosticsStatistics(Manager().currentCard, on);
  for (int id : DiagnosticsControls())
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void CStatPage::OnChannelStatus() {
  // The mode is sent at once (not the sync source), so a notification or a
  // card change cannot lose the choice before it reaches the card.
  CardSettings& s = Settings();
  s[kSpdifStatus] = IsDlgButtonChecked(kProfessional) ? 1 : 0;
  Card().Set(0x2801, s[kSpdifStatus]);
}

// The option word from the buttons; a hidden swap box counts as it was set.
void CStatPage::OnTdifOption(UINT) {
  // The word is rebuilt from all buttons, so any clicked button can share this handler. Button
  // 2072 adds no bit, being rate 0, and 2076 simply means that bit 2 stays clear.
  int word = 0;
  if (IsDlgButtonChecked(2073))
    word |= 1;
  else if (IsDlgButtonChecked(2074))
    word |= 2;
  if (IsDlgButtonChecked(2075)) word |= 4;
  if (IsDlgButtonChecked(2162)) word |= 8;
  Settings()[kMiraOptions] = word;
  Card().Set(0xFF9600, word);
}

void CStatPage::OnWarning() {
  int on = IsDlgButtonChecked(kWarning) ? 1 : 0;
  Settings()[kWarnRateMismatch] = on;
  Card().Set(0x2D01, on);
}

void CStatPage::OnPresets() {
  CDeskPresetsDlg dialog(this);
  // Set before DoModal, because a recall inside the dialog uses the sheet to refresh the active
  // page.
  dialog.m_sheet = Manager().sheet;
  dialog.DoModal();
}

void CStatPage::OnRestoreDefaults() {
  CardSettings& s = Settings();
  // The defaults go into the snapshot first, are then applied to the card, and finally the page is
  // redrawn from them.
  s.LoadFactoryDefaults();
  s.ApplyCardSettings();
  OnSetActive();
}

void CStatPage::OnResetMaximums() {
  Card().Set(0x58FF, 0);
  // Clears the shown maximums at once instead of leaving the old ones until the next tick.
  for (int id = 1180; id <= 1192; ++id) SetDlgItemText(id, "0");
}

void CStatPage::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // The time is recorded even when this click switches diagnostics off, so a right double-click
  // within the next second switches it on again.
  m_leftDoubleClick = GetTickCount();
  m_leftSeen = true;
  if (Manager().diagnostics) {
    Manager().diagnostics = false;
    ApplyDiagnostics();
  }
  CDeskPage::OnLButtonDblClk(nFlags, point);
}

// Diagnostics starts with a left double-click followed by a right one in under 1000 ms; either
// alone ends it. The unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to
// 0x100 is 512 ms. m_leftSeen keeps a right double-click from counting before there has been a
// left one.
void CStatPage::OnRButtonDblClk(UINT nFlags, CPoint point) {
  if (Manager().diagnostics) {
    Manager().diagnostics = false;
    ApplyDiagnostics();
  } else if (m_leftSeen && GetTickCount() - m_leftDoubleClick < 1000) {
    Manager().diagnostics = true;
    ApplyDiagnostics();
  }
  CDeskPage::OnRButtonDblClk(nFlags, point);
}
