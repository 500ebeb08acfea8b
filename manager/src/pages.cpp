#include "pages.h"

#include "asio_page.h"
#include "hardware_page.h"
#include "io_page.h"
#include "soft_page.h"
#include "stat_page.h"
#include "test_page.h"

#include "manager.h"

namespace {

constexpr int kMeterControls[10] = {0x815201, 0x825201, 0x015101, 0x025101, 0x035101,
                                    0x045101, 0x055101, 0x065101, 0x075101, 0x085101};
constexpr int kBarIds[10] = {2060, 2061, 2062, 2063, 2064, 2065, 2066, 2067, 2068, 2069};
constexpr int kReadoutIds[10] = {1138, 1139, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008};
constexpr UINT kPanFirst = 2051, kPanLast = 2058;
constexpr int kPeakHold = 1125, kPeakReset = 1167, kRateReadout = 1124;
constexpr COLORREF kPanCentred = 0xFFFFFF, kPanOffCentre = 0x0000FF;

}  // namespace

BEGIN_MESSAGE_MAP(CDeskPage, CPropertyPage)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMeterPage, CDeskPage)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_BN_CLICKED(kPeakHold, OnPeakHold)
  ON_BN_CLICKED(kPeakReset, OnPeakReset)
  ON_MESSAGE(WM_PAGE_TICKS, OnTickCount)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CMeterPage, CDeskPage)
  ON_EVENT(CMeterPage, 1131, 1, OnMasterChange, VTS_PI2)
  ON_EVENT_RANGE(CMeterPage, kPanFirst, kPanLast, 1, OnPanChange, VTS_PI2)
  ON_EVENT_RANGE(CMeterPage, kPanFirst, kPanLast, DISPID_DBLCLICK, OnPanDblClick, VTS_NONE)
END_EVENTSINK_MAP()

CMeterPage::CMeterPage(UINT templateId, bool hardware, bool inputMeters, bool masterDial, bool panDials,
                       bool altoVariant)
    : CDeskPage(templateId),
      m_hardware(hardware),
      m_inputMeters(inputMeters),
      m_masterDial(masterDial),
      m_panDials(panDials),
      m_altoVariant(altoVariant),
      m_hideMasters(templateId == 170 || templateId == 173) {}

void CMeterPage::DoDataExchange(CDataExchange* pDX) {
  CDeskPage::DoDataExchange(pDX);
  int meters = m_inputMeters ? 10 : 2;
  for (int i = 0; i < meters; ++i) {
    DDX_Control(pDX, kBarIds[i], m_bars[i]);
    DDX_Control(pDX, kReadoutIds[i], m_readouts[i]);
  }
  if (m_masterDial) DDX_Control(pDX, 1131, m_master);
  if (m_panDials)
    for (int i = 0; i < 8; ++i) DDX_Control(pDX, static_cast<int>(kPanFirst) + i, m_pans[i]);
}

BOOL CMeterPage::OnInitDialog() {
  CDeskPage::OnInitDialog();
  // The Quen Mira pages keep their master meters hidden; the timer still updates them.
  if (m_hideMasters)
    for (int id : {2060, 2061, 1138, 1139, kPeakHold, kPeakReset})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CMeterPage::OnSetActive() {
  BOOL shown = CDeskPage::OnSetActive();
  if (m_hWnd == nullptr) return shown;
  m_ticks = 0;
  for (float& s : m_smoothed) s = 0.0f;
  m_warningGuard = 2;
  int meters = m_inputMeters ? 10 : 2;
  for (int i = 0; i < meters; ++i) {
    ShowPeak(i, i < 2);
    m_bars[i].SetMin(0);
    m_bars[i].SetMax(100);
  }
  CardSettings& s = Settings();
  CheckDlgButton(kPeakHold, s[kMetersPeakMode] ? BST_CHECKED : BST_UNCHECKED);
  if (m_masterDial) m_master.SetValue(static_cast<short>(s[kVolumeMaster]));
  if (m_panDials)
    for (int i = 0; i < 8; ++i) {
      short pan = static_cast<short>(s[Field(kPanInput1 + i)]);
      m_pans[i].SetPanValue(pan);
      m_pans[i].SetColor(pan == 50 ? kPanCentred : kPanOffCentre);
    }
  if (m_timer == 0) m_timer = SetTimer(1, 100);
  return shown;
}

BOOL CMeterPage::OnKillActive() {
  if (m_timer != 0) {
    KillTimer(m_timer);
    m_timer = 0;
  }
  return CDeskPage::OnKillActive();
}

void CMeterPage::OnDestroy() {
  if (m_timer != 0) KillTimer(m_timer);
  m_timer = 0;
  CDeskPage::OnDestroy();
}

// A read-out from the held peak: the masters by their law, the inputs as a
// number alone (a peak never set shows nothing).
void CMeterPage::ShowPeak(int meter, bool coloured) {
  float peak = HeldPeaks()[Manager().currentCard & 3][meter];
  bool diagnostics = Manager().diagnostics;
  meter_law::Caption c = meter < 2 ? meter_law::MasterCaption(peak, diagnostics) : meter_law::InputCaption(peak, true);
  m_readouts[meter].SetCaption(c.text.c_str());
  if (coloured) m_readouts[meter].SetTextColor(static_cast<long>(c.colour));
}

void CMeterPage::MeterTick(int meter) {
  int reading = 0;
  if (!Card().Get(kMeterControls[meter], &reading)) return;
  float x = meter_law::Smoothed(meter_law::LevelOf(reading), m_smoothed[meter]);
  m_smoothed[meter] = x;
  float dB = meter_law::DecibelsOf(x);
  m_bars[meter].SetValue(static_cast<short>(meter_law::PositionOf(dB)));
  float& held = HeldPeaks()[Manager().currentCard & 3][meter];
  if (IsDlgButtonChecked(kPeakHold) && !(held < dB)) return;
  held = dB;
  meter_law::Caption c = meter < 2 ? meter_law::MasterCaption(dB, Manager().diagnostics)
                                   : meter_law::InputCaption(dB, Manager().diagnostics);
  m_readouts[meter].SetCaption(c.text.c_str());
  m_readouts[meter].SetTextColor(static_cast<long>(c.colour));
}

LRESULT CMeterPage::OnTickCount(WPARAM what, LPARAM) {
  switch (what) {
    case 1: return CableWarningCount().count;
    case 2: return m_ticks;
    case 3: return static_cast<LRESULT>(m_lastTickTime);
    default: return m_tickTotal;
  }
}

void CMeterPage::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == 1 && m_hWnd != nullptr) {
    ++m_tickTotal;
    m_lastTickTime = GetTickCount();
    int meters = m_inputMeters ? 10 : 2;
    for (int i = 0; i < meters; ++i) MeterTick(i);
    if (++m_ticks == 11) {
      m_ticks = 0;
      SlowReadout();
    }
  }
  CDeskPage::OnTimer(nIDEvent);
}

