// CNovaView of the QuenSola panel: start, card choice, the 70 ms tick with
// the status lights and their interlocks, notifications and the reading of
// the whole face. What the widgets do when worked is quensola_strip.cpp.
#include "quensola_view.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "advanced_dialog.h"
#include "face_host.h"
#include "panel_app.h"
#include "preset_file.h"
#include "preset_panel.h"
#include "quensola_ids.h"
#include "quensola_navigation.h"
#include "routing_dialog.h"

using namespace quensola;

namespace {

// Widget positions are in these face units whatever the window's size; FacePoint converts mouse
// points to them.
constexpr int kFaceWidth = 736, kFaceHeight = 376;
constexpr UINT kTimer = 1000;
constexpr const char* kErrorTitle = "Quenalto Control Panel Error";
constexpr const char* kPanelTitle = "Control Panel Quen Sola";

// Skips zero entries, which stand for an absent control, so id 0 finds nothing. Where an id occurs
// twice the first index is returned.
int index_of(const int* list, int count, int id) {
  for (int i = 0; i < count; ++i)
    if (list[i] != 0 && list[i] == id) return i;
  return -1;
}

}  // namespace

IMPLEMENT_DYNCREATE(CNovaView, CFormView)

BEGIN_MESSAGE_MAP(CNovaView, CFormView)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(WM_CONTROL_CHANGED, OnControlChanged)
  ON_MESSAGE(WM_PANEL_REPORT, OnReport)
  ON_COMMAND_RANGE(ID_CARD_FIRST, ID_CARD_LAST, OnCardCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_CARD_FIRST, ID_CARD_LAST, OnUpdateCardCommand)
  ON_COMMAND_RANGE(ID_SILVER, ID_BLUE, OnBackgroundCommand)
  ON_COMMAND(ID_ALL_COLOURS, OnAllColours)
  ON_COMMAND(ID_EXPORT_PRESETS, OnExportPresets)
  ON_COMMAND(ID_IMPORT_PRESETS, OnImportPresets)
END_MESSAGE_MAP()

CNovaView::CNovaView() : CFormView(MAKEINTRESOURCEA(IDD_QUENSOLA_FORM)), T(quensola::Tables()) {
  // BuildWidgets hands these style lists to the widgets, so they are made here, before it runs.
  m_faderStyles = face::FaderStyles(T, m_bitmaps);
  m_buttonStyles = face::ButtonStyles(T, m_bitmaps);
  m_meterStyles[0] = {54, 6, 1, 1, Bitmap(IDB_METER_54), Bitmap(IDB_PEAK), -53.0f, 0.0f, 40.0f};
  m_meterStyles[1] = {65, 6, 1, 1, Bitmap(IDB_METER_65), Bitmap(IDB_PEAK), -64.0f, 0.0f, 40.0f};
  m_needleStyle = {Bitmap(IDB_VU), Bitmap(IDB_NEEDLE), Bitmap(IDB_NEEDLE_MASK), 118, 76, 58, 74, 58.0f, 34.0f,
                   -40.0f, 0.0f, -0.88357294f, 0.88357294f};
  // The level switch: +4dB (LED 0) and -10dB (LED 1).
  m_levelSet = {Bitmap(IDB_KEY10_ON), Bitmap(IDB_KEY10_OFF), Bitmap(IDB_KEY10_MASK), &m_pFace, 2, 40, 12, 20, 10, 11};
  m_readoutStyle = {RGB(0, 0, 0), 0xEAEA00, {0, 0, 0, 0}, 1, 0, 20, 11};
  m_labelStyle = {RGB(0, 0, 0), RGB(0, 0, 0), {0, 0, 0, 0}, 0, 0, 37, 13};
  m_selectorStyle = {RGB(0, 0, 0), 0xEAEA00, {0, 0, 0, 0}, 1, 0, 44, 12};
  m_clockReadoutStyle = {RGB(0, 0, 0), RGB(0, 0, 0), {0, 0, 0, 0}, 0, 0, 50, 12};
  // The style below is given this buffer, not the literal. The names take 48 characters plus the
  // terminator; snprintf would cut them if the buffer were shorter.
  std::snprintf(m_clockNames, sizeof m_clockNames, "%s", ClockNames(0));
  m_clockStyle = {50, 12, 50, 72, static_cast<short>(T.clockCount), m_clockNames, 8, 20};
  const UINT clip[3] = {IDB_CLIP_ON, IDB_CLIP_OFF, IDB_CLIP_MASK};
  const UINT lock[3] = {IDB_LOCK_ON, IDB_LAMP_OFF, IDB_LAMP_MASK};
  // The lamps are initialised with these arrays later, so the ids are copied into members; the
  // local arrays end with the constructor.
  std::copy(clip, clip + 3, m_clipIds);
  std::copy(lock, lock + 3, m_lockIds);
}

