// CNovaView: the face of one Vireo Nova card. Widgets are made from the face
// tables; every control shows what the card holds, re-read when the service
// says it changed; meters, lamps and the measured clock follow the card on
// a 70 ms timer.
#include "nova_view.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "face_host.h"
#include "nova_ids.h"
#include "panel_app.h"
#include "preset_file.h"
#include "preset_panel.h"
#include "preset_store.h"
#include "presets_dialog.h"

namespace {

constexpr int kFaceWidth = 736, kFaceHeight = 376;
constexpr int kMeterReadoutMargin = 2;
// This is the timer's id, not its interval; the 70 ms are given in OnInitialUpdate, and OnTimer
// passes other ids to the base class.
constexpr UINT kTimer = 1000;
// 2.6179938 radians is 150 degrees. The knob styles take it as minus and plus, so the two ends lie
// 300 degrees apart.
constexpr float kKnobSweep = 2.6179938f;
// The names have no separators: each is padded with spaces to eight characters, the 8 given in
// m_clockStyle. "Int 44.1" fills its eight and runs straight into "Int 48". A new name has to keep
// this width, or the names after it shift.
constexpr const char kClockNames[] = "Int 32  Int 44.1Int 48  Int 88.2Int 96  WC      WC 96   WC 2x   S/PDIF  ";
constexpr const char* kErrorTitle = "Quenalto Control Panel Error";
constexpr const char* kPanelTitle = "Control Panel Nova";
// StoreCardSettings writes this as a DWORD, 0xFFFFFFFF, and ApplyStoredSolo casts it back to -1,
// which its range check turns away.
constexpr int kSoloNone = -1;

// Returns the first position of id in the list, or -1. Entries of 0 count as empty places, so
// looking up id 0 gives -1 even when the list holds zeros, as the paired id tables may for strips
// without a second channel.
int index_of(const int* list, int count, int id) {
  for (int i = 0; i < count; ++i)
    if (list[i] != 0 && list[i] == id) return i;
  return -1;
}

// lround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int rounded(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

IMPLEMENT_DYNCREATE(CNovaView, CFormView)

BEGIN_MESSAGE_MAP(CNovaView, CFormView)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_CONTROL_CHANGED, OnControlChanged)
  ON_MESSAGE(WM_NOVA_REPORT, OnReport)
  ON_MESSAGE(WM_NOVA_TIMED_TICK, OnTimedTick)
  ON_COMMAND_RANGE(ID_CARD_FIRST, ID_CARD_LAST, OnCardCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_CARD_FIRST, ID_CARD_LAST, OnUpdateCardCommand)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_KILLFOCUS()
  ON_COMMAND_RANGE(ID_BACKGROUND_FIRST, ID_BACKGROUND_LAST, OnBackgroundCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_BACKGROUND_FIRST, ID_BACKGROUND_LAST, OnUpdateBackgroundCommand)
  ON_COMMAND(ID_ALL_COLORS, OnAllColors)
  ON_UPDATE_COMMAND_UI(ID_ALL_COLORS, OnUpdateAllColors)
  ON_COMMAND(ID_EXPORT_PRESETS, OnExportPresets)
  ON_COMMAND(ID_IMPORT_PRESETS, OnImportPresets)
END_MESSAGE_MAP()

CNovaView::CNovaView() : CFormView(MAKEINTRESOURCEA(IDD_NOVA_FORM)), T(face::NovaTables()) {
  for (int s = 0; s < T.skinCount && s < 4; ++s) m_skins[s].LoadBitmap(T.skins[s]);

  m_faderStyles = face::FaderStyles(T, m_bitmaps);
  m_buttonStyles = face::ButtonStyles(T, m_bitmaps);
  // The list is filled completely here because BuildWidgets and SelectCard hand out addresses of
  // its elements; a push_back after that could move them.
  for (int i = 0; i < T.knobStyleCount; ++i) {
    const face::KnobStyleRow& r = T.knobStyles[i];
    m_knobStyles.push_back({r.width, r.height, r.centerX, r.centerY, 0.0f, r.radius, r.ballRadius, 0.0f, r.maximum,
                            -kKnobSweep, kKnobSweep, RGB(255, 255, 255)});
  }
  Bitmap(IDB_BALL);
  Bitmap(IDB_BALL_MASK);
  // The widths match the ranges in whole steps: -53 to 0 is 54 values and -64 to 0 is 65, both
  // ends included.
  m_meterStyles[0] = {54, 6, 1, 1, Bitmap(IDB_METER_54), Bitmap(IDB_PEAK), -53.0f, 0.0f, 40.0f};
  m_meterStyles[1] = {65, 6, 1, 1, Bitmap(IDB_METER_65), Bitmap(IDB_PEAK), -64.0f, 0.0f, 40.0f};
  m_needleStyle = {Bitmap(IDB_VU), Bitmap(IDB_NEEDLE), Bitmap(IDB_NEEDLE_MASK), 118, 76, 58, 74, 58.0f, 34.0f,
                   -40.0f, 0.0f, -0.88357294f, 0.88357294f};
  // The switch sets get the address of m_pFace, not the bitmap it points to, so the skin that
  // LoadSkin puts there later can be reached through the same style.
  m_sourceSet = {Bitmap(IDB_KEY10_ON), Bitmap(IDB_KEY10_OFF), Bitmap(IDB_KEY10_MASK), &m_pFace, 3, 40, 12, 5, 10, 11};
  m_guitarSet = {Bitmap(IDB_KEY10_ON), Bitmap(IDB_KEY10_OFF), Bitmap(IDB_KEY10_MASK), &m_pFace, 2, 40, 12, 20, 10, 11};
  // 0xEAEA00 is a COLORREF, laid out as 0x00BBGGRR: red 0, green 234, blue 234. That is cyan,
  // where an HTML reading would give yellow.
  m_readoutStyle = {RGB(0, 0, 0), 0xEAEA00, {0, 0, 0, 0}, 1, 0, 20, 11};
  m_wideReadoutStyle = {RGB(0, 0, 0), 0xEAEA00, {0, 0, 0, 0}, 1, 0, 22, 11};
  // Meter read-outs show "-12.0" and the like: four units wider than the
  // other read-outs (two on either side of their place), which is room the
  // face has between every two meters.
  m_meterReadoutStyle = {RGB(0, 0, 0), 0xEAEA00, {0, 0, 0, 0}, 1, 0, 20 + 2 * kMeterReadoutMargin, 11};
  m_labelStyle = {RGB(0, 0, 0), RGB(0, 0, 0), {0, 0, 0, 0}, 0, 0, 37, 13};
  m_clockReadoutStyle = {RGB(0, 0, 0), RGB(0, 0, 0), {0, 0, 0, 0}, 0, 0, 50, 12};
  m_clockStyle = {50, 12, 50, 100, static_cast<short>(T.clockCount), kClockNames, 8, 20};
  const UINT clip[3] = {IDB_CLIP_ON, IDB_CLIP_OFF, IDB_CLIP_MASK};
  // The id triples run on, off, mask. LOCK and Phantom share the off picture and the mask and
  // differ in the lit one.
  const UINT lock[3] = {IDB_LOCK_ON, IDB_LAMP_OFF, IDB_LAMP_MASK};
  const UINT phantom[3] = {IDB_PHANTOM_ON, IDB_LAMP_OFF, IDB_LAMP_MASK};
  std::copy(clip, clip + 3, m_clipIds);
  std::copy(lock, lock + 3, m_lockIds);
  std::copy(phantom, phantom + 3, m_phantomIds);
}

