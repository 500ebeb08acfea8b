// CVirView: the face of one Vireo Duo or Vireo Kappa card. The widgets are
// laid out from the Vir face tables; every control shows what the card
// holds and is re-read when the service says it changed; meters, clip
// lamps, signal lamps, needles and the measured clock follow the card on a
// 70 ms timer. The strips' handlers are in vir_strips.cpp, keyboard and
// mouse in vir_input.cpp.
#include "vir_view.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "color_dialog.h"
#include "face_host.h"
#include "panel_app.h"
#include "presets_dialog.h"
#include "vir_ids.h"
#include "vir_log.h"

using namespace vir;

namespace {

constexpr UINT kTimer = 1000;
// 150 degrees in radians. The knob styles use it to both sides of the middle, 300 degrees in all.
constexpr float kKnobSweep = 2.6179938f;
constexpr const char* kErrorTitle = "Quenalto Control Panel Error";
// Saved as a DWORD and masked with 0xFF on reading, this comes back as 255, which is above the
// last strip and so means no solo.
constexpr int kSoloNone = -1;
// Background colour numbers for the four menu items, in menu order. Any other colour counts as one
// picked in the colour dialog.
constexpr int kMenuColours[4] = {6, 23, 18, 32};

int rounded(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

IMPLEMENT_DYNCREATE(CVirView, CFormView)

BEGIN_MESSAGE_MAP(CVirView, CFormView)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_CAPTURECHANGED()
  ON_MESSAGE(WM_CONTROL_CHANGED, OnControlChanged)
  ON_MESSAGE(WM_VIR_REPORT, OnReport)
  ON_COMMAND_RANGE(ID_CARD_FIRST, ID_CARD_LAST, OnCardCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_CARD_FIRST, ID_CARD_LAST, OnUpdateCardCommand)
  ON_COMMAND_RANGE(ID_BACKGROUND_FIRST, ID_BACKGROUND_LAST, OnBackgroundCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_BACKGROUND_FIRST, ID_BACKGROUND_LAST, OnUpdateBackgroundCommand)
  ON_COMMAND(ID_ALL_COLORS, OnAllColors)
  ON_UPDATE_COMMAND_UI(ID_ALL_COLORS, OnUpdateAllColors)
  ON_COMMAND(ID_EXPORT_PRESETS, OnExportPresets)
  ON_COMMAND(ID_IMPORT_PRESETS, OnImportPresets)
END_MESSAGE_MAP()

CVirView::CVirView() : CFormView(MAKEINTRESOURCEA(IDD_VIR_FORM)) {
  // track, cap, cap mask; start, end, track size, cap size, range
  m_faderStyles[0] = {Bitmap(IDB_TRACK_120), Bitmap(IDB_CAP), Bitmap(IDB_CAP_MASK), 7, 106, 7, 14, 14, 120, 14, 28, 0, 67};
  // The longer track keeps the range 0 to 67, since faders 10 and 11 use the same law as the
  // others; only the end of the travel and the track height differ.
  m_faderStyles[1] = {Bitmap(IDB_TRACK_143), Bitmap(IDB_CAP), Bitmap(IDB_CAP_MASK), 7, 129, 7, 14, 14, 143, 14, 28, 0, 67};
  m_faderStyles[2] = {Bitmap(IDB_PAN_TRACK), Bitmap(IDB_PAN_CAP), Bitmap(IDB_PAN_CAP_MASK), 10, 5, 44, 5, 54, 10, 20,
                      10, 0, 127};
  // The row number is the style number in kButtonRows, and sizes below runs parallel to it.
  const UINT buttons[5][4] = {{IDB_LED_LIT, IDB_LED_UNLIT, IDB_LED_PRESSED, IDB_LED_MASK},
                              {IDB_KEY30_ON, IDB_KEY30_OFF, IDB_KEY30_PRESSED, IDB_KEY30_MASK},
                              {IDB_KEY24_ON, IDB_KEY24_OFF, IDB_KEY24_PRESSED, IDB_KEY24_MASK},
                              {IDB_MUTE_ON, IDB_MUTE_OFF, IDB_MUTE_PRESSED, IDB_SMALL_KEY_MASK},
                              {IDB_SOLO_ON, IDB_SOLO_OFF, IDB_SOLO_PRESSED, IDB_SMALL_KEY_MASK}};
  const int sizes[5][2] = {{10, 10}, {30, 16}, {24, 16}, {24, 10}, {24, 10}};
  for (int s = 0; s < 5; ++s)
    m_buttonStyles[s] = {Bitmap(buttons[s][0]), Bitmap(buttons[s][1]), Bitmap(buttons[s][2]), Bitmap(buttons[s][3]),
                         sizes[s][0], sizes[s][1]};
  for (int s = 0; s < 14; ++s) {
    const KnobStyleRow& r = kKnobStyles[s];
    // The range of a knob is 0 to its number of steps, so a knob's value is directly the position
    // that ApplyLaw expects.
    m_knobStyles[s] = {r.width, r.height, r.centerX, r.centerY, 10.0f, r.radius, r.ballRadius, 0.0f,
                       static_cast<float>(r.steps), -kKnobSweep, kKnobSweep, 255};
  }
  Bitmap(IDB_BALL);
  Bitmap(IDB_BALL_MASK);
  // Style 0 serves meters 0 to 9, style 1 the two taller ones at 10 and 11.
  m_meterStyles[0] = {54, 7, 1, 1, Bitmap(IDB_METER_A), Bitmap(IDB_PEAK), -53.0f, 0.0f, 40.0f};
  m_meterStyles[1] = {65, 7, 1, 1, Bitmap(IDB_METER_B), Bitmap(IDB_PEAK), -64.0f, 0.0f, 40.0f};
  m_needleStyle = {Bitmap(IDB_VU), Bitmap(IDB_NEEDLE), Bitmap(IDB_NEEDLE_MASK), 118, 76, 58, 74, 58.0f, 34.0f,
                   -40.0f, 0.0f, -0.88357294f, 0.88357294f};
  // All four gain switches share this one set. It takes the address of m_pFace, not its value,
  // because no skin is loaded yet at this point. SelectCard changes count, gap and width for the
  // card type and then sets the switches up again.
  m_switchSet = {Bitmap(IDB_LED_LIT), Bitmap(IDB_LED_UNLIT), Bitmap(IDB_LED_MASK), &m_pFace, 3, 51, 13, 9, 11, 12};
  const int widths[3] = {27, 33, 45};
  // The order of the widths is the style order that BuildWidgets picks from.
  for (int i = 0; i < 3; ++i) m_valueStyles[i] = {RGB(0, 0, 0), 0xEAEA00, {0, 0, 0, 0}, 1, 0, widths[i], 12};
  m_switchLabelStyle = {RGB(0, 0, 0), RGB(0, 0, 0), {0, 0, 0, 0}, 0, 0, 60, 10};
  m_sourceLabelStyle = {0xFFFFFF, RGB(0, 0, 0), {0, 0, 0, 0}, 1, 0, 59, 13};
  m_clockReadoutStyle = {RGB(0, 0, 0), RGB(0, 0, 0), {0, 0, 0, 0}, 0, 0, 55, 12};
  // The count and name length, 3 and 6 here, 6 and 8 for the clock, must match the packed name
  // strings in the tables.
  m_reverbStyle = {50, 12, 40, 52, 3, kReverbNames, 6, 20};
  m_clockStyle = {50, 12, 44, 88, 6, kClockNames, 8, 20};
  const UINT lamp[3] = {IDB_LAMP_ON, IDB_LAMP_OFF, IDB_LAMP_MASK};
  std::copy(lamp, lamp + 3, m_lampIds);
  // Gives every index a law before the first read-out is made. SelectCard and ShowGainSwitch later
  // replace those of knobs 0 to 3.
  for (int k = 0; k < kKnobIndexCount; ++k) m_knobLaw[k] = DefaultKnobLaw(k);
}

CVirView::~CVirView() = default;

BOOL CVirView::PreCreateWindow(CREATESTRUCT& cs) {
  m_format = face::ScreenFormat();
  m_faceBuffer.assign(static_cast<size_t>(m_format) * 300000 + 600000, 0);
  // One node per meter in the order of kMeterIds; ReadMeters uses this list for its single request
  // on each tick.
  for (int i = 0; i < kMeterCount; ++i) m_meterNodes.push_back({kMeterIds[i], 0});
  cs.cx = kFaceWidth;
  cs.cy = kFaceHeight;
  return CFormView::PreCreateWindow(cs);
}

// Lets all drawing use face coordinates whatever the size of the window. In MM_ISOTROPIC the
// window extent has to be set before the viewport extent, because Windows adjusts the viewport to
// keep the proportions.
void CVirView::MapFace(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->SetMapMode(MM_ISOTROPIC);
  dc->SetWindowExt(kFaceWidth, kFaceHeight);
  dc->SetViewportExt(client.Width(), client.Height());
  dc->SetBkMode(TRANSPARENT);
  // Drawing starts before OnInitialUpdate has created the fonts, so the font may still be missing.
  if (m_font.GetSafeHandle() != nullptr) dc->SelectObject(&m_font);
}

bool CVirView::FitClient(int attempts) { return face::FitClient(this, kFaceWidth, kFaceHeight, attempts); }

// ---- start ----

void CVirView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  GetParentFrame()->RecalcLayout();
  ResizeParentToFit(FALSE);

  m_needles[0].Init(&m_needleStyle, 304, 29);
  m_needles[1].Init(&m_needleStyle, 442, 29);
  for (int k = 0; k < 4; ++k) m_switches[k].Init(&m_switchSet, 10 + 66 * k, 31);

  // The client must be open before FindCards, which asks through it. From here on changes on a
  // card arrive as WM_CONTROL_CHANGED.
  m_client = kx_open(m_hWnd, WM_CONTROL_CHANGED);
  if (!FindCards())
    face::ExitForNoCard(m_hWnd, m_client,
                        m_cardCount == 0 ? "No Quenalto Cards were Found in the System"
                                         : "No Vireo or Vireo Kappa cards were found in the system",
                        kErrorTitle);
  // No card has this type, so the first SelectCard can't take its early return and sets up
  // everything that depends on the type.
  m_cardType = -1;
  // The labels must be set up before SelectCard, which fills in their text through
  // ShowModelLabels.
  for (int k = 0; k < 4; ++k) m_switchLabels[k].Init(&m_switchLabelStyle, 5 + 66 * k, 21);
  SelectCard(m_card);

  // Comes after SelectCard because the style of the first knob row depends on m_cardType.
  BuildWidgets();
  for (int f = 0; f < kGainFaderCount; ++f) OnControlChanged(m_card, GainFaderControl(f));

  face::FitFaceOrExit(this, kFaceWidth, kFaceHeight, "Control Panel Vir");

  // The source of inputs 3 and 4 as the card holds it: shown, not written.
  int source = 0;
  // m_source is set directly, so ApplySourceMode doesn't run at start. When RefreshFace reads this
  // control again it finds the same mode and does nothing.
  if (Get(kSourceControl3, &source)) m_source = source == 1 ? 1 : 0;
  int link = 0;
  // Read from the card itself, since m_links is shown as 1 whenever S/PDIF is the source.
  if (Get(LinkControl(1), &link)) m_savedLink34 = link == 1 ? 1 : 0;
  ShowSourceLabels();

  // Loads the skin that m_pFace points to, which RefreshFace needs for drawing. ApplyStoredSolo
  // must in turn follow RefreshFace, because it copies the mutes that RefreshFace has just read.
  OpenCardSettings();
  RefreshFace();
  ApplyStoredSolo();
  ApplyPeakHold(true);
  for (CLevelMeter& m : m_meters) m.SetLevel(-41.0f);

  face::CreatePanelFonts(m_font, m_smallFont, DEFAULT_PITCH | FF_SWISS);

  CheckDefaultPresets();

  // Started last, so that the first tick finds the widgets, the settings and the stored solo in
  // place.
  SetTimer(kTimer, 70, nullptr);
  SetFocus();
  CRect client;
  GetClientRect(&client);
  PanelLog("started card=%d type=%d cards=%d matching=%d view=%dx%d", m_card, m_cardType, m_cardCount, m_matching,
           client.Width(), client.Height());
}

// Fills m_card with the card to start on and keeps two counts: all cards present, and those this
// panel serves. The caller words its error message by the first.
BOOL CVirView::FindCards() {
  m_matching = face::FindCards(m_client, [this](int type) { return face::Serves(T, type); }, &m_cardCount,
                               m_cardTypes, &m_card);
  return m_matching > 0;
}

// Switches the panel to another card but doesn't open that card's settings; the caller does so
// with OpenCardSettings. The old card's solo and peak hold are saved first, while m_settings still
// belongs to it. On the first call there are no settings and nothing is stored.
void CVirView::SelectCard(int card) {
  StoreCardSettings();
  face::CloseCardSettings(m_settings);
  m_card = card;
  m_prevMenuCard = card;
  // m_card has already changed, so this goes to the new card.
  Set(0x2C01, card);
  CAdvancedDlg::CardChanged();
  // Everything below depends only on the card type, so a change between two cards of one type ends
  // here.
  if (m_cardTypes[card] == m_cardType) return;
  m_cardType = m_cardTypes[card];
  bool kappa = m_cardType == kKappa;
  m_switchSet.count = kappa ? 2 : 3;
  m_switchSet.gap = kappa ? 30 : 9;
  m_switchSet.width = kappa ? 52 : 51;
  for (int k = 0; k < 4; ++k) {
    // Switches 2 and 3 belong to analog inputs 3 and 4 and stay hidden while S/PDIF is the source.
    bool visible = k < 2 || m_source == 0;
    m_switches[k].Init(&m_switchSet, 10 + 66 * k, 31);
    m_switches[k].SetVisible(visible);
    // Style and law have to change together: style 13 has 36 steps for the 37 positions of law 15,
    // style 0 has 46 for the 47 of law 2.
    m_knobs[k].SetStyle(&m_knobStyles[kappa ? 13 : 0]);
    m_knobLaw[k] = kappa ? 15 : 2;
  }
  GetParentFrame()->SetWindowText(face::TitleOf(T, m_cardType));
  ShowModelLabels();
  Redraw([&](CDC* dc) {
    for (int k = 0; k < 4; ++k) DrawSwitchRow(dc, k);
  });
}

void CVirView::ShowModelLabels() {
  for (int k = 0; k < 4; ++k) {
    m_switchLabels[k].SetText(1, m_cardType == kKappa ? "+4dB   -10dB" : "mc2 mc1 In");
    m_switchLabels[k].SetVisible(k < 2 || m_source == 0);
  }
}

// Swaps the widgets of inputs 3 and 4 to match m_source: gain switches and their labels for
// analog, signal lamps for S/PDIF. It changes state only; the drawing is left to the caller.
void CVirView::ShowSourceLabels() {
  for (int k = 0; k < 2; ++k) {
    m_sourceLabels[k].SetText(1, m_source == 1 ? (k == 0 ? "S/PDIF L In" : "S/PDIF R In")
                                               : (k == 0 ? "Analog 3 In" : "Analog 4 In"));
    m_signalLabels[k].SetVisible(m_source == 1);
    m_signals[k].SetVisible(m_source == 1);
    m_switches[2 + k].SetVisible(m_source == 0);
    m_switchLabels[2 + k].SetVisible(m_source == 0);
    // These read-outs pass from knobs 2 and 3 to 51 and 52 or back, so the old text has to be
    // cleared.
    m_knobReadouts[2 + k].SetErasePending(TRUE);
  }
}

void CVirView::DrawSwitchRow(CDC* dc, int k) {
  m_switches[k].Draw(dc);  // a hidden switch restores the face once
  m_switchLabels[k].Draw(dc, m_pFace);
}

// Knobs 2 and 3 share place and read-out with 51 and 52. The source decides which pair is shown,
// and the drawing and read-out code relies on this test to keep the hidden pair from painting over
// the other.
bool CVirView::KnobShown(int knob) const {
  if (!KnobExists(knob)) return false;
  if (knob == 2 || knob == 3) return m_source == 0;
  if (knob == 51 || knob == 52) return m_source == 1;
  return true;
}

void CVirView::BuildWidgets() {
  for (int f = 0; f < kFaderCount; ++f) m_faders[f].Init(&m_faderStyles[kFaders[f].style], kFaders[f].x, kFaders[f].y);
  int n = 0;
  // n runs on across the rows, and that is what gives each button its number.
  for (const Row& r : kButtonRows)
    for (int k = 0; k < r.count; ++k, ++n) m_buttons[n].Init(&m_buttonStyles[r.style], r.x + k * r.dx, r.y);
  for (int row = 0; row < 15; ++row) {
    const KnobRow& kr = kKnobRows[row];
    // The table holds the Duo's style for the first row; a Kappa needs 13 there, the same as in
    // SelectCard.
    int style = row == 0 && m_cardType == kKappa ? 13 : kr.row.style;
    for (int k = 0; k < kr.row.count; ++k) m_knobs[kr.indices[k]].Init(&m_knobStyles[style], kr.row.x + k * kr.row.dx, kr.row.y);
  }
  for (int i = 0; i < kMeterCount; ++i) {
    m_meters[i].Init(&m_meterStyles[i < 10 ? 0 : 1], kMeterX[i], kMeterY[i]);
    // The lamp sits one unit left of its meter and just above it, on one of two heights because
    // the last two meters start higher.
    m_clipLamps[i].Init(m_lampIds, kMeterX[i] - 1, i < 10 ? 346 : 323);
  }
  int readout = 0;
  // The first twelve rows are knob read-outs; readout ends at 46 and must agree with
  // KnobReadoutOf.
  for (int row = 0; row < 12; ++row) {
    const Row& r = kReadoutRows[row];
    const ReadoutStyle* style = &m_valueStyles[kReadoutWidths[row] == 27 ? 0 : kReadoutWidths[row] == 33 ? 1 : 2];
    for (int k = 0; k < r.count; ++k, ++readout) m_knobReadouts[readout].Init(style, r.x + k * r.dx, r.y);
  }
  int fader = 0;
  // The remaining rows belong to the gain faders. Pan faders have no read-out.
  for (int row = 12; row < 17; ++row) {
    const Row& r = kReadoutRows[row];
    for (int k = 0; k < r.count; ++k, ++fader) {
      m_faderReadouts[fader].Init(&m_valueStyles[0], r.x + k * r.dx, r.y);
      m_faderReadouts[fader].SetFormat("%4.1f");
    }
  }
  for (int i = 0; i < 4; ++i) m_levelReadouts[i].Init(&m_valueStyles[0], kMeterX[i] - 31, 330);
  m_levelReadouts[4].Init(&m_valueStyles[0], 523, 294);
  m_levelReadouts[5].Init(&m_valueStyles[0], 556, 294);
  // Blank until the first tick brings levels.
  for (CReadout& r : m_levelReadouts) r.SetText(1, "");
  for (int k = 0; k < 2; ++k) {
    m_sourceLabels[k].Init(&m_sourceLabelStyle, 137 + 66 * k, 6);
    m_signalLabels[k].Init(&m_switchLabelStyle, 125 + 66 * k, 30);
    m_signalLabels[k].SetText(1, "Signal");
    m_signals[k].Init(m_lampIds, 177 + 66 * k, 31);
  }
  ShowSourceLabels();
  ShowModelLabels();
  m_reverb.Init(&m_reverbStyle, 520, 170, 507, 193);
  m_clock.Init(&m_clockStyle, 527, 249, 475, 207);
  m_clockReadout.Init(&m_clockReadoutStyle, 525, 261);
  m_clockReadout.SetFormat("%6.3f");
  m_clockReadout.SetText(2, " kHz");
}

// ---- the card's values on the face ----

bool CVirView::Get(int id, int* value) { return kx_get_control(m_client, m_card, id, value) != 0; }

void CVirView::Set(int id, int value) { kx_set_control(m_client, m_card, id, value); }

// Reads the control back after setting it, so the face shows the value the card holds and not the
// one asked for.
void CVirView::Write(int id, int value) {
  Set(id, value);
  OnControlChanged(m_card, id);
}

void CVirView::ShowReadout(CReadout& readout, const face::ReadoutText& text) { face::ShowReadout(readout, text); }

void CVirView::DrawKnob(CDC* dc, int knob) {
  if (!KnobShown(knob)) return;
  m_knobs[knob].Draw(dc, m_pFace, Bitmap(IDB_BALL), Bitmap(IDB_BALL_MASK));
}

// The text depends on the knob's position and on its current law, so this must run after either of
// them changes.
void CVirView::ShowKnobReadout(int knob) {
  int r = KnobReadoutOf(knob);
  if (r < 0 || !KnobShown(knob)) return;
  // The widget holds a float, while the laws work on whole positions.
  ShowReadout(m_knobReadouts[r], KnobReadout(knob, m_knobLaw[knob], rounded(m_knobs[knob].GetValue())));
  Redraw([&](CDC* dc) { m_knobReadouts[r].Draw(dc, m_pFace); });
}

// The single way for a value to reach the face. The card's messages come in here, and Write and
// RefreshFace call it directly. Messages for other cards are ignored. The value isn't part of the
// message, so it is fetched from the card.
LRESULT CVirView::OnControlChanged(WPARAM card, LPARAM lparam) {
  int id = static_cast<int>(lparam);
  if (static_cast<int>(card) != m_card || id == 0x5801) return 0;
  // Ids 0 to 7 aren't read from the card. 0 to 6 stand for the solo buttons and 7 for peak hold,
  // whose state is kept in the view.
  if (id >= 0 && id <= 6) {
    ShowButton(kSolo1 + id, m_solo[id] ? CStateButton::kOn : CStateButton::kOff);
    return 0;
  }
  if (id == 7) {
    ShowButton(kPeakHold, m_peakHold ? CStateButton::kOn : CStateButton::kOff);
    for (CLevelMeter& m : m_meters) m.SetPeakHold(m_peakHold);
    Redraw([&](CDC* dc) {
      for (CLevelMeter& m : m_meters) m.Draw(dc);
    });
    return 0;
  }
  int value = 0;
  if (!Get(id, &value)) return 0;  // the widget keeps its value
  ShowControl(id, value);
  return 0;
}

void CVirView::ShowButton(int button, int state) {
  m_buttons[button].SetState(state);
  Redraw([&](CDC* dc) { m_buttons[button].Draw(dc); });
}

// Finds the widget for an id by trying one group after another; each match ends the search, and an
// id that fits none is ignored. Card ids are looked up through the same table functions that are
// used to write them, so reading and writing can't drift apart.
void CVirView::ShowControl(int id, int value) {
  if (id >= kRoutingFirst && id < kRoutingFirst + 3) {
    m_routing[id - kRoutingFirst] = value;
    RoutingChanged();
    return;
  }
  if (id == kSourceControl3) {
    int mode = value == 1 ? 1 : 0;
    // Only a real change of mode goes on to ApplySourceMode, so a repeated message for the same
    // source has no effect.
    if (mode != m_source) {
      ApplySourceMode(mode);
      SourceModeChanged();
      // Focus can't stay on a gain switch that is now hidden: row 2 moves to 109 and row 3 to 110.
      if (m_navRow == 2 || m_navRow == 3) MoveFocus(m_navRow + 107);
    }
    return;
  }
  if (id == kReverbType) {
    // An unknown type leaves the selection as it was.
    if (value >= 0 && value <= 2) m_reverb.SetSelection(value);
    Redraw([&](CDC* dc) { m_reverb.DrawFace(dc); });
    return;
  }
  if (id == kClockSource) {
    // A code that isn't in the list shows the first entry.
    m_clock.SetSelection(ClockPositionOfCode(value));
    Redraw([&](CDC* dc) { m_clock.DrawFace(dc); });
    return;
  }
  for (int k = 0; k < 4; ++k)
    if (id == GainSwitchControl(k, m_cardType)) {
      ShowGainSwitch(k, value);
      return;
    }
  if (int knob = KnobOfControl(id, m_cardType); knob >= 0) {
    ShowKnobValue(knob, value);
    return;
  }
  for (int b = kCompSwitch1; b <= kReverbSwitch; ++b)
    if (id == EffectSwitchControl(b)) {
      m_effects[b] = value;
      ShowButton(b, value == 1 ? CStateButton::kOn : CStateButton::kOff);
      return;
    }
  for (int q = 0; q < 2; ++q)
    if (id == LinkControl(q)) {
      if (value < 0 || value > 1) return;
      // Changes what the face shows and what m_links holds; the card isn't written here.
      if (q == 1 && m_source == 1) value = 1;  // forced in S/PDIF mode
      m_links[q] = value;
      // While this button is being pressed its picture is left alone; the new value is still kept.
      if (q != m_linkPressing) ShowButton(kLink12 + q, value ? CStateButton::kOn : CStateButton::kOff);
      return;
    }
  for (int s = 0; s < kStripCount; ++s) {
    if (id == MuteControl(s)) {
      if (value < 0 || value > 1) return;
      m_mutes[s] = value;
      ShowButton(kMute1 + s, value ? CStateButton::kOn : CStateButton::kOff);
      // The right channel of a playback pair follows the left one.
      if (int right = PairedMuteControl(s); right != 0) {
        int now = -1;
        // The right channel is read first and written only if it differs or can't be read. Strip 4
        // muted on 0x410601 thus sets 0x420601 once, and a repeated message causes no further
        // write.
        if (!Get(right, &now) || now != value) Set(right, value);
      }
      return;
    }
  }
  for (int k = 0; k < 4; ++k)
    if (id == MeterPointControl(k)) {
      // m_effects is indexed by button number, so the meter point buttons share it with the effect
      // switches.
      m_effects[kMeterPoint1 + k] = value;
      ShowButton(kMeterPoint1 + k, value == 1 ? CStateButton::kOn : CStateButton::kOff);
      return;
    }
  for (int f = 0; f < kGainFaderCount; ++f)
    if (id == GainFaderControl(f)) {
      CFader& fader = m_faders[f];
      // A value outside the track's range is held at its end. The read-out then uses the clamped
      // position, so cap and text agree.
      fader.SetValue(std::clamp(static_cast<float>(value), fader.GetMin(), fader.GetMax()));
      ShowReadout(m_faderReadouts[f], m_faderModes[f].Show(rounded(fader.GetValue())));
      Redraw([&](CDC* dc) {
        fader.Draw(dc);
        m_faderReadouts[f].Draw(dc, m_pFace);
      });
      return;
    }
  for (int k = 0; k < 4; ++k)
    if (id == PanControl(k)) {
      // Pan faders follow the twelve gain faders in m_faders.
      CFader& pan = m_faders[12 + k];
      pan.SetValue(std::clamp(static_cast<float>(value), pan.GetMin(), pan.GetMax()));
      Redraw([&](CDC* dc) { pan.Draw(dc); });
      return;
    }
}

// Shows the switch and also changes the scale of the gain knob beside it. With a Duo's knob at
// position 10 the read-out is 57 for switch position 0, 37 for 1 and -9 for 2, though the knob
// hasn't moved.
void CVirView::ShowGainSwitch(int k, int value) {
  int position = -1;
  if (m_cardType == kKappa) {
    if (value == 2) {
      // A Kappa has two positions: a 2 stands for 1 and is written back.
      if (!kx_set_control(m_client, m_card, GainSwitchControl(k, m_cardType), 1))
        ::MessageBoxA(m_hWnd, "kx_set_controls() has returned FALSE", "Input Gain Switch", MB_OK);
      value = 1;
    }
    if (value == 0 || value == 1) position = value;
  } else {
    // The low two bits hold the position; 3 isn't one.
    position = value & 3;
    if (position == 3) position = -1;
  }
  // Kept even when it has no position, so m_switchValues may hold a value that the lamps don't
  // show.
  m_switchValues[k] = value;
  // A value without a position leaves the lamps and the law as they were.
  if (position < 0) return;
  // The lamps of a Kappa run the other way round: position 0 lights lamp 1, position 1 lights lamp
  // 0. SetState takes one bit per lamp, so a Duo's position 2 becomes 4.
  int led = m_cardType == kKappa ? 1 - position : position;
  m_switches[k].SetState(1 << led);
  m_knobLaw[k] = GainLawOfSwitch(m_cardType, position);
  Redraw([&](CDC* dc) {
    if (k < 2 || m_source == 0) m_switches[k].Draw(dc);
  });
  // With S/PDIF as the source, read-outs 2 and 3 belong to knobs 51 and 52, so the text of a
  // hidden gain knob must not be written there.
  if (k < 2 || m_source == 0) ShowKnobReadout(k);
}

void CVirView::ShowKnobValue(int knob, int value) {
  CKnob& k = m_knobs[knob];
  // The value is stored before the test for visibility, so a hidden knob is up to date when its
  // turn comes to be shown.
  k.SetValue(std::clamp(static_cast<float>(value), k.GetMin(), k.GetMax()));
  if (!KnobShown(knob)) return;
  Redraw([&](CDC* dc) { DrawKnob(dc, knob); });
  ShowKnobReadout(knob);
}

// Ticks pass force as false, and nothing is drawn when Update finds no reason to. RefreshFace
// passes true to get the text written in any case.
void CVirView::ShowClockRate(double khz, bool force) {
  if (!m_clockShown.Update(face::ClockLocked(T, khz), khz, T.rateStepKhz, force)) return;
  ShowReadout(m_clockReadout, face::ClockReadout(T, khz));
  Redraw([&](CDC* dc) { m_clockReadout.Draw(dc, m_pFace); });
}

// Reads the whole face from the card again. The order matters: the source comes first because it
// decides which knobs are shown, and the gain switches come before the knobs because they set the
// law that the knob read-outs use.
void CVirView::RefreshFace() {
  Redraw([&](CDC* dc) {
    for (CNeedleMeter& n : m_needles) n.Draw(dc);
    for (int k = 0; k < 4; ++k) DrawSwitchRow(dc, k);
    for (int k = 0; k < 2; ++k) {
      m_sourceLabels[k].Draw(dc, m_pFace);
      m_signalLabels[k].Draw(dc, m_pFace);
    }
  });
  OnControlChanged(m_card, kSourceControl3);
  for (int k = 0; k < 2; ++k) {
    int value = 0;
    // Inputs 3 and 4 differ by one in the upper half of the id: 0x030103 and 0x040103. If the read
    // fails, the last known state stays.
    if (Get(0x030103 + (k << 16), &value)) m_lastSignal[k] = value;
    m_signals[k].SetState(m_lastSignal[k] == 1 ? 1 : 0);
  }
  OnControlChanged(m_card, kReverbType);
  OnControlChanged(m_card, kClockSource);
  int rate = 0;
  // A rate that can't be read is passed on as 0.
  ShowClockRate(Get(kMeasuredClock, &rate) ? face::ClockRateKhz(rate) : 0, true);
  for (int k = 0; k < 4; ++k) OnControlChanged(m_card, GainSwitchControl(k, m_cardType));
  for (int knob = 0; knob < kKnobIndexCount; ++knob)
    if (KnobShown(knob)) OnControlChanged(m_card, KnobControl(knob, m_cardType));
  for (int b = kCompSwitch1; b <= kReverbSwitch; ++b) OnControlChanged(m_card, EffectSwitchControl(b));
  for (int q = 0; q < 2; ++q) OnControlChanged(m_card, LinkControl(q));
  for (int s = 0; s < kStripCount; ++s) OnControlChanged(m_card, MuteControl(s));
  for (int f = 0; f < kGainFaderCount; ++f) OnControlChanged(m_card, GainFaderControl(f));
  for (int k = 0; k < 4; ++k) OnControlChanged(m_card, PanControl(k));
  for (int k = 0; k < 4; ++k) OnControlChanged(m_card, MeterPointControl(k));
  Redraw([&](CDC* dc) {
    for (CStateButton& b : m_buttons) b.Draw(dc);
    for (int i = 0; i < kMeterCount; ++i) {
      m_meters[i].Draw(dc);
      m_clipLamps[i].Draw(dc, m_pFace);
    }
    for (CReadout& r : m_levelReadouts) r.Draw(dc, m_pFace);
    for (CIndicator& s : m_signals) s.Draw(dc, m_pFace);
  });
  DrawFocusMark(m_navRow);
}

// ---- per-card settings ----

// The colour dialog's data for the Vir faces: Vir's template, swatches,
// skins and face, over the colour table and tint lists of the Nova faces.
const ColorPanel& VirColorPanel() {
  // A copy of the Nova panel with the fields below replaced, made once on the first call.
  static const ColorPanel panel = [] {
    ColorPanel p = NovaColorPanel();
    p.templateId = 185;
    p.colorsGroup = 1238;
    p.previewFrame = 1082;
    p.allowPreview = 1081;
    // 48 control ids, one for each background colour from 0 to 47. The numbers have gaps, so they
    // are listed and not computed.
    p.swatches = {1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043, 1044,
                  1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1056, 1058, 1059, 1060, 1062, 1063,
                  1064, 1065, 1066, 1067, 1068, 1069, 1070, 1071, 1072, 1073, 1074, 1076, 1077, 1078, 1079, 1080};
    p.skins = {IDB_FACE_SILVER, IDB_FACE_GOLD, IDB_FACE_RED, IDB_FACE_BLUE};
    p.faceWidth = kFaceWidth;
    p.faceHeight = kFaceHeight;
    p.sample = {330, 290};
    return p;
  }();
  return panel;
}

// Opens the settings only when none are open, which is why SelectCard closes the old card's first.
void CVirView::OpenCardSettings() {
  if (m_settings == nullptr) m_settings = face::OpenCardSettings(m_card);
  m_background = static_cast<int>(face::BackgroundColour(m_settings));
  LoadSkin();
}

void CVirView::LoadSkin() {
  static const UINT kSkins[4] = {IDB_FACE_SILVER, IDB_FACE_GOLD, IDB_FACE_RED, IDB_FACE_BLUE};
  // LoadBitmap needs an empty CBitmap, so the previous skin has to be released before the next is
  // loaded.
  m_skin.DeleteObject();
  const ColorPanel& panel = VirColorPanel();
  // The colour's entry in the panel names one of four base skins, in the order of kSkins; TintSkin
  // then colours that bitmap in place.
  m_skin.LoadBitmap(kSkins[std::clamp(panel.colors[static_cast<size_t>(m_background)].skin, 0, 3)]);
  TintSkin(panel, m_background, m_skin, FaceBuffer{&m_faceBuffer, BitsPerPixel()});
  m_pFace = &m_skin;
}

int CVirView::BitsPerPixel() const { return face::BitsPerPixelOfFormat(m_format); }

void CVirView::ApplyBackground(int colour) {
  // The number is used as an index into the panel's colours, so it is limited before it is saved
  // and before LoadSkin uses it.
  m_background = std::clamp(colour, 0, 47);
  WriteSetting("BkgColor", static_cast<DWORD>(m_background));
  LoadSkin();
  // No erase is needed, since OnDraw copies the full face first.
  Invalidate(FALSE);
}

DWORD CVirView::ReadSetting(const char* name, DWORD fallback) { return face::ReadSetting(m_settings, name, fallback); }

void CVirView::WriteSetting(const char* name, DWORD value) { face::WriteSetting(m_settings, name, value); }

// Saves solo as a single number. If two linked strips are on, the higher one wins, and
// ApplyStoredSolo finds the other through LinkedPartner. Without open settings nothing is written.
void CVirView::StoreCardSettings() {
  if (m_settings == nullptr) return;
  int solo = kSoloNone;
  for (int i = 0; i < kStripCount; ++i)
    if (m_solo[i]) solo = i;
  WriteSetting("SoloButton", static_cast<DWORD>(solo));
  WriteSetting("PeakHoldState", static_cast<DWORD>(m_peakHold));
}

void CVirView::ApplyStoredSolo() {
  std::fill(std::begin(m_solo), std::end(m_solo), 0);
  for (int s = 0; s < kStripCount; ++s) m_buttons[kSolo1 + s].SetState(CStateButton::kOff);
  int stored = static_cast<int>(ReadSetting("SoloButton", static_cast<DWORD>(kSoloNone)) & 0xFF);
  // A missing entry and a saved "none" both arrive as 255 and leave all solo buttons off.
  if (stored <= 6) {
    m_solo[stored] = 1;
    m_buttons[kSolo1 + stored].SetState(CStateButton::kOn);
    if (int partner = LinkedPartner(stored); partner >= 0) {
      m_solo[partner] = 1;
      m_buttons[kSolo1 + partner].SetState(CStateButton::kOn);
    }
  }
  // A solo shown again has no mutes saved on this card: the mutes it stands
  // on now are what ending it gives back.
  for (int s = 0; s < kStripCount; ++s) m_savedMutes[s] = m_mutes[s];
  m_soloMemory = true;
  Redraw([&](CDC* dc) {
    for (int s = 0; s < kStripCount; ++s) m_buttons[kSolo1 + s].Draw(dc);
  });
}

void CVirView::ApplyPeakHold(bool fromSettings) {
  if (fromSettings) {
    // 2 stands for "not stored yet". Anything above 1 is turned into 0 and written back, so the
    // entry exists from then on.
    DWORD stored = ReadSetting("PeakHoldState", 2);
    if (stored > 1) {
      stored = 0;
      WriteSetting("PeakHoldState", 0);
    }
    m_peakHold = static_cast<int>(stored);
  }
  // When not called for the stored value, this just applies m_peakHold to the meters and the
  // button.
  for (CLevelMeter& m : m_meters) m.SetPeakHold(m_peakHold);
  ShowButton(kPeakHold, m_peakHold ? CStateButton::kOn : CStateButton::kOff);
}

// ---- menus ----

void CVirView::OnCardCommand(UINT id) { OnCardSelect(static_cast<int>(id - ID_CARD_FIRST)); }

void CVirView::OnUpdateCardCommand(CCmdUI* pCmdUI) {
  face::UpdateCardMenuItem(T, pCmdUI, ID_CARD_FIRST, m_cardCount, m_cardTypes, m_prevMenuCard);
}

// Ignores the current card, numbers out of range and cards of a type this panel doesn't serve.
// After that it repeats the later part of the start: settings, source, link, face, solo and peak
// hold, in that order.
void CVirView::OnCardSelect(int card) {
  if (card == m_card || card < 0 || card >= m_cardCount) return;
  if (!face::Serves(T, m_cardTypes[card])) return;
  // Sent before SelectCard, so it still goes to the card being left.
  Set(0x2901, card);
  SelectCard(card);
  OpenCardSettings();
  int source = 0;
  if (Get(kSourceControl3, &source)) {
    int mode = source == 1 ? 1 : 0;
    if (mode != m_source) {
      // Only the view is adjusted to the new card's source; ApplySourceMode isn't called, so
      // choosing a card doesn't set its source.
      m_source = mode;
      ShowSourceLabels();
      ShowModelLabels();
    }
  }
  int link = 0;
  // With S/PDIF as the source the saved link isn't replaced.
  if (Get(LinkControl(1), &link) && m_source == 0) m_savedLink34 = link == 1 ? 1 : 0;
  Invalidate(FALSE);
  RefreshFace();
  ApplyStoredSolo();
  ApplyPeakHold(true);
  // The input meters and the last pair go back to -41; meters 4 to 9 keep their bars until the
  // next tick.
  for (int i = 0; i < kMeterCount; ++i)
    if (i < 4 || i >= 10) m_meters[i].SetLevel(-41.0f);
  PanelLog("card %d type=%d", m_card, m_cardType);
}

void CVirView::OnBackgroundCommand(UINT id) { ApplyBackground(kMenuColours[id - ID_BACKGROUND_FIRST]); }

void CVirView::OnUpdateBackgroundCommand(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_background == kMenuColours[pCmdUI->m_nID - ID_BACKGROUND_FIRST]);
}