CNovaView::~CNovaView() = default;

// Sizes the widget lists from the tables before the window exists, so later code can index them
// freely. m_format has to be read first because the face buffer's size depends on it.
BOOL CNovaView::PreCreateWindow(CREATESTRUCT& cs) {
  m_format = face::ScreenFormat();
  m_faceBuffer.assign(static_cast<size_t>(kFaceWidth) * kFaceHeight * (m_format + 2), 0);
  m_faders.resize(face::WidgetCount(T.faderGroups, T.faderGroupCount));
  m_buttons.resize(face::WidgetCount(T.buttonGroups, T.buttonGroupCount));
  face::SizeMeterLists(T, m_meters, m_clipLamps, m_clips, m_levelsDb, m_meterReadouts, m_shownMeterReadouts,
                       m_meterNodes);
  m_faderReadouts.resize(T.gainFaderCount);
  cs.cx = kFaceWidth;
  cs.cy = kFaceHeight;
  return CFormView::PreCreateWindow(cs);
}

void CNovaView::MapFace(CDC* dc) { face::MapFace(this, dc, kFaceWidth, kFaceHeight, &m_font); }

// Scales a client point to face units, multiplying before dividing to keep precision: in a client
// 1472 wide, x = 200 becomes 200 * 736 / 1472 = 100. An empty client returns the point unchanged,
// which avoids a division by zero.
CPoint CNovaView::FacePoint(CPoint client) const {
  CRect r;
  GetClientRect(&r);
  if (r.Width() <= 0 || r.Height() <= 0) return client;
  return CPoint(client.x * kFaceWidth / r.Width(), client.y * kFaceHeight / r.Height());
}

// ---- start ----

void CNovaView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  GetParentFrame()->RecalcLayout();
  ResizeParentToFit(FALSE);
  for (int k = 0; k < 2; ++k) m_needles[k].Init(&m_needleStyle, kNeedles[k].x, kNeedles[k].y);

  // Gives the driver client this window and the message that OnControlChanged handles. FindCards
  // needs the client, so this comes first.
  m_client = kx_open(m_hWnd, WM_CONTROL_CHANGED);
  if (!FindCards())
    face::ExitForNoCard(m_hWnd, m_client,
                        m_cardCount == 0 ? "No Quenalto Cards found " : "No Quen Alto, Alto+ or Quen Sola found",
                        kErrorTitle);
  // No card has type -1, so SelectCard sees a change of type, opens the settings and sets the
  // title.
  m_cardType = -1;
  SelectCard(m_card);

  BuildWidgets();
  int monitor = 0;
  // A failed read leaves m_monitor as it was. The value 1 means sounding, so the Mute key is lit
  // for any other value.
  if (Get(0x81C403, &monitor)) m_monitor = monitor;
  ShowButton(kMonitorMuteButton, m_monitor != 1 ? CStateButton::kOn : CStateButton::kOff);
  Set(0x092201, 1);
  Set(0x0A2201, 1);
  for (int i = 0; i < T.gainFaderCount; ++i) Notify(T.faderIds[i]);

  face::FitFaceOrExit(this, kFaceWidth, kFaceHeight, kPanelTitle);

  OpenCardSettings();
  for (int s = 0; s < 3; ++s) {
    int value = 0;
    if (Get(kSelectorIds[s], &value)) m_selectors[s] = value & 1;
    ApplySelector(s);
  }
  RefreshFromCard();
  ApplyStoredSolo();
  LoadPeakHold();
  for (CLevelMeter& m : m_meters) m.SetLevel(-41.0f);

  face::CreatePanelFonts(m_font, m_smallFont, DEFAULT_PITCH);

  // The default presets of the card's own branch.
  const char* device = m_cardType == 1 ? "Quen Alto " : m_cardType == 3 ? "Quen Alto+" : "Quen Sola";
  // The defaults file is tried only if the presets are not already there, and the message appears
  // only if both fail. The device name is passed as written, including the blank that ends "Quen
  // Alto ".
  if (!presets::HaveDefaultPresets(device, presets::QuenSolaPresetPanel().defaults) && !presets::LoadDefaultsFile())
    ::MessageBoxA(m_hWnd,
                  "\tFile Defaults.apf is missing.\nPlease, set Default Presets by yourself using Presets Button",
                  kPanelTitle, MB_OK);

  // Started last: the message box above runs its own message loop, and a timer set earlier could
  // tick there before the start is complete.
  SetTimer(kTimer, 70, nullptr);
  CRect client;
  GetClientRect(&client);
  face::PanelLog("started card=%d cards=%d served=%d type=%d view=%dx%d", m_card, m_cardCount, m_servedCount, m_cardType,
            client.Width(), client.Height());
}