CNovaView::~CNovaView() = default;

// Runs before the window exists, so the widget lists have their final sizes before OnInitialUpdate
// places the widgets and before any paint or message can index them.
BOOL CNovaView::PreCreateWindow(CREATESTRUCT& cs) {
  m_format = face::ScreenFormat();
  // The buffer takes m_format + 2 elements for each pixel; with m_format 0 that is 736 * 376 * 2 =
  // 553472.
  m_faceBuffer.assign(static_cast<size_t>(kFaceWidth) * kFaceHeight * (m_format + 2), 0);
  // The widget lists, one object per table row.
  m_faders.resize(face::WidgetCount(T.faderGroups, T.faderGroupCount));
  m_buttons.resize(face::WidgetCount(T.buttonGroups, T.buttonGroupCount));
  m_knobs.resize(T.knobSlotCount);
  // Empty slots still have an object in m_knobs, so that a slot number from the tables indexes it
  // directly; the flag tells BuildWidgets which ones to pass over.
  m_knobExists.assign(T.knobSlotCount, true);
  for (int i = 0; i < T.emptyKnobSlotCount; ++i) m_knobExists[T.emptyKnobSlots[i]] = false;
  face::SizeMeterLists(T, m_meters, m_clipLamps, m_clips, m_levels, m_meterReadouts, m_shownMeterReadouts, m_meterNodes);
  m_faceKnobReadouts.resize(T.faceKnobCount);
  m_faderReadouts.resize(T.gainFaderCount);
  cs.cx = kFaceWidth;
  cs.cy = kFaceHeight;
  return CFormView::PreCreateWindow(cs);
}

void CNovaView::MapFace(CDC* dc) { face::MapFace(this, dc, kFaceWidth, kFaceHeight, &m_font); }

// Moves the frame until the view's client is the face's size; false when
// the last attempt still missed it.
bool CNovaView::FitClient(int attempts) { return face::FitClient(this, kFaceWidth, kFaceHeight, attempts); }

// ---- start ----