// The framework's colour dialog on the Vir template, swatches and face.
void CVirView::OnAllColors() {
  // The dialog works with the same skin and pixel buffer as the view. A negative result means that
  // no colour was chosen.
  int chosen = ChooseBackground(VirColorPanel(), m_background, m_skin, FaceBuffer{&m_faceBuffer, BitsPerPixel()}, this);
  if (chosen < 0) return;
  ApplyBackground(chosen);
  PanelLog("colour %d", m_background);
}

void CVirView::OnUpdateAllColors(CCmdUI* pCmdUI) {
  // Checked when the current colour isn't one of the four that have a menu item of their own.
  pCmdUI->SetCheck(std::find(std::begin(kMenuColours), std::end(kMenuColours), m_background) == std::end(kMenuColours));
}

void CVirView::OnExportPresets() { presets::OnExportPresets(this); }

void CVirView::OnImportPresets() { presets::OnImportPresets(this); }

// ---- drawing ----

void CVirView::OnDraw(CDC* pDC) {
  // The client size must be settled before MapFace derives the scale from it.
  FitClient(4);
  MapFace(pDC);
  // Covers everything, so each widget has to be drawn again on top of it.
  CopyBitmap(pDC, 0, 0, kFaceWidth, kFaceHeight, m_pFace);
  for (int k = 0; k < 4; ++k) DrawSwitchRow(pDC, k);
  for (int k = 0; k < 2; ++k) {
    m_signalLabels[k].Draw(pDC, m_pFace);
    m_sourceLabels[k].Draw(pDC, m_pFace);
    if (m_source == 1) m_signals[k].Draw(pDC, m_pFace);
  }
  for (CFader& f : m_faders) f.Draw(pDC);
  for (CStateButton& b : m_buttons) b.Draw(pDC);
  m_reverb.DrawFace(pDC);
  m_clock.DrawFace(pDC);
  m_clockReadout.Draw(pDC, m_pFace);
  for (int knob = 0; knob < kKnobIndexCount; ++knob) DrawKnob(pDC, knob);
  for (CNeedleMeter& n : m_needles) n.Draw(pDC);
  // Open lists come after the knobs and buttons, because they lie over them.
  if (m_reverb.IsOpen()) m_reverb.DrawList(pDC, m_pFace);
  if (m_clock.IsOpen()) m_clock.DrawList(pDC, m_pFace);
  // Meters, clip lamps and the value read-outs aren't drawn here; the next tick does it when it
  // sees this flag.
  m_firstPaintPending = true;
  if (m_navRow >= 0) {
    int row = m_navRow;
    m_navRow = -1;  // nothing to erase on a fresh face
    DrawFocusMark(row);
  }
}