// Keeps two counts: m_cardCount for the cards found and m_servedCount for those whose type this
// face serves. The start uses the difference to choose its error text.
BOOL CNovaView::FindCards() {
  m_servedCount = face::FindCards(m_client, [this](int type) { return face::Serves(T, type); }, &m_cardCount,
                                  m_cardTypes, &m_card);
  return m_servedCount > 0;
}

// The order matters: the old card's solo and peak hold are written while its settings are still
// open, and only then does m_card change, since Get, Set and OpenCardSettings all use it. The solo
// memory is dropped because it describes the old card.
void CNovaView::SelectCard(int card) {
  StoreCardSettings();
  face::CloseCardSettings(m_settings);
  m_card = card;
  m_haveSoloMemory = false;
  Set(0x2C01, card);
  // For a card of the same type the settings are not opened here; OnCardSelect does that after
  // this call.
  if (m_cardTypes[card] != m_cardType) {
    m_cardType = m_cardTypes[card];
    OpenCardSettings();
    GetParentFrame()->SetWindowText(face::TitleOf(T, m_cardType));
  }
}

void CNovaView::OnCardSelect(int card) {
  // The range is tested before m_cardTypes is indexed.
  if (card == m_card || card < 0 || card >= m_cardCount || !face::Serves(T, m_cardTypes[card])) return;
  // Sent while m_card is still the old card, whereas SelectCard sends 0x2C01 to the new one.
  Set(0x2901, card);
  SelectCard(card);
  OpenCardSettings();
  // Cleared only after SelectCard has stored them; done earlier, the old card would be saved with
  // no solo.
  std::fill(std::begin(m_solo), std::end(m_solo), 0);
  for (int i = 0; i < kStripCount; ++i) m_buttons[kSoloButton + i].SetState(CStateButton::kOff);
  int monitor = 0;
  if (Get(0x81C403, &monitor)) m_monitor = monitor;
  for (int s = 0; s < 3; ++s) {
    int value = 0;
    // A selector that cannot be read keeps its value and is not applied again.
    if (Get(kSelectorIds[s], &value)) {
      m_selectors[s] = value & 1;
      ApplySelector(s);
    }
  }
  ApplyStoredSolo();
  LoadPeakHold();
  for (CLevelMeter& m : m_meters) m.SetLevel(-41.0f);
  RefreshFromCard();
  Invalidate(FALSE);
  CAdvancedDlg::CardChanged();
  face::PanelLog("card %d type %d", m_card, m_cardType);
}

void CNovaView::OnCardCommand(UINT id) { OnCardSelect(static_cast<int>(id - ID_CARD_FIRST)); }

void CNovaView::OnUpdateCardCommand(CCmdUI* pCmdUI) {
  face::UpdateCardMenuItem(T, pCmdUI, ID_CARD_FIRST, m_cardCount, m_cardTypes, m_card);
}

// The four menu colours pick their skins.
void CNovaView::OnBackgroundCommand(UINT id) {
  // The numbers are indexes into the colour panel's list, the same range that ShowBackground
  // clamps. An id other than the first three gets 32.
  DWORD colour = id == ID_SILVER ? 6 : id == ID_GOLD ? 23 : id == ID_RED ? 18 : 32;
  face::WriteSetting(m_settings, "BkgColor", colour);
  ShowBackground(static_cast<int>(colour));
  Invalidate(FALSE);
}

// Gives the widgets their styles and places. It must run before a value is shown, and after
// PreCreateWindow has sized the lists.
void CNovaView::BuildWidgets() {
  face::InitGroups(m_faders, m_faderStyles, T.faderGroups, T.faderGroupCount);
  face::InitGroups(m_buttons, m_buttonStyles, T.buttonGroups, T.buttonGroupCount);
  face::InitMeters(T, m_meters, m_clipLamps, m_meterStyles, m_clipIds);
  // Only gain faders have read-outs; the pans behind them in m_faders have none.
  for (int i = 0; i < T.gainFaderCount; ++i) {
    m_faderReadouts[i].Init(&m_readoutStyle, T.faderReadouts[i].x, T.faderReadouts[i].y);
    m_faderReadouts[i].SetFormat("%4.1f");
    m_faderReadouts[i].SetText(1, "");
  }
  for (int i = 0; i < T.meterReadoutCount; ++i) {
    m_meterReadouts[i].Init(&m_readoutStyle, T.meterReadouts[i].x, T.meterReadouts[i].y);
    m_meterReadouts[i].SetFormat("%5.1f");
  }
  // The labels, level switches and ADAT lights exist for inputs 1-8 only, one strip step apart.
  for (int k = 0; k < 8; ++k) {
    m_labels[k].Init(&m_labelStyle, kStripLabel.x + kStripStep * k, kStripLabel.y);
    m_levels[k].Init(&m_levelSet, kLevelSwitch.x + kStripStep * k, kLevelSwitch.y);
    m_adat[k].Init(m_lockIds, kAdatLight.x + kStripStep * k, kAdatLight.y);
  }
  for (int s = 0; s < 3; ++s) m_selectorTexts[s].Init(&m_selectorStyle, kSelectorText[s].x, kSelectorText[s].y);
  m_lock.Init(m_lockIds, kLockLight.x, kLockLight.y);
  m_clock.Init(&m_clockStyle, kClockFace.x, kClockFace.y, kClockList.x, kClockList.y);
  m_clockReadout.Init(&m_clockReadoutStyle, kClockReadout.x, kClockReadout.y);
  m_clockReadout.SetFormat("%6.3f");
  m_clockReadout.SetText(2, " kHz");
}