void CNovaView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  CFrameWnd* frame = GetParentFrame();
  // The frame's layout is settled first because ResizeParentToFit works from the view's current
  // place in the frame. FALSE lets it enlarge the frame as well as shrink it.
  frame->RecalcLayout();
  ResizeParentToFit(FALSE);

  for (int k = 0; k < 2; ++k) m_needles[k].Init(&m_needleStyle, k == 0 ? 454 : 585, 29);
  for (int k = 0; k < T.sourceCount; ++k)
    m_sources[k].Init(&m_sourceSet, T.sourceSwitch.x + k * T.sourceStep, T.sourceSwitch.y);
  // The two-lamp guitar switches take the same places as source switches 6 and 7. m_guitar decides
  // which of the two is drawn.
  for (int k = 0; k < 2; ++k) m_guitarSources[k].Init(&m_guitarSet, T.sourceSwitch.x + (6 + k) * T.sourceStep, T.sourceSwitch.y);

  // The service is given this window and WM_CONTROL_CHANGED, which the message map leads to
  // OnControlChanged.
  m_client = kx_open(m_hWnd, WM_CONTROL_CHANGED);
  if (!FindCards())
    face::ExitForNoCard(m_hWnd, m_client, m_cardCount == 0 ? "No Quenalto Cards found " : "No Vireo Nova found",
                        kErrorTitle);
  // No real type equals -1, so SelectCard sees a change of type and sets the window title for the
  // first card too.
  m_cardType = -1;
  SelectCard(m_card);

  // Has to come before the first OnControlChanged: ShowKnob and ShowFader clamp the card's value
  // to the range that the widget itself reports.
  BuildWidgets();
  Set(0x092201, 1);
  Set(0x0A2201, 1);
  for (int i = 0; i < T.gainFaderCount; ++i) OnControlChanged(m_card, T.faderIds[i]);

  face::FitFaceOrExit(this, kFaceWidth, kFaceHeight, kPanelTitle);

  for (int k = 0; k < 2; ++k) {
    int value = 0;
    if (Get(T.sourceIds[6 + k], &value)) m_otherSource[k] = value;
  }
  // The order matters. The settings must be open before the solo and peak hold are read from them,
  // and RefreshFromCard fills m_links, which ApplyStoredSolo needs to find the partner of a linked
  // channel.
  OpenCardSettings();
  RefreshFromCard();
  ApplyStoredSolo();
  LoadPeakHold();
  for (CLevelMeter& m : m_meters) m.SetLevel(-41.0f);

  face::CreatePanelFonts(m_font, m_smallFont, DEFAULT_PITCH);

  const presets::PresetPanel& presetPanel = presets::NovaPresetPanel();
  // The defaults file is tried only when the default presets are not there already. If neither
  // works, the user is told and the panel starts all the same.
  if (!presets::HaveDefaultPresets(presetPanel.device, presetPanel.defaults) && !presets::LoadDefaultsFile())
    ::MessageBoxA(m_hWnd,
                  "\tFile Defaults.apf is missing.\nPlease, set Default Presets by yourself using Presets Button",
                  kPanelTitle, MB_OK);

  // The timer starts last, since a tick uses the widgets, the selected card and the values read
  // above. At 70 ms there are about 14 ticks a second.
  SetTimer(kTimer, 70, nullptr);
  CRect client;
  GetClientRect(&client);
  face::PanelLog("started card=%d cards=%d novas=%d view=%dx%d", m_card, m_cardCount, m_novaCount, client.Width(),
            client.Height());
}

// m_cardCount takes in cards of other types as well, while m_novaCount holds those that this face
// serves. The difference lets OnInitialUpdate choose between its two messages.
BOOL CNovaView::FindCards() {
  m_novaCount = face::FindCards(m_client, [this](int type) { return face::Serves(T, type); }, &m_cardCount, m_cardTypes,
                                &m_card);
  return m_novaCount > 0;
}

void CNovaView::SelectCard(int card) {
  // The old card's solo and peak hold go out through m_settings, so this comes before the settings
  // are closed and before m_card changes. At the first call there is nothing open to store.
  StoreCardSettings();
  face::CloseCardSettings(m_settings);
  m_card = card;
  // Set writes to m_card, so this already goes to the newly selected card.
  Set(0x2C01, card);
  if (m_cardTypes[card] != m_cardType) {
    m_cardType = m_cardTypes[card];
    for (int k = 0; k < 8 && k < static_cast<int>(m_knobs.size()); ++k)
      if (!m_knobStyles.empty()) m_knobs[k].SetStyle(&m_knobStyles[0]);
    GetParentFrame()->SetWindowText(face::TitleOf(T, m_cardType));
  }
}

void CNovaView::OnCardSelect(int card) {
  // The current card, an index out of range and a card of a type this face does not serve are all
  // ignored, with nothing stored or redrawn.
  if (card == m_card || card < 0 || card >= m_cardCount || !face::Serves(T, m_cardTypes[card])) return;
  // Sent before SelectCard, so it is the card being left that receives the index of the new one.
  Set(0x2901, card);
  SelectCard(card);
  OpenCardSettings();
  RefreshFromCard();
  // Cleared only after SelectCard has stored the old card's solo from this array; clearing earlier
  // would save "none". The new card's stored solo is then applied to an empty array.
  std::fill(std::begin(m_solo), std::end(m_solo), 0);
  for (int i = 0; i < T.muteCount; ++i) m_buttons[T.soloButtons[i]].SetState(CStateButton::kOff);
  ApplyStoredSolo();
  LoadPeakHold();
  for (int i = 0; i < T.meterCount; ++i)
    if (T.meterReadoutOf[i] >= 0) m_meters[i].SetLevel(-41.0f);
  // Inputs 7 and 8 of the new card are taken as they are on its first tick.
  m_firstTick = true;
  for (int k = 0; k < 2; ++k) {
    // -1 is neither of the two states a guitar bit can have, so the next tick that reads the bit
    // calls ChangeGuitarInput whatever it finds.
    m_guitar[k] = -1;
    int value = 0;
    if (Get(T.sourceIds[6 + k], &value)) m_otherSource[k] = value;
  }
  CAdvancedDlg::CardChanged();
  // The background need not be erased, because OnDraw copies the whole skin first.
  Invalidate(FALSE);
  face::PanelLog("card %d", m_card);
}

void CNovaView::OnExportPresets() { presets::OnExportPresets(this); }

void CNovaView::OnImportPresets() { presets::OnImportPresets(this); }

void CNovaView::OnCardCommand(UINT id) { OnCardSelect(static_cast<int>(id - ID_CARD_FIRST)); }

void CNovaView::OnUpdateCardCommand(CCmdUI* pCmdUI) {
  face::UpdateCardMenuItem(T, pCmdUI, ID_CARD_FIRST, m_cardCount, m_cardTypes, m_card);
}