void CMeterPage::RateReadout() {
  int rate = 0;
  if (!Card().Get(0x5401, &rate)) return;
  if (rate != 0) {
    SetDlgItemText(kRateReadout, meter_law::RateText(rate).c_str());
    return;
  }
  int count = 0;
  if (Card().Get(0x58FE, &count)) SetDlgItemText(kRateReadout, meter_law::PeriodRateText(count).c_str());
}

void CMeterPage::StatusReadout() {
  int status = 0;
  if (!Card().Get(0x5901, &status)) return;
  ShowStatusItems(status);
  bool fault = (status & 0x8000) != 0;
  meter_law::CableWarning& warning = CableWarningCount();
  if (m_hardware ? warning.HardwareReading(fault) : warning.SoftwareReading(fault)) ShowCableWarning();
}

void CMeterPage::SlowReadout() {
  if (m_hardware) {
    RateReadout();
    StatusReadout();
  } else {
    StatusReadout();
    RateReadout();
  }
}

void CMeterPage::ShowCableWarning() {
  if (m_warningGuard != 2) return;
  m_warningGuard = 1;
  AfxMessageBox(LoadText(62441), MB_ICONHAND | MB_SYSTEMMODAL);
  m_warningGuard = 2;
}

void CMeterPage::OnPeakHold() { Settings()[kMetersPeakMode] = IsDlgButtonChecked(kPeakHold) ? 1 : 0; }

void CMeterPage::OnPeakReset() {
  int meters = m_hardware ? 10 : 2;
  for (int i = 0; i < meters; ++i) HeldPeaks()[Manager().currentCard & 3][i] = meter_law::kNoPeak;
}

void CMeterPage::OnMasterChange(short* value) {
  CardSettings& s = Settings();
  if (*value == s[kVolumeMaster]) return;
  s[kVolumeMaster] = *value;
  if (m_altoVariant) Card().Set(0x81C402, 50);
  Card().Set(0x81C401, *value);
}

BOOL CMeterPage::OnPanChange(UINT id, short* value) {
  int input = static_cast<int>(id - kPanFirst);
  m_pans[input].SetColor(*value == 50 ? kPanCentred : kPanOffCentre);
  CardSettings& s = Settings();
  Field f = Field(kPanInput1 + input);
  if (*value != s[f]) {
    s[f] = *value;
    Card().Set((input + 1) << 16 | 0xC402, *value);
  }
  return TRUE;
}

BOOL CMeterPage::OnPanDblClick(UINT id) {
  m_pans[id - kPanFirst].SetPanValue(50);
  return TRUE;
}

CPropertyPage* MakePage(PageKind kind) {
  switch (kind) {
    case PageKind::Hardsetup: return new CHardwarePage(true);
    case PageKind::HARDALTOP: return new CHardwarePage(false);
    case PageKind::HARDMIRA: return new CMiraHardwarePage;
    case PageKind::Softsetup: return new CSoftPage(CSoftPage::Variant::Softsetup);
    case PageKind::SOFTALTOP: return new CSoftPage(CSoftPage::Variant::SOFTALTOP);
    case PageKind::SOFTMIRA: return new CSoftPage(CSoftPage::Variant::SOFTMIRA);
    case PageKind::Statistic: return new CStatPage(143);
    case PageKind::STATALTOP: return new CStatPage(188);
    case PageKind::STATMIRA: return new CStatPage(174);
    case PageKind::I_O_ALTOP: return new CIoPage;
    case PageKind::TestAltop: return new CTestPage;
    case PageKind::ASIODXCONFIG: return new CAsioPage;
  }
  return new CAsioPage;
}