// The state is set even without a window, and the drawing is left out then.
void CNovaView::ShowButton(int button, int state) {
  CStateButton& b = m_buttons[button];
  b.SetState(state);
  if (m_hWnd != nullptr) Redraw([&](CDC* dc) { b.Draw(dc); });
}

// ---- the card's values on the face ----

bool CNovaView::Get(int id, int* value) { return kx_get_control(m_client, m_card, id, value) != 0; }

// Writes to the selected card, so m_card must be right before the call. The log line records the
// request, not its success.
void CNovaView::Set(int id, int value) {
  kx_set_control(m_client, m_card, id, value);
  face::PanelLog("set 0x%06X %d", id, value);
}

LRESULT CNovaView::OnControlChanged(WPARAM card, LPARAM lparam) {
  int id = static_cast<int>(lparam);
  // Changes on other cards are dropped, since the face shows one card at a time.
  if (static_cast<int>(card) != m_card || id == 0x5801) return 0;
  // Codes 0-17 are the view's own redraw requests.
  if (id >= 0 && id <= 17) {
    // Codes 0-13 name a solo strip, 14 the peak hold and 15-17 selectors 0-2. An even code up to 8
    // redraws a link key too: code 6 redraws solo 6 and link key 3.
    if (id <= 13) {
      Redraw([&](CDC* dc) {
        m_buttons[kSoloButton + id].Draw(dc);
        if (id % 2 == 0 && id <= 8) m_buttons[kLinkButton + id / 2].Draw(dc);
      });
    } else if (id == 14) {
      ApplyPeakHold();
    } else {
      ApplySelector(id - 15);
    }
    return 0;
  }
  int value = 0;
  if (!Get(id, &value)) return 0;  // the widget keeps its value
  ShowControl(id, value);
  return 0;
}

// Brings one control's value to its widget, trying the kinds in turn and returning at the first
// match. The level word 0xFF8400 is shown and then runs on through the later tests.
void CNovaView::ShowControl(int id, int value) {
  int rows[2];
  RowsOfRoutingWord(id, rows);
  if (rows[0] >= 0) {
    // Both rows of a shared word store the whole word; RowValue takes out a row's byte when it is
    // needed.
    for (int r : rows)
      if (r >= 0) m_routing[r] = value;
    // The dialog object may exist without a window, so both are tested before it is repainted.
    if (m_routingDialog != nullptr && m_routingDialog->GetSafeHwnd() != nullptr) m_routingDialog->Invalidate(FALSE);
    return;
  }
  if (id == 0x2601) {
    ShowClockPosition(value);
    return;
  }
  if (id == 0xFF8400) ShowLevelSwitches(value);
  Redraw([&](CDC* dc) {
    for (int k = 0; k < T.linkCount; ++k) m_buttons[kLinkButton + k].Draw(dc);
  });
  // Only the first channel of a pair is in this list; a change of 0x0AC403 alone finds no strip
  // and leaves the key as it is.
  int strip = index_of(T.muteIds, T.muteCount, id);
  if (strip >= 0) {
    // The control is an on switch, so 0 lights the Mute key and 1 puts it out. Other values are
    // ignored.
    if (value < 0 || value > 1) return;
    // The first channel of a pair strip takes the second with it.
    if (T.pairedMuteIds[strip] != 0) Set(T.pairedMuteIds[strip], value);
    ShowButton(kMuteButton + strip, value == 0 ? CStateButton::kOn : CStateButton::kOff);
    return;
  }
  if (ShowFader(id, value)) return;
  for (int s = 0; s < 3; ++s)
    if (id == kSelectorIds[s]) {
      m_selectors[s] = value & 1;
      ApplySelector(s);
      return;
    }
  if (id == 0x81C403) {
    // The monitor state follows the card, so the next press flips what it holds.
    m_monitor = value;
    Set(0x81C403, value);
    Set(0x82C403, value);
    ShowButton(kMonitorMuteButton, value != 1 ? CStateButton::kOn : CStateButton::kOff);
  }
}