void CNovaView::BuildWidgets() {
  face::InitGroups(m_faders, m_faderStyles, T.faderGroups, T.faderGroupCount);
  face::InitGroups(m_buttons, m_buttonStyles, T.buttonGroups, T.buttonGroupCount);
  // One slot number runs through all groups and jumps over empty slots. With slot 1 empty, a first
  // group of three knobs fills slots 0, 2 and 3. The groups may hold no more knobs than there are
  // existing slots.
  int slot = 0;
  for (int g = 0; g < T.knobGroupCount; ++g)
    for (int k = 0; k < T.knobGroups[g].count; ++k, ++slot) {
      while (slot < T.knobSlotCount && !m_knobExists[slot]) ++slot;
      face::Point p = face::PlaceOf(T.knobGroups[g], k);
      m_knobs[slot].Init(&m_knobStyles[T.knobGroups[g].style], p.x, p.y);
    }
  face::InitMeters(T, m_meters, m_clipLamps, m_meterStyles, m_clipIds);
  for (int i = 0; i < T.faceKnobCount; ++i)
    m_faceKnobReadouts[i].Init(T.faceKnobSlots[i] < 8 ? &m_readoutStyle : &m_wideReadoutStyle,
                               T.faceKnobReadouts[i].x, T.faceKnobReadouts[i].y);
  for (int i = 0; i < T.gainFaderCount; ++i) {
    m_faderReadouts[i].Init(&m_readoutStyle, T.faderReadouts[i].x, T.faderReadouts[i].y);
    m_faderReadouts[i].SetFormat("%4.1f");
  }
  for (int i = 0; i < T.meterReadoutCount; ++i) {
    // Moving left by the margin keeps the wider read-out centred on its place: a table x of 100
    // gives 98 to 122, around the same middle as 100 to 120.
    m_meterReadouts[i].Init(&m_meterReadoutStyle, T.meterReadouts[i].x - kMeterReadoutMargin, T.meterReadouts[i].y);
    m_meterReadouts[i].SetFormat("%5.1f");
  }
  // Labels 0 and 1 are the upper lines for inputs 7 and 8, labels 2 and 3 the lines below them;
  // ShowGuitarLabels relies on this order.
  const face::Point labels[4] = {{285, 5}, {333, 5}, {285, 19}, {332, 19}};
  for (int i = 0; i < 4; ++i) m_labels[i].Init(&m_labelStyle, labels[i].x, labels[i].y);
  for (int k = 0; k < 2; ++k) ShowGuitarLabels(k);
  m_lock.Init(m_lockIds, 388, 44);
  m_phantom.Init(m_phantomIds, 586, 138);
  m_clock.Init(&m_clockStyle, 682, 135, 629, 113);
  m_clockReadout.Init(&m_clockReadoutStyle, 682, 147);
  m_clockReadout.SetFormat("%6.3f");
  m_clockReadout.SetText(2, " kHz");
}

// k is 0 for input 7 and 1 for input 8. For k = 0 the upper line reads "Guit7 In" with the guitar
// input on, else "An 7 In"; a state still unknown (-1) shows the analog text.
void CNovaView::ShowGuitarLabels(int k) {
  char top[16];
  std::snprintf(top, sizeof top, m_guitar[k] == 1 ? "Guit%d In" : "An %d In", 7 + k);
  m_labels[k].SetText(1, top);
  m_labels[2 + k].SetText(1, m_guitar[k] == 1 ? "High Low" : "m2 m1 L");
}

// ---- the card's values on the face ----

bool CNovaView::Get(int id, int* value) { return kx_get_control(m_client, m_card, id, value) != 0; }

// Writes to the current card and logs the value. It does not touch the widget and does not look at
// the result of the call.
void CNovaView::Set(int id, int value) {
  kx_set_control(m_client, m_card, id, value);
  face::PanelLog("set 0x%06X %d", id, value);
}

void CNovaView::ShowReadout(CReadout& readout, const face::ReadoutText& text) { face::ShowReadout(readout, text); }

LRESULT CNovaView::OnControlChanged(WPARAM card, LPARAM lparam) {
  int id = static_cast<int>(lparam);
  // The message carries a card and an id but no value, so the value is read afresh below and the
  // face shows what the card holds now. RefreshFromCard calls this directly to load the controls
  // one by one.
  if (static_cast<int>(card) != m_card || id == 0x5801) return 0;
  int value = 0;
  if (!Get(id, &value)) return 0;  // the widget keeps its value
  ShowControl(id, value);
  return 0;
}