// ---- the tick ----

void CVirView::OnTimer(UINT_PTR id) {
  // Timers other than the panel's own go to the base class.
  if (id != kTimer) {
    CFormView::OnTimer(id);
    return;
  }
  m_tickGuard.OnTimer(m_hWnd, [this] { Tick(); });
}

// Everything that is polled and not announced by a message: signal lamps, clock and meters. The
// parts run in the order of their numbers, and the redraw after a paint comes before the meters,
// so new levels are drawn last.
void CVirView::Tick() {
  ++m_ticks;
  int value = 0;
  // 2. The signal lamps of the S/PDIF inputs.
  if (m_source == 1)
    for (int k = 0; k < 2; ++k)
      if (Get(0x030103 + (k << 16), &value) && value != m_lastSignal[k]) {
        m_lastSignal[k] = value;
        m_signals[k].SetState(value == 1 ? 1 : 0);
        Redraw([&](CDC* dc) { m_signals[k].Draw(dc, m_pFace); });
      }
  // 3. The Advanced button after its dialog has closed.
  AdvancedTick();
  // 4. The measured clock.
  if (Get(kMeasuredClock, &value)) ShowClockRate(face::ClockRateKhz(value), false);
  // 5. A full redraw after a paint.
  if (m_firstPaintPending) {
    m_firstPaintPending = false;
    Redraw([&](CDC* dc) {
      for (int i = 0; i < kMeterCount; ++i) {
        m_meters[i].Draw(dc);
        m_clipLamps[i].Draw(dc, m_pFace);
      }
      for (CReadout& r : m_levelReadouts) r.Draw(dc, m_pFace);
      // A closed list gives an empty rectangle, which overlaps nothing.
      CRect lists[2] = {m_reverb.IsOpen() ? m_reverb.GetListRect() : CRect(),
                        m_clock.IsOpen() ? m_clock.GetListRect() : CRect()};
      // A read-out beneath an open list would paint over it, so it is left out here.
      auto covered = [&](CReadout& r) {
        CRect box = r.GetRect(), overlap;
        return overlap.IntersectRect(&box, &lists[0]) || overlap.IntersectRect(&box, &lists[1]);
      };
      for (int knob = 0; knob < kKnobIndexCount; ++knob) {
        int r = KnobReadoutOf(knob);
        // Knobs 2 and 51 share a read-out, as do 3 and 52; the test for visibility lets each be
        // drawn once.
        if (r >= 0 && KnobShown(knob) && !covered(m_knobReadouts[r])) m_knobReadouts[r].Draw(dc, m_pFace);
      }
      for (CReadout& r : m_faderReadouts)
        if (!covered(r)) r.Draw(dc, m_pFace);
    });
    // The routing is read again with every such redraw; a failed read keeps the old value.
    for (int d = 0; d < 3; ++d)
      if (Get(kRoutingFirst + d, &value)) m_routing[d] = value;
  }
  // 6. The twelve meters in one request.
  const face::MeterSet meters{m_meters, m_clipLamps, m_clips, m_levelReadouts, m_shownLevelReadouts,
                              m_levels, m_needles, m_needleState, m_drawnNeedle};
  // The panel ends when the meters can't be read. The lambda lets solo and peak hold be saved on
  // that way out too.
  if (!face::ReadMeters(T, m_client, m_card, m_meterNodes, meters))
    face::ExitAfterMeterFailure(m_settings, [this] { StoreCardSettings(); });
  // 7.-9. Bars, the level read-outs of inputs 1-4 and the monitor, clip
  // lamps and the needles of the monitor meters.
  Redraw([&](CDC* dc) { face::ShowMeters(T, dc, m_pFace, m_peakHold != 0, false, meters); });
}