// Returns true if the id belongs to a gain fader or a pan, so that ShowControl can stop there.
bool CNovaView::ShowFader(int id, int value) {
  int fader = index_of(T.faderIds, T.gainFaderCount, id);
  if (fader >= 0) {
    // Up while SetFaderGain handles a value that came from the card, as opposed to a move by the
    // user. It must be cleared again before returning.
    m_suppressSend = true;
    for (int f = fader; f < T.gainFaderCount; ++f) {
      if (T.faderIds[f] != id) continue;  // 0x81C401 moves both monitor faders
      // A value outside the style's range goes to the nearest end: 300 on a gain fader becomes
      // 255.
      m_faders[f].SetValue(std::clamp(static_cast<float>(value), m_faders[f].GetMin(), m_faders[f].GetMax()));
      SetFaderGain(f);
    }
    m_suppressSend = false;
    return true;
  }
  int pan = index_of(T.panIds, T.panCount, id);
  if (pan < 0) return false;
  CFader& f = m_faders[T.gainFaderCount + pan];
  f.SetValue(std::clamp(static_cast<float>(value), f.GetMin(), f.GetMax()));
  Redraw([&](CDC* dc) { f.Draw(dc); });
  return true;
}

void CNovaView::ShowLevelSwitches(int word) {
  for (int k = 0; k < 8; ++k) {
    // Bits 8-15 belong to inputs 1-8: the word 0x0500 has bits 8 and 10 set, so inputs 1 and 3 get
    // state 1 and the others state 2.
    m_levels[k].SetState((word >> (8 + k)) & 1 ? 1 : 2);
    DrawLevelSwitch(k);
  }
}

void CNovaView::DrawLevelSwitch(int input) {
  Redraw([&](CDC* dc) { m_levels[input].Draw(dc); });
}

void CNovaView::ShowClockPosition(int code) {
  int position = face::ClockPositionOfCode(T, code);
  // A negative position from the lookup shows the first entry.
  m_clock.SetSelection(position < 0 ? 0 : position);
  Redraw([&](CDC* dc) {
    m_clock.DrawFace(dc);
    if (m_clock.IsOpen()) m_clock.DrawList(dc, m_pFace);
  });
}

void CNovaView::ShowClockRate(double khz, bool force) {
  // Stored before the early return, so the forced redraw in Tick has the latest rate even when the
  // change was too small to show.
  m_khz = khz;
  if (!m_clockShown.Update(face::ClockLocked(T, khz), khz, T.rateStepKhz, force)) return;
  face::ShowReadout(m_clockReadout, face::ClockReadout(T, khz));
  Redraw([&](CDC* dc) { m_clockReadout.Draw(dc, m_pFace); });
}

// The measured rate: 0x5401, else the PCI counter; a zero counter keeps the
// previous rate in the tick and gives `zeroCounterKhz` otherwise.
double CNovaView::MeasuredRate(double zeroCounterKhz) {
  int rate = 0;
  if (!Get(0x5401, &rate)) return m_khz;
  // The raw value is kept, not the kHz, because Tick compares it with the next raw reading. A
  // failed read leaves it alone.
  m_lastRate = rate;
  if (rate != 0) return face::ClockRateKhz(rate);
  int counter = 0;
  if (!Get(0x58FE, &counter)) return 2;
  // A negative argument asks for the previous rate: Tick passes -1, while RefreshFromCard passes 3
  // and gets 3 back.
  if (counter == 0) return zeroCounterKhz < 0 ? m_khz : zeroCounterKhz;
  return face::ClockRateFromCounterKhz(counter);
}

// Bit 2 of the status clear: the digital input is locked; bit 3 clear: the ADAT input.
void CNovaView::ShowStatusLights(int status) {
  int lock = (status & 4) == 0 ? 1 : 0;
  if (lock != m_lastLock) {
    // With m_lastLock at -1 there is no earlier reading, so an input already locked lights the
    // lamp but does not move a selector.
    bool turnedOn = lock == 1 && m_lastLock != -1;
    m_lastLock = lock;
    m_lock.SetState(lock);
    Redraw([&](CDC* dc) { m_lock.Draw(dc, m_pFace); });
    // A new lock moves selector 1 to 1 only while selector 0 is at 0 and selector 1 is not yet
    // there.
    if (turnedOn && m_selectors[0] == 0 && m_selectors[1] != 1) {
      m_selectors[1] = 1;
      ApplySelector(1);
    }
  }
  // The ADAT lock counts only while selector 1 is at 0. Otherwise m_lastAdat stays as it is and
  // the lights are left alone.
  if (m_selectors[1] != 0) return;
  int adat = (status & 8) == 0 ? 1 : 0;
  if (adat == m_lastAdat) return;
  // Unlike the digital lock, a first reading that finds the input locked counts as turning on, and
  // so may move selector 0 to 1.
  bool turnedOn = adat == 1;
  m_lastAdat = adat;
  ShowAdatLights(adat == 1);
  if (turnedOn && m_selectors[0] == 0) {
    m_selectors[0] = 1;
    ApplySelector(0);
  }
}