// Tries the kinds of control in turn; the first that knows the id takes it. An id that no widget
// has ends in ShowFader, which returns false and changes nothing.
void CNovaView::ShowControl(int id, int value) {
  if (id >= 0x6041 && id <= 0x6048) {
    // Kept even while the routing dialog is closed: 0x6041 goes to entry 0 and 0x6048 to entry 7.
    // The dialog object can exist without a window, so the handle is checked before it is
    // invalidated.
    m_routing[id - 0x6041] = value;
    if (m_routingDialog != nullptr && m_routingDialog->GetSafeHwnd() != nullptr) m_routingDialog->Invalidate(FALSE);
    return;
  }
  if (id == 0x2601) {
    int position = face::ClockPositionOfCode(T, value);
    // A code with no entry in the clock list leaves the selection as it was.
    if (position < 0) return;
    m_clock.SetSelection(position);
    Redraw([&](CDC* dc) {
      m_clock.DrawFace(dc);
      if (m_clock.IsOpen()) m_clock.DrawList(dc, m_pFace);
    });
    return;
  }
  if (ShowSource(id, value) || ShowKnob(id, value)) return;
  if (int link = index_of(T.linkIds, T.linkCount, id); link >= 0) {
    // The link that is being pressed is left alone, so a notification cannot change its button
    // under the user's hand. Values other than 0 and 1 are ignored.
    if (link == m_linkPressing || value < 0 || value > 1) return;
    m_links[link] = value;
    CStateButton& b = m_buttons[T.linkButtons[link]];
    b.SetState(value ? CStateButton::kOn : CStateButton::kOff);
    Redraw([&](CDC* dc) { b.Draw(dc); });
    return;
  }
  int mute = index_of(T.muteIds, T.muteCount, id);
  // Both channels of a pair strip lead to the same button. Only the first channel's id causes the
  // write to its partner below, so the notification for the partner just updates the button and
  // does not start another write.
  if (mute < 0) mute = index_of(T.pairedMuteIds, T.muteCount, id);
  if (mute >= 0) {
    // The card mutes a channel for any value but 0.
    const int muted = value != 0 ? 1 : 0;
    // The first channel of a pair strip takes the second with it.
    if (T.pairedMuteIds[mute] != 0 && id == T.muteIds[mute]) Set(T.pairedMuteIds[mute], muted);
    m_mutes[mute] = muted;
    CStateButton& b = m_buttons[T.muteButtons[mute]];
    b.SetState(value != 0 ? CStateButton::kOn : CStateButton::kOff);
    Redraw([&](CDC* dc) { b.Draw(dc); });
    return;
  }
  ShowFader(id, value);
}

bool CNovaView::ShowSource(int id, int value) {
  int k = index_of(T.sourceIds, T.sourceCount, id);
  // False means that the id is no source and ShowControl should go on looking; an unusable value
  // of a real source still returns true.
  if (k < 0) return false;
  if (value < 0 || value > 2) return true;  // no lamp and no law for it
  m_sourceValues[k] = value;
  // A guitar switch has two lamps for values 1 and 2: they give states 1 << 0 = 1 and 1 << 1 = 2,
  // and value 0 lights neither. The ordinary switch has three, so value 2 gives 1 << 2 = 4.
  bool guitar = k >= 6 && m_guitar[k - 6] == 1;
  // The switches light lamps by bit: lamp n is bit n.
  if (guitar)
    m_guitarSources[k - 6].SetState(value >= 1 ? 1 << (value - 1) : 0);
  else
    m_sources[k].SetState(1 << value);
  // The gain knob's law follows the source.
  face::ReadoutText text = face::KnobReadout(T, T.faceKnobSlots[k], rounded(m_knobs[T.faceKnobSlots[k]].GetValue()), value);
  // The knob stays where it is; just its text changes, since the same position reads differently
  // under another source. This needs the first face knobs in the table to be the input gains, in
  // the order of the sources.
  ShowReadout(m_faceKnobReadouts[k], text);
  Redraw([&](CDC* dc) {
    if (guitar)
      m_guitarSources[k - 6].Draw(dc);
    else
      m_sources[k].Draw(dc);
    m_faceKnobReadouts[k].Draw(dc, m_pFace);
  });
  return true;
}

bool CNovaView::ShowKnob(int id, int value) {
  int i = index_of(T.faceKnobIds, T.faceKnobCount, id);
  if (i < 0) return false;
  int slot = T.faceKnobSlots[i];
  CKnob& knob = m_knobs[slot];
  float position = std::clamp(static_cast<float>(value), knob.GetMin(), knob.GetMax());
  knob.SetValue(position);
  // Slots below 8 are read out by the law of their source, the others with 0. RefreshFromCard
  // therefore loads the sources before the knobs.
  ShowReadout(m_faceKnobReadouts[i], face::KnobReadout(T, slot, rounded(position), slot < 8 ? m_sourceValues[slot] : 0));
  Redraw([&](CDC* dc) {
    knob.Draw(dc, m_pFace, Bitmap(IDB_BALL), Bitmap(IDB_BALL_MASK));
    m_faceKnobReadouts[i].Draw(dc, m_pFace);
  });
  return true;
}

bool CNovaView::ShowFader(int id, int value) {
  int fader = index_of(T.faderIds, T.gainFaderCount, id);
  // The second channel of a pair moves the same fader as the first.
  if (fader < 0) fader = index_of(T.pairedFaderIds, T.gainFaderCount, id);
  if (fader < 0) {
    int pan = index_of(T.panIds, T.panCount, id);
    if (pan < 0) return false;
    // m_faders holds the gain faders first and the pans after them: with ten gain faders, pan 2 is
    // fader 12.
    fader = T.gainFaderCount + pan;
  }
  CFader& f = m_faders[fader];
  f.SetValue(std::clamp(static_cast<float>(value), f.GetMin(), f.GetMax()));
  if (fader >= T.gainFaderCount) {
    Redraw([&](CDC* dc) { f.Draw(dc); });
    return true;
  }
  // Shown with writing suppressed; the first fader of an always-linked pair
  // takes its partner with it on the face.
  m_inNotification = true;
  // Each link covers two faders, so the last link's pair starts at twice its index: with five
  // links, 2 * 4 = 8. That pair and the last two gain faders move together.
  int spdif = 2 * (T.linkCount - 1);
  if (fader == spdif || fader == T.gainFaderCount - 2)
    FollowLinkedFader(fader);
  else
    SetFaderGain(fader);
  m_inNotification = false;
  return true;
}