// ---- end ----

void CVirView::OnDestroy() {
  // The dialog is closed first, while the view's window and its client still exist. EndSession
  // comes last and is given the timer, the settings and the client, with StoreCardSettings to save
  // the card's state.
  CAdvancedDlg::CloseCurrent();
  CFormView::OnDestroy();
  face::EndSession(this, kTimer, m_settings, m_client, [this] { StoreCardSettings(); });
}

// The face's state, for whoever watches the panel: one "panel: " line of
// each widget kind.
LRESULT CVirView::OnReport(WPARAM, LPARAM) {
  std::string faders, knobs, buttons, meters, clips, levels, faderTexts, switches;
  for (const CFader& f : m_faders) face::Append(faders, " %d", rounded(f.GetValue()));
  for (int knob = 0; knob < kKnobIndexCount; ++knob) {
    int r = KnobReadoutOf(knob);
    // Indices without a knob are left out, so the list jumps from 40 to 42.
    if (r < 0) continue;
    // Written as index, position and text. A hidden knob shows a dash, because its read-out
    // currently holds the text of the knob in its place.
    face::Append(knobs, " %d=%d:%s", knob, rounded(m_knobs[knob].GetValue()),
           KnobShown(knob) ? m_knobReadouts[r].Text().GetString() : "-");
  }
  // One state after another without separators, in button number order, so a reader finds a button
  // by its position in the line.
  for (const CStateButton& b : m_buttons) face::Append(buttons, "%d", b.GetState());
  for (int i = 0; i < kMeterCount; ++i) {
    face::Append(meters, " %.1f", m_levels[i]);
    face::Append(clips, "%d", m_clipLamps[i].GetState());
  }
  for (CReadout& r : m_levelReadouts) face::Append(levels, " [%s]", r.Text().GetString());
  for (CReadout& r : m_faderReadouts) face::Append(faderTexts, " [%s]", r.Text().GetString());
  for (int k = 0; k < 4; ++k)
    face::Append(switches, " %d:%s:%s", m_switches[k].GetState(), k < 2 || m_source == 0 ? "shown" : "hidden",
           m_switchLabels[k].Text().GetString());
  std::string solos;
  for (int s = 0; s < kStripCount; ++s) face::Append(solos, "%d", m_solo[s]);
  PanelLog("state tick=%u card=%d type=%d source=%d links=%d%d solo=%s peak=%d nav=%d reverb=%d clock=%d:%s "
           "rate=[%s] labels=[%s|%s] signals=%d%d bkg=%d lit=%d:%d",
           m_ticks, m_card, m_cardType, m_source, m_links[0], m_links[1], solos.c_str(), m_peakHold, m_navRow,
           m_reverb.GetSelection(), m_clock.GetSelection(), m_clock.Name(m_clock.GetSelection()).GetString(),
           m_clockReadout.Text().GetString(), m_sourceLabels[0].Text().GetString(),
           m_sourceLabels[1].Text().GetString(), m_signals[0].GetState(), m_signals[1].GetState(), m_background,
           m_reverb.GetHighlight(), m_clock.GetHighlight());
  PanelLog("switches%s", switches.c_str());
  PanelLog("faders%s", faders.c_str());
  PanelLog("fader readouts%s", faderTexts.c_str());
  PanelLog("knobs%s", knobs.c_str());
  PanelLog("buttons %s", buttons.c_str());
  PanelLog("meters%s", meters.c_str());
  PanelLog("levels%s clips %s needles %.3f %.3f", levels.c_str(), clips.c_str(), m_needles[0].GetLevel(),
           m_needles[1].GetLevel());
  return 0;
}