void CNovaView::ShowAdatLights(bool on) {
  Redraw([&](CDC* dc) {
    for (CIndicator& light : m_adat) {
      // The eight lights share one state and are visible only while selector 1 is at 0.
      light.SetVisible(m_selectors[1] == 0);
      light.SetState(on ? 1 : 0);
      light.Draw(dc, m_pFace);
    }
  });
}

// Puts the selected card's values on the whole face. Most go through Notify, control by control;
// the rate and the level word are read directly, and the buttons are drawn at the end with the
// states then reached.
void CNovaView::RefreshFromCard() {
  Redraw([&](CDC* dc) {
    for (CNeedleMeter& n : m_needles) n.Draw(dc);
    m_lock.Draw(dc, m_pFace);
    for (CIndicator& light : m_adat) light.Draw(dc, m_pFace);
  });
  // Forced, so the read-out is drawn even if the rate has not changed.
  ShowClockRate(MeasuredRate(3), true);
  int word = 0;
  if (Get(0xFF8400, &word)) ShowLevelSwitches(word);
  Redraw([&](CDC* dc) {
    for (CReadout& l : m_labels) l.Draw(dc, m_pFace);
    for (CReadout& s : m_selectorTexts) s.Draw(dc, m_pFace);
  });
  // The 9/10 link key is simply shown on, and the loop below stops one short of linkCount, so the
  // last link id gets no Notify.
  m_buttons[kLinkButton + 4].SetState(CStateButton::kOn);
  for (int k = 0; k + 1 < T.linkCount; ++k) Notify(T.linkIds[k]);
  for (int k = 0; k < T.muteCount; ++k) Notify(T.muteIds[k]);
  Notify(0x81C403);
  Notify(0x2601);
  for (int k = 0; k < T.gainFaderCount; ++k) Notify(T.faderIds[k]);
  for (int k = 0; k < T.panCount; ++k) Notify(T.panIds[k]);
  Redraw([&](CDC* dc) {
    for (CStateButton& b : m_buttons) b.Draw(dc);
    for (int i = 0; i < T.meterCount; ++i) {
      m_meters[i].Draw(dc);
      m_clipLamps[i].Draw(dc, m_pFace);
    }
    for (CReadout& r : m_meterReadouts) r.Draw(dc, m_pFace);
  });
}

// ---- per-card settings ----

void CNovaView::OpenCardSettings() {
  // Makes a second call harmless: at the start SelectCard has usually opened the settings already.
  if (m_settings != nullptr) return;
  m_settings = face::OpenCardSettings(m_card);
  ShowBackground(static_cast<int>(face::BackgroundColour(m_settings)));
}

void CNovaView::LoadSkin(int skin) {
  // The old bitmap must go first, because a CBitmap that still holds one cannot take another.
  m_skin.DeleteObject();
  m_skin.LoadBitmap(T.skins[std::clamp(skin, 0, T.skinCount - 1)]);
  m_pFace = &m_skin;
}

void CNovaView::ShowBackground(int colour) {
  const ColorPanel& panel = QuenSolaColorPanel();
  // Keeps a stored number inside the list: 60 becomes 47 and -1 becomes 0.
  m_colour = std::clamp(colour, 0, 47);
  // The skin is loaded afresh each time, so the tint starts from the plain bitmap and not from the
  // previous colour.
  LoadSkin(panel.colors[static_cast<size_t>(m_colour)].skin);
  TintSkin(panel, m_colour, m_skin, FaceBuffer{&m_faceBuffer, BitsPerPixel()});
}

void CNovaView::StoreCardSettings() {
  if (m_settings == nullptr) return;
  // One number stands for the solo, -1 for none. In a linked pair the higher strip wins, and
  // ApplyStoredSolo lights its partner again.
  int solo = -1;
  for (int i = 0; i < kStripCount; ++i)
    if (m_solo[i]) solo = i;
  face::WriteSetting(m_settings, "SoloButton", static_cast<DWORD>(solo));
  face::WriteSetting(m_settings, "PeakHoldState", static_cast<DWORD>(m_peakHold));
}