void CNovaView::ShowClockRate(double khz, bool force) {
  // Update decides whether the new rate is worth showing, so a tick that brings no visible change
  // costs no redraw. RefreshFromCard passes force because the old text may belong to another card.
  if (!m_clockShown.Update(face::ClockLocked(T, khz), khz, T.rateStepKhz, force)) return;
  ShowReadout(m_clockReadout, face::ClockReadout(T, khz));
  Redraw([&](CDC* dc) { m_clockReadout.Draw(dc, m_pFace); });
}

void CNovaView::RefreshFromCard() {
  Redraw([&](CDC* dc) {
    for (CNeedleMeter& n : m_needles) n.Draw(dc);
    m_lock.Draw(dc, m_pFace);
    for (CReadout& l : m_labels) l.Draw(dc, m_pFace);
  });
  int rate = 0;
  double khz = 0;
  // A rate other than 0 is converted directly. With 0 the counter at 0x58FE is used instead, and
  // if that cannot be read either, the rate is taken as 2 kHz.
  if (Get(0x5401, &rate) && rate != 0) {
    khz = face::ClockRateKhz(rate);
  } else if (rate == 0) {
    int counter = 0;
    khz = Get(0x58FE, &counter) ? face::ClockRateFromCounterKhz(counter) : 2;
  }
  // Tick compares against this, so the clock is worked out again only when the card's value
  // differs from the one just shown.
  m_lastRate = rate;
  ShowClockRate(khz, true);
  for (int k = 0; k < T.sourceCount; ++k) OnControlChanged(m_card, T.sourceIds[k]);
  for (int k = 0; k < T.faceKnobCount; ++k) OnControlChanged(m_card, T.faceKnobIds[k]);
  OnControlChanged(m_card, 0x2601);
  // The last link is left out of the reading: its pair is always linked, and its button is simply
  // set to on below.
  for (int k = 0; k + 1 < T.linkCount; ++k) OnControlChanged(m_card, T.linkIds[k]);
  m_buttons[T.linkButtons[T.linkCount - 1]].SetState(CStateButton::kOn);
  // This can write to the card as well as read it: for a pair strip ShowControl copies the first
  // channel's mute to the second.
  for (int k = 0; k < T.muteCount; ++k) OnControlChanged(m_card, T.muteIds[k]);
  for (int k = 0; k < T.gainFaderCount; ++k) OnControlChanged(m_card, T.faderIds[k]);
  for (int k = 0; k < T.panCount; ++k) OnControlChanged(m_card, T.panIds[k]);
  // n counts the buttons of all groups, also those not on the face, to stay in step with
  // m_buttons; counting only the drawn ones would pick wrong buttons after the first hidden group.
  Redraw([&](CDC* dc) {
    for (int g = 0, n = 0; g < T.buttonGroupCount; ++g)
      for (int k = 0; k < T.buttonGroups[g].count; ++k, ++n)
        if (T.buttonGroups[g].onFace) m_buttons[n].Draw(dc);
    for (int i = 0; i < T.meterCount; ++i) {
      m_meters[i].Draw(dc);
      m_clipLamps[i].Draw(dc, m_pFace);
    }
    for (CReadout& r : m_meterReadouts) r.Draw(dc, m_pFace);
    m_phantom.Draw(dc, m_pFace);
  });
  RedrawFocusMark();
}

// ---- per-card settings ----

void CNovaView::OpenCardSettings() {
  // Does nothing while settings are open, so a change of card has to close the old ones first, as
  // SelectCard does.
  if (m_settings != nullptr) return;
  m_settings = face::OpenCardSettings(m_card);
  ShowBackground(static_cast<int>(face::BackgroundColour(m_settings)));
  ApplyBackgroundColor();
}

void CNovaView::LoadSkin(int skin) {
  // The old bitmap is released first because an MFC bitmap object must be empty before another is
  // loaded into it. The index is clamped, so with four skins a stored 7 loads skin 3.
  m_skin.DeleteObject();
  m_skin.LoadBitmap(T.skins[std::clamp(skin, 0, T.skinCount - 1)]);
  m_pFace = &m_skin;
}

DWORD CNovaView::ReadSetting(const char* name, DWORD fallback) { return face::ReadSetting(m_settings, name, fallback); }

void CNovaView::WriteSetting(const char* name, DWORD value) { face::WriteSetting(m_settings, name, value); }

void CNovaView::StoreCardSettings() {
  if (m_settings == nullptr) return;
  // One number is stored, and the highest soloed channel wins. With linked channels 2 and 3
  // soloed, 3 is written, and ApplyStoredSolo brings 2 back through the link.
  int solo = kSoloNone;
  for (int i = 0; i < 14; ++i)
    if (m_solo[i]) solo = i;
  WriteSetting("SoloButton", static_cast<DWORD>(solo));
  WriteSetting("PeakHoldState", static_cast<DWORD>(m_peakHold));
}

void CNovaView::ApplyStoredSolo() {
  int solo = static_cast<int>(ReadSetting("SoloButton", static_cast<DWORD>(kSoloNone)));
  // Turns away both "none" (-1) and a stored channel that this face does not have.
  if (solo < 0 || solo >= T.muteCount) return;
  m_solo[solo] = 1;
  m_buttons[T.soloButtons[solo]].SetState(CStateButton::kOn);
  // The first eight channels form four pairs. For channel 5 the link is 5 / 2 = 2 and the partner
  // 5 ^ 1 = 4; for channel 4 it is the other way round.
  if (solo < 8 && m_links[solo / 2]) {
    int partner = solo ^ 1;
    m_solo[partner] = 1;
    m_buttons[T.soloButtons[partner]].SetState(CStateButton::kOn);
  }
  Redraw([&](CDC* dc) {
    for (int i = 0; i < T.muteCount; ++i) m_buttons[T.soloButtons[i]].Draw(dc);
  });
}