// The stored solo is shown (the card's switches are not touched); the solo
// memory is taken from the card now, so that the first un-solo gives back
// what this card holds.
void CNovaView::ApplyStoredSolo() {
  int solo = static_cast<int>(face::ReadSetting(m_settings, "SoloButton", static_cast<DWORD>(-1)));
  // Also turns away -1, which was stored as an unsigned DWORD and is cast back above.
  if (solo < 0 || solo >= kStripCount) return;
  m_solo[solo] = 1;
  m_buttons[kSoloButton + solo].SetState(CStateButton::kOn);
  // solo ^ 1 is the other strip of the pair: 6 gives 7 and 7 gives 6. Strips from 8 on already
  // cover two channels and have no partner.
  if (solo < 8 && PairLinked(solo)) {
    m_solo[solo ^ 1] = 1;
    m_buttons[kSoloButton + (solo ^ 1)].SetState(CStateButton::kOn);
  }
  RememberSwitches();
  Redraw([&](CDC* dc) {
    for (int i = 0; i < kStripCount; ++i) m_buttons[kSoloButton + i].Draw(dc);
  });
}

void CNovaView::LoadPeakHold() {
  // A stored value other than 1, or none at all, counts as off.
  m_peakHold = face::ReadSetting(m_settings, "PeakHoldState", 0) == 1 ? 1 : 0;
  ApplyPeakHold();
}

// ---- drawing ----

void CNovaView::OnDraw(CDC* pDC) {
  face::FitClient(this, kFaceWidth, kFaceHeight, 4);
  MapFace(pDC);
  // The background covers the whole face, so it has to come before the widgets.
  CopyBitmap(pDC, 0, 0, kFaceWidth, kFaceHeight, m_pFace);
  for (CFader& f : m_faders) f.Draw(pDC);
  for (CStateButton& b : m_buttons) b.Draw(pDC);
  for (CLedSwitch& l : m_levels) l.Draw(pDC);
  for (CReadout& l : m_labels) l.Draw(pDC, m_pFace);
  for (CReadout& s : m_selectorTexts) s.Draw(pDC, m_pFace);
  for (CReadout& r : m_faderReadouts) r.Draw(pDC, m_pFace);
  m_clock.DrawFace(pDC);
  m_clockReadout.Draw(pDC, m_pFace);
  for (CNeedleMeter& n : m_needles) n.Draw(pDC);
  m_lock.Draw(pDC, m_pFace);
  if (m_selectors[1] == 0)
    for (CIndicator& light : m_adat) light.Draw(pDC, m_pFace);
  // Drawn after the widgets so that the open list lies on top of them.
  if (m_clock.IsOpen()) m_clock.DrawList(pDC, m_pFace);
  DrawFocusMark(pDC);
  // The meters, clip lamps and meter read-outs are not painted here; this flag has the next tick
  // draw them.
  m_fullRedraw = true;
}

// ---- the tick ----

void CNovaView::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CFormView::OnTimer(id);
    return;
  }
  // The flag is cleared only after Tick, whose fourth step still needs it.
  m_tickGuard.OnTimer(m_hWnd, [this] {
    Tick();
    m_fullRedraw = false;
  });
}

// One pass every 70 ms. The lights come first because they may move a selector, and the meters
// last, after the full redraw that a paint asks for.
void CNovaView::Tick() {
  ++m_ticks;
  // 1. The status lights and their interlocks.
  int value = 0;
  if (Get(0x5901, &value)) ShowStatusLights(value);
  // 2. The clock key's five-tick lock.
  if (m_clockKeyLock > 0 && ++m_clockKeyLock > 5) m_clockKeyLock = 0;
  // 3. The measured clock.
  int rate = 0;
  // Compares raw readings, so the rate is worked out again only when 0x5401 changes; MeasuredRate
  // then stores the new one.
  if (Get(0x5401, &rate) && rate != m_lastRate) ShowClockRate(MeasuredRate(-1), false);
  // 4. A full redraw after a paint.
  if (m_fullRedraw) {
    ShowClockRate(m_khz, true);
    if (Get(0x2601, &value)) ShowClockPosition(value);
    Redraw([&](CDC* dc) {
      for (int i = 0; i < T.meterCount; ++i) {
        m_meters[i].Draw(dc);
        m_clipLamps[i].Draw(dc, m_pFace);
      }
      for (CReadout& r : m_meterReadouts) r.Draw(dc, m_pFace);
      m_lock.Draw(dc, m_pFace);
    });
    // Steps by two because each of these words holds two rows: rows 0-7 need only the four words
    // 0xFFC501 to 0xFFC504.
    for (int row = 0; row < 8; row += 2)
      if (Get(RoutingWordOf(row), &value)) m_routing[row] = m_routing[row + 1] = value;
  }
  // 5. The 22 meters in one request; bars, read-outs and clip lamps of inputs
  // 1-10 and the monitor (the playback nodes are read only), and the needles.
  const face::MeterSet meters{m_meters.data(), m_clipLamps.data(), m_clips.data(), m_meterReadouts.data(),
                              m_shownMeterReadouts.data(), m_levelsDb.data(), m_needles, m_needleState, m_drawnNeedle};
  // On failure the exit routine is given StoreCardSettings, so the solo and peak hold can be saved
  // before the panel ends.
  if (!face::ReadMeters(T, m_client, m_card, m_meterNodes, meters))
    face::ExitAfterMeterFailure(m_settings, [this] { StoreCardSettings(); });
  Redraw([&](CDC* dc) { face::ShowMeters(T, dc, m_pFace, m_peakHold != 0, true, meters); });
}

// ---- end ----

void CNovaView::OnDestroy() {
  // The dialog is closed before the view's own teardown and before the session with its client is
  // ended.
  CAdvancedDlg::CloseCurrent();
  CFormView::OnDestroy();
  // StoreCardSettings is passed in because it needs the settings, which EndSession also receives.
  face::EndSession(this, kTimer, m_settings, m_client, [this] { StoreCardSettings(); });
}

// The face's state, for whoever watches the panel: one "panel: " line of
// each widget kind.
LRESULT CNovaView::OnReport(WPARAM, LPARAM) {
  std::string faders, readouts, mutes, solos, levels, labels, meters, clips, meterTexts, adat, routing;
  for (const CFader& f : m_faders) face::Append(faders, " %d", static_cast<int>(std::lround(f.GetValue())));
  for (CReadout& r : m_faderReadouts) face::Append(readouts, " [%s]", r.Text().GetString());
  for (int i = 0; i < kStripCount; ++i) {
    face::Append(mutes, "%d", m_buttons[kMuteButton + i].GetState());
    face::Append(solos, "%d", m_buttons[kSoloButton + i].GetState());
  }
  // Reports state 1 as 4, state 2 as 0 and a state outside these as 9, so an unset switch stands
  // out.
  for (const CLedSwitch& l : m_levels) face::Append(levels, "%d", l.GetState() == 1 ? 4 : l.GetState() == 2 ? 0 : 9);
  for (CReadout& l : m_labels) face::Append(labels, " [%s]", l.Text().GetString());
  for (int i = 0; i < T.meterCount; ++i) {
    face::Append(meters, " %.1f", m_levelsDb[i]);
    face::Append(clips, "%d", m_clipLamps[i].GetState());
  }
  for (CReadout& r : m_meterReadouts) face::Append(meterTexts, " [%s]", r.Text().GetString());
  for (CIndicator& a : m_adat) face::Append(adat, "%d", a.GetState());
  // m_routing holds whole words, so each row's own part is taken out for the report.
  for (int r = 0; r < kRoutingRows; ++r) face::Append(routing, " %d", RowValue(r, m_routing[r]));
  if (m_routingDialog != nullptr && m_routingDialog->GetSafeHwnd() != nullptr) {
    // Added only while the dialog has a window: the rows it displays follow the card's rows, so
    // the two can be compared.
    routing += " shown";
    for (int r = 0; r < kRoutingRows; ++r) face::Append(routing, " %d", m_routingDialog->Shown(r));
  }
  face::PanelLog("state tick=%u card=%d type=%d clock=%d:%s rate=[%s] lock=%d adat=%s selectors=%d%d%d links=%d%d%d%d%d "
            "monitor=%d:%d mono=%d colour=%d clocklist=%d:%d",
            m_ticks, m_card, m_cardType, m_clock.GetSelection(), m_clock.Name(m_clock.GetSelection()).GetString(),
            m_clockReadout.Text().GetString(), m_lock.GetState(), adat.c_str(), m_selectors[0], m_selectors[1],
            m_selectors[2], m_links[0], m_links[1], m_links[2], m_links[3], m_links[4], m_monitor,
            m_buttons[kMonitorMuteButton].GetState(), m_buttons[kMonoButton].GetState(), m_colour,
            m_clock.IsOpen(), m_clock.GetHighlight());
  face::PanelLog("focus %s", quensola::NavRowName(m_focus));
  face::PanelLog("selector texts [%s] [%s] [%s]", m_selectorTexts[0].Text().GetString(),
            m_selectorTexts[1].Text().GetString(), m_selectorTexts[2].Text().GetString());
  face::PanelLog("faders%s", faders.c_str());
  face::PanelLog("fader readouts%s", readouts.c_str());
  face::PanelLog("mutes %s solos %s levels %s", mutes.c_str(), solos.c_str(), levels.c_str());
  face::PanelLog("labels%s", labels.c_str());
  face::PanelLog("routing%s", routing.c_str());
  face::PanelLog("meters%s", meters.c_str());
  face::PanelLog("meter readouts%s clips %s needles %.3f %.3f", meterTexts.c_str(), clips.c_str(),
            m_needles[0].GetLevel(), m_needles[1].GetLevel());
  return 0;
}