void CNovaView::LoadPeakHold() {
  // Any stored value but 1 counts as off.
  m_peakHold = ReadSetting("PeakHoldState", 0) == 1 ? 1 : 0;
  ApplyPeakHold();
}

// ---- drawing ----

void CNovaView::OnDraw(CDC* pDC) {
  FitClient(4);
  MapFace(pDC);
  // The skin covers the whole face, so it goes first and the widgets are drawn over it.
  CopyBitmap(pDC, 0, 0, kFaceWidth, kFaceHeight, m_pFace);
  for (CFader& f : m_faders) f.Draw(pDC);
  for (int g = 0, n = 0; g < T.buttonGroupCount; ++g)
    for (int k = 0; k < T.buttonGroups[g].count; ++k, ++n)
      if (T.buttonGroups[g].onFace) m_buttons[n].Draw(pDC);
  for (int i = 0; i < T.faceKnobCount; ++i) {
    m_knobs[T.faceKnobSlots[i]].Draw(pDC, m_pFace, Bitmap(IDB_BALL), Bitmap(IDB_BALL_MASK));
    m_faceKnobReadouts[i].Draw(pDC, m_pFace);
  }
  m_phantom.Draw(pDC, m_pFace);
  for (CReadout& l : m_labels) l.Draw(pDC, m_pFace);
  for (int k = 0; k < T.sourceCount; ++k) {
    if (k >= 6 && m_guitar[k - 6] == 1)
      m_guitarSources[k - 6].Draw(pDC);
    else
      m_sources[k].Draw(pDC);
  }
  m_clock.DrawFace(pDC);
  if (m_clock.IsOpen()) m_clock.DrawList(pDC, m_pFace);
  m_clockReadout.Draw(pDC, m_pFace);
  for (CNeedleMeter& n : m_needles) n.Draw(pDC);
  m_lock.Draw(pDC, m_pFace);
  // Meters, clip lamps and the meter and fader read-outs are not drawn here. The flag makes the
  // next tick draw them, and RunTick clears it once that tick is done.
  m_fullRedraw = true;
  RedrawFocusMark();
}

// ---- the tick ----

void CNovaView::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CFormView::OnTimer(id);
    return;
  }
  // Timer ticks and requested ticks pass through the same guard, so one cannot start inside the
  // other.
  m_tickGuard.OnTimer(m_hWnd, [this] { RunTick(); });
}

void CNovaView::RunTick() {
  Tick();
  m_fullRedraw = false;
}

// A tick on request, timed, for whoever measures the panel: -1 while a tick
// is in progress.
LRESULT CNovaView::OnTimedTick(WPARAM, LPARAM) {
  LARGE_INTEGER start{}, end{}, frequency{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!m_tickGuard.Run([this] { RunTick(); })) return -1;
  QueryPerformanceCounter(&end);
  if (frequency.QuadPart <= 0) return 0;
  // The result is in nanoseconds: 250000 counts at 10000000 counts a second give 25000000, which
  // is 25 ms. A frequency of 0 has been caught above, before the division.
  return static_cast<LRESULT>((end.QuadPart - start.QuadPart) * 1000000000.0 / frequency.QuadPart);
}

void CNovaView::Tick() {
  ++m_ticks;
  // 1. Guitar inputs of inputs 7 and 8.
  for (int k = 0; k < 2; ++k) {
    // Remembers where the gain knobs of inputs 7 and 8 stood before ChangeGuitarInput can run for
    // them.
    if (m_firstTick) m_otherGain[k] = rounded(m_knobs[T.faceKnobSlots[6 + k]].GetValue());
    int value = 0;
    // The second input's id is one higher in the third byte: 0x070107, then 0x080107. If the read
    // fails, the input keeps its state and is asked again on the next tick.
    if (!Get(0x070107 + (k << 16), &value)) continue;
    int guitar = value & 1;
    if (guitar != m_guitar[k]) ChangeGuitarInput(k, guitar);
  }
  m_firstTick = false;
  // 3. The Advanced button comes up once its dialog has gone.
  if (m_advancedDown && !CAdvancedDlg::IsOpen()) {
    m_advancedDown = false;
    ShowButton(T.advancedButton, CStateButton::kOff);
  }
  TickClockRepeatLock();
  // 2. LOCK and Phantom lamps.
  int value = 0;
  // The raw value is remembered and the lamp is redrawn only when it changes. Just the value 1
  // lights it; any other leaves it dark.
  if (Get(0x090103, &value) && value != m_lastLock) {
    m_lastLock = value;
    m_lock.SetState(value == 1 ? 1 : 0);
    Redraw([&](CDC* dc) { m_lock.Draw(dc, m_pFace); });
  }
  // Bit 0 alone counts, so changes in the other bits cause no redraw.
  if (Get(0x5703, &value) && (value & 1) != m_lastPhantom) {
    m_lastPhantom = value & 1;
    m_phantom.SetState(m_lastPhantom);
    Redraw([&](CDC* dc) { m_phantom.Draw(dc, m_pFace); });
  }
  // 4. The measured clock.
  if (Get(0x5401, &value) && value != m_lastRate) {
    m_lastRate = value;
    ShowClockRate(face::ClockRateKhz(value), false);
  }
  // 5. A full redraw after a paint.
  if (m_fullRedraw) {
    if (Get(0x2601, &value)) {
      int position = face::ClockPositionOfCode(T, value);
      if (position >= 0) m_clock.SetSelection(position);
    }
    Redraw([&](CDC* dc) {
      for (int i = 0; i < T.meterCount; ++i) {
        m_meters[i].Draw(dc);
        m_clipLamps[i].Draw(dc, m_pFace);
      }
      for (CReadout& r : m_meterReadouts) r.Draw(dc, m_pFace);
      for (int i = 0; i < T.faceKnobCount; ++i) m_faceKnobReadouts[i].Draw(dc, m_pFace);
      // Read-outs under the open clock list are skipped, or they would be painted over it. With
      // the list closed the rectangle is empty, nothing intersects it and all of them are drawn.
      CRect list = m_clock.IsOpen() ? m_clock.GetListRect() : CRect();
      for (CReadout& r : m_faderReadouts) {
        CRect box = r.GetRect(), overlap;
        if (!overlap.IntersectRect(&box, &list)) r.Draw(dc, m_pFace);
      }
    });
    for (int out = 0; out < 8; ++out)
      if (Get(0x6041 + out, &value)) m_routing[out] = value;
  }
  // 6.-9. The 22 meters in one request, their read-outs, clip lamps and the needles.
  const face::MeterSet meters{m_meters.data(), m_clipLamps.data(), m_clips.data(), m_meterReadouts.data(),
                              m_shownMeterReadouts.data(), m_levels.data(), m_needles, m_needleState, m_drawnNeedle};
  // Without meter data the panel does not carry on; the callback lets the solo and peak hold be
  // stored on the way out.
  if (!face::ReadMeters(T, m_client, m_card, m_meterNodes, meters))
    face::ExitAfterMeterFailure(m_settings, [this] { StoreCardSettings(); });
  Redraw([&](CDC* dc) { face::ShowMeters(T, dc, m_pFace, m_peakHold != 0, false, meters); });
}

// ---- end ----

void CNovaView::OnDestroy() {
  // The dialog is closed while this view still has its window. The settings and the client
  // connection are handed to EndSession last, with the callback that stores the card's state.
  CAdvancedDlg::CloseCurrent();
  CFormView::OnDestroy();
  face::EndSession(this, kTimer, m_settings, m_client, [this] { StoreCardSettings(); });
}

// The face's state, for whoever watches the panel: one "panel: " line of
// each widget kind.
LRESULT CNovaView::OnReport(WPARAM, LPARAM) {
  std::string faders, knobs, mutes, solos, meters, clips, readouts, faderTexts;
  for (int i = 0; i < static_cast<int>(m_faders.size()); ++i) face::Append(faders, " %d", rounded(m_faders[i].GetValue()));
  // Each knob is logged as position:text, so the value and what the face shows for it can be
  // compared.
  for (int i = 0; i < T.faceKnobCount; ++i)
    face::Append(knobs, " %d:%s", rounded(m_knobs[T.faceKnobSlots[i]].GetValue()), m_faceKnobReadouts[i].Text().GetString());
  for (int i = 0; i < T.muteCount; ++i) {
    face::Append(mutes, "%d", m_buttons[T.muteButtons[i]].GetState());
    face::Append(solos, "%d", m_buttons[T.soloButtons[i]].GetState());
  }
  for (int i = 0; i < T.meterCount; ++i) {
    face::Append(meters, " %.1f", m_levels[i]);
    face::Append(clips, "%d", m_clipLamps[i].GetState());
  }
  for (CReadout& r : m_meterReadouts) face::Append(readouts, " [%s]", r.Text().GetString());
  for (CReadout& r : m_faderReadouts) face::Append(faderTexts, " [%s]", r.Text().GetString());
  // The links are taken from the first five buttons, so the button table has to begin with them.
  // The labels are printed as 0, 2, 1, 3: both lines of input 7, then both of input 8.
  face::PanelLog("state tick=%u card=%d clock=%d:%s rate=[%s] lock=%d phantom=%d links=%d%d%d%d%d list=%d labels=[%s|%s|%s|%s]"
            " focus=%d colour=%d routing=%d held=%u lit=%d hold=%d solos=%s",
            m_ticks, m_card, m_clock.GetSelection(), m_clock.Name(m_clock.GetSelection()).GetString(),
            m_clockReadout.Text().GetString(), m_lock.GetState(), m_phantom.GetState(),
            m_buttons[0].GetState(), m_buttons[1].GetState(), m_buttons[2].GetState(), m_buttons[3].GetState(),
            m_buttons[4].GetState(), m_clock.IsOpen(), m_labels[0].Text().GetString(), m_labels[2].Text().GetString(),
            m_labels[1].Text().GetString(), m_labels[3].Text().GetString(), m_focusRow, m_colour,
            m_buttons[T.routingButton].GetState(), m_heldKey, m_clock.GetHighlight(),
            m_buttons[T.peakHoldButton].GetState(), solos.c_str());
  face::PanelLog("faders%s", faders.c_str());
  face::PanelLog("fader readouts%s", faderTexts.c_str());
  face::PanelLog("knobs%s", knobs.c_str());
  face::PanelLog("mutes %s", mutes.c_str());
  face::PanelLog("meters%s", meters.c_str());
  face::PanelLog("meter readouts%s clips %s needles %.3f %.3f", readouts.c_str(), clips.c_str(),
            m_needles[0].GetLevel(), m_needles[1].GetLevel());
  return 0;
}
