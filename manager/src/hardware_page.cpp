/*
 * Moves values between the widgets of the hardware pages, the settings snapshot and the card.
 * Activation fills the lists and sets the widgets from the snapshot, under m_filling so that the
 * sliders and the dial send nothing meanwhile. After that, a change is stored in the snapshot
 * first and then written to the card, the mixing widgets all going through SendChanged. List
 * positions are the stored values, so retitling must keep each item in its place. Status words
 * reach ShowStatusItems, which updates texts and pictures.
 */
#include "hardware_page.h"

#include <iterator>

#include "manager.h"

namespace {

using hardware_law::MixWidgets;
using hardware_law::WhenUnchanged;

// In output order, not id order: outputs 7 and 8 use 1021 and 1022, below the others, so an id
// cannot be computed from the output number.
constexpr int kOutputLists[8] = {1115, 1116, 1117, 1118, 1119, 1120, 1021, 1022};
constexpr int kSpdifOutList = 1023, kMeterSourceList = 1122, kSyncList = 1121, kDigitalKindList = 1015;
constexpr int kVolumeSliders[9] = {1102, 1103, 1104, 1107, 1108, 1109, 1110, 1111, 1112};
constexpr int kEnableFirst = 1049, kEnableLast = 1057;
constexpr int kMute = 1129, kMonophonize = 1130, kMono = 2070;
constexpr int kAnalogInputs = 2085, kAdatInputs = 2086, kAdatOutput = 2088, kToslinkOutput = 2089;
constexpr int kRowLabelFirst = 2077, kJackFirst = 2151;
constexpr int kSignalText = 1013;
constexpr int kCoaxialPresent = 2134, kOpticalAbsent = 2137, kOpticalPresent = 2138, kCoaxialAbsent = 2139;
constexpr int kAdatPresent = 2159, kAdatAbsent = 2160;
constexpr int kDigitalPan = 2059, kMasterDial = 1131;
constexpr int kMonoSources = 24, kStereoSources = 13, kSyncSources = 6;
// The Quen Mira's meter source list: the analog pairs as inputs, then the first four playback pairs.
constexpr int kMiraSources[8] = {62100, 62101, 62102, 62103, 62105, 62106, 62107, 62108};

}  // namespace

BEGIN_MESSAGE_MAP(CHardwarePage, CMeterPage)
  ON_CBN_SELCHANGE(1115, OnRoutingChange)
  ON_CBN_SELCHANGE(1116, OnRoutingChange)
  ON_CBN_SELCHANGE(1117, OnRoutingChange)
  ON_CBN_SELCHANGE(1118, OnRoutingChange)
  ON_CBN_SELCHANGE(1119, OnRoutingChange)
  ON_CBN_SELCHANGE(1120, OnRoutingChange)
  ON_CBN_SELCHANGE(1021, OnRoutingChange)
  ON_CBN_SELCHANGE(1022, OnRoutingChange)
  ON_CBN_SELCHANGE(1023, OnRoutingChange)
  ON_CBN_SELCHANGE(1122, OnRoutingChange)
  ON_CBN_SELCHANGE(1121, OnSyncChange)
  ON_CBN_SELCHANGE(1015, OnDigitalKindChange)
  ON_CONTROL_RANGE(BN_CLICKED, kEnableFirst, kEnableLast, OnMixClickRange)
  ON_BN_CLICKED(kMute, OnMixClick)
  ON_BN_CLICKED(kMonophonize, OnMonophonize)
  ON_BN_CLICKED(kMono, OnMono)
  ON_CONTROL_RANGE(BN_CLICKED, kAnalogInputs, kAdatInputs, OnInputKind)
  ON_CONTROL_RANGE(BN_CLICKED, kAdatOutput, kToslinkOutput, OnOpticalOutput)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CHardwarePage, CMeterPage)
  ON_EVENT(CHardwarePage, kMasterDial, 1, OnMasterVolume, VTS_PI2)
END_EVENTSINK_MAP()

CHardwarePage::CHardwarePage(bool altoVariant)
    : CMeterPage(altoVariant ? 142 : 184, true, true, true, true, altoVariant), m_hasPorts(!altoVariant) {}

void CHardwarePage::DoDataExchange(CDataExchange* pDX) {
  CMeterPage::DoDataExchange(pDX);
  for (int i = 0; i < 8; ++i) DDX_Control(pDX, kOutputLists[i], m_outputs[i]);
  DDX_Control(pDX, kSpdifOutList, m_spdifOut);
  DDX_Control(pDX, kMeterSourceList, m_meterSource);
  DDX_Control(pDX, kSyncList, m_sync);
  for (int i = 0; i < 9; ++i) DDX_Control(pDX, kVolumeSliders[i], m_volumes[i]);
  DDX_Control(pDX, kSignalText, m_signal);
  // Bound only on the template that has the ports, as DDX_Control fails when the dialog lacks the
  // control.
  if (m_hasPorts) DDX_Control(pDX, kDigitalKindList, m_digitalKind);
}

BOOL CHardwarePage::OnInitDialog() {
  CMeterPage::OnInitDialog();
  // The digital pair's pan is set by the snapshot's apply; the monophonize
  // switch is kept for the profile only.
  for (int id : {kDigitalPan, kMonophonize})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  for (CSliderCtrl& s : m_volumes) s.SetRange(0, 255);
  if (m_hasPorts) {
    // Leaves the coaxial picture as the one on show, matching the initial values of
    // SignalPictures.
    for (int id : {kOpticalAbsent, kOpticalPresent, kCoaxialAbsent, kAdatPresent, kAdatAbsent})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  }
  return TRUE;
}

// Reloading the lists also brings back the original names before the retitling functions run. With
// `data`, the string id is kept as item data, which still identifies the item after its text has
// changed.
void CHardwarePage::FillLists() {
  auto fill = [](CComboBox& list, int firstId, int count, bool data) {
    list.ResetContent();
    for (int i = 0; i < count; ++i) {
      int at = list.AddString(LoadText(firstId + i));
      if (data && at >= 0) list.SetItemData(at, static_cast<DWORD_PTR>(firstId + i));
    }
  };
  // These two lists get the same strings in the same order, which Retitle needs to treat them as
  // twins.
  fill(m_spdifOut, kPairListIds, kStereoSources, false);
  fill(m_meterSource, kPairListIds, kStereoSources, true);
  for (CComboBox& list : m_outputs) fill(list, kSingleListIds, kMonoSources, false);
  // The Quen Alto's card takes no ADAT clock.
  fill(m_sync, kSyncSourceIds, m_hasPorts ? kSyncSources : kSyncSources - 1, true);
}

BOOL CHardwarePage::OnSetActive() {
  // SendChanged reads all mixing widgets at once. If a slider or the dial reported a move while
  // only some are set, the stale rest would be stored over the snapshot. The early return has to
  // clear the flag too.
  m_filling = true;
  BOOL shown = CMeterPage::OnSetActive();
  if (m_hWnd == nullptr) {
    m_filling = false;
    return shown;
  }
  CardSettings& s = Settings();
  FillLists();
  m_signal.SetTextColor(0x000000);
  m_signal.SetCaption("");
  for (int i = 0; i < 8; ++i) m_outputs[i].SetCurSel(s[Field(kOutput1 + i)]);
  m_spdifOut.SetCurSel(s[kSpdifOutSource]);
  m_meterSource.SetCurSel(s[kMeterSource]);
  m_sync.SetCurSel(s[kSyncSource]);
  if (m_hasPorts) {
    m_digitalKind.SetCurSel(s[kSpdifInputSource]);
    RetitleDigitalSources();
    const ManagerState& m = Manager();
    if ((m.entries[m.selectedEntry & 3].subType & 1) == 0) {
      // No ADAT port on this card.
      s[kInputPlugs] = 1;
      s[kOpticalOutput] = 1;
      if (CWnd* w = GetDlgItem(kAdatInputs)) w->EnableWindow(FALSE);
      if (CWnd* w = GetDlgItem(kAdatOutput)) w->EnableWindow(FALSE);
      // ADAT is the last of the six sources, so removing it leaves the positions of the other
      // five, and thus their stored values, unchanged.
      int adat = m_sync.FindStringExact(-1, LoadText(kSyncSourceIds + 5));
      if (adat >= 0) m_sync.DeleteString(adat);
    }
    CheckRadioButton(kAnalogInputs, kAdatInputs, s[kInputPlugs] == 1 ? kAnalogInputs : kAdatInputs);
    RetitleInputKind();
    CheckRadioButton(kAdatOutput, kToslinkOutput, s[kOpticalOutput] == 1 ? kToslinkOutput : kAdatOutput);
  }
  for (int i = 0; i < 9; ++i) m_volumes[i].SetPos(s[Field(kVolumeInput1 + i)]);
  for (int i = 0; i < 9; ++i) CheckDlgButton(kEnableFirst + i, s[Field(kEnableInput1 + i)] ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kMute, s[kMasterMute] ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kMonophonize, s[kMonoVolume] ? BST_CHECKED : BST_UNCHECKED);
  m_filling = false;
  // Until this is set OnMasterVolume sends nothing, as the dial may report a value before the
  // other widgets are filled.
  m_ready = true;
  return shown;
}

// ChangeWalk stores all the widgets but returns only the differing ones, so moving one slider from
// 100 to 110 sends one write, or two for the digital pair.
void CHardwarePage::SendChanged(WhenUnchanged rule) {
  MixWidgets now;
  for (int i = 0; i < 9; ++i) {
    now.volume[i] = m_volumes[i].GetPos();
    now.enable[i] = IsDlgButtonChecked(kEnableFirst + i) ? 1 : 0;
  }
  now.master = m_master.GetValue();
  now.mute = IsDlgButtonChecked(kMute) ? 1 : 0;
  for (const hardware_law::ControlWrite& w : hardware_law::ChangeWalk(Settings(), now, m_altoVariant, rule))
    Card().Set(w.control, w.value);
}

void CHardwarePage::OnMixClick() { SendChanged(WhenUnchanged::SendMute); }

void CHardwarePage::OnMixClickRange(UINT) { SendChanged(WhenUnchanged::SendMute); }

void CHardwarePage::OnMonophonize() {
  // This switch is not among the walked widgets, so when nothing else differs the walk falls back
  // to sending the mute pair.
  Settings()[kMonoVolume] = IsDlgButtonChecked(kMonophonize) ? 1 : 0;
  SendChanged(WhenUnchanged::SendMute);
}

void CHardwarePage::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  // Every move of a volume slider is sent, by the mouse or by the keys.
  if (!m_filling) SendChanged(WhenUnchanged::SendNothing);
  CMeterPage::OnHScroll(code, pos, bar);
}

// The event's argument is not used, as SendChanged reads the dial itself.
BOOL CHardwarePage::OnMasterVolume(short*) {
  if (m_ready && !m_filling) SendChanged(WhenUnchanged::SendNothing);
  return TRUE;
}

// 50 is the centre, the value ChangeWalk also sends for the monitor bus's pan.
void CHardwarePage::OnMono() {
  for (int i = 0; i < 8; ++i) m_pans[i].SetPanValue(50);
}

// One handler serves ten lists, so all their positions are stored whichever of them changed.
void CHardwarePage::OnRoutingChange() {
  CardSettings& s = Settings();
  for (int i = 0; i < 8; ++i) s[Field(kOutput1 + i)] = m_outputs[i].GetCurSel();
  s[kSpdifOutSource] = m_spdifOut.GetCurSel();
  s[kMeterSource] = m_meterSource.GetCurSel();
  s.ApplyRouting();
}

void CHardwarePage::OnSyncChange() {
  Settings()[kSyncSource] = m_sync.GetCurSel();
  Settings().ApplySyncSource();
}

void CHardwarePage::OnDigitalKindChange() {
  int kind = m_digitalKind.GetCurSel();
  // Stored before the retitling, which takes the kind from the snapshot.
  Settings()[kSpdifInputSource] = kind;
  // The control takes the inverse of the list position: 0 (coaxial) is sent as 1, and 1 (Toslink)
  // as 0.
  Card().Set(0xFF8501, kind == 0 ? 1 : 0);
  RetitleDigitalSources();
}

// Both radio buttons lead here with their own id: 2085 stores 1 for analog, 2086 stores 0 for
// ADAT.
void CHardwarePage::OnInputKind(UINT id) {
  if (IsDlgButtonChecked(static_cast<int>(id))) {
    Settings()[kInputPlugs] = id == kAnalogInputs ? 1 : 0;
    Card().Set(0xFF8503, Settings()[kInputPlugs]);
  }
  RetitleInputKind();
}

void CHardwarePage::OnOpticalOutput(UINT id) {
  if (!IsDlgButtonChecked(static_cast<int>(id))) return;
  Settings()[kOpticalOutput] = id == kToslinkOutput ? 1 : 0;
  Card().Set(0xFF8502, Settings()[kOpticalOutput]);
}

// `list` must itself be among `twins`: FindString wraps round at the end, so an item left
// unchanged would be found again without end. The twins must hold matching items in the same
// order, since the position found in `list` is used on all of them.
void CHardwarePage::Retitle(CComboBox& list, std::initializer_list<CComboBox*> twins, const char* from, const char* to,
                            bool whole) {
  // Each retitled item no longer begins with `from`, so the search ends.
  for (int at = list.FindString(-1, from); at >= 0; at = list.FindString(at, from)) {
    CString text;
    list.GetLBText(at, text);
    auto retitled = hardware_law::Retitled(static_cast<const char*>(text), from, to, whole);
    if (!retitled) break;
    for (CComboBox* l : twins) {
      // In place: the item keeps its data and the list its selection.
      int selected = l->GetCurSel();
      DWORD_PTR data = l->GetItemData(at);
      l->DeleteString(static_cast<UINT>(at));
      l->InsertString(at, retitled->c_str());
      l->SetItemData(at, data);
      l->SetCurSel(selected);
    }
  }
}

// When the lists already carry the right name, no item begins with `from` and they stay as they
// are. In the sync list the new name replaces the whole text; in the others the rest of the text
// is kept.
void CHardwarePage::RetitleDigitalSources() {
  bool toslink = Settings()[kSpdifInputSource] == 1;
  const char* from = toslink ? "S/PDIF" : "Toslink";
  const char* to = toslink ? "Toslink" : "S/PDIF";
  Retitle(m_spdifOut, {&m_spdifOut, &m_meterSource}, from, to, false);
  Retitle(m_outputs[0], {&m_outputs[0], &m_outputs[1], &m_outputs[2], &m_outputs[3], &m_outputs[4], &m_outputs[5],
                         &m_outputs[6], &m_outputs[7]},
          from, to, false);
  Retitle(m_sync, {&m_sync}, from, to, true);
  // Shows the input as present again until the next status word says otherwise.
  hardware_law::ShowInputKind(m_pictures, toslink);
  ShowPictures();
}

void CHardwarePage::RetitleInputKind() {
  bool analog = Settings()[kInputPlugs] == 1;
  const char* from = analog ? "ADAT" : "Analog";
  const char* to = analog ? "Analog" : "ADAT";
  Retitle(m_spdifOut, {&m_spdifOut, &m_meterSource}, from, to, false);
  Retitle(m_outputs[0], {&m_outputs[0], &m_outputs[1], &m_outputs[2], &m_outputs[3], &m_outputs[4], &m_outputs[5],
                         &m_outputs[6], &m_outputs[7]},
          from, to, false);
  // Labels and jack pictures have consecutive ids, so row 8 uses 2084 and 2158. The jacks are
  // shown for analog inputs only.
  for (int n = 1; n <= 8; ++n) {
    CString label;
    label.Format(analog ? "Analog %d" : "ADAT %d", n);
    SetDlgItemText(kRowLabelFirst + n - 1, label);
    if (CWnd* w = GetDlgItem(kJackFirst + n - 1)) w->ShowWindow(analog ? SW_SHOW : SW_HIDE);
  }
  hardware_law::ShowAdatKind(m_pictures, !analog);
  ShowPictures();
}

void CHardwarePage::ShowPictures() {
  if (!m_hasPorts) return;
  const hardware_law::SignalPictures& p = m_pictures;
  for (auto [id, shown] : {std::pair{kCoaxialPresent, p.coaxialPresent}, std::pair{kOpticalAbsent, p.opticalAbsent},
                           std::pair{kOpticalPresent, p.opticalPresent}, std::pair{kCoaxialAbsent, p.coaxialAbsent},
                           std::pair{kAdatPresent, p.adatPresent}, std::pair{kAdatAbsent, p.adatAbsent}})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// While bit 15 is set there is no text id, and the last caption stays.
void CHardwarePage::ShowStatusItems(int status) {
  m_signal.SetTextColor(0x000000);
  if (auto text = hardware_law::SignalTextId(status)) m_signal.SetCaption(LoadText(static_cast<UINT>(*text)));
  if (!m_hasPorts) return;
  hardware_law::ShowStatus(m_pictures, status);
  ShowPictures();
}

// ---- the Quen Mira ----

CMiraHardwarePage::CMiraHardwarePage() : CMeterPage(170, true, true, false, false, false) {}

void CMiraHardwarePage::DoDataExchange(CDataExchange* pDX) {
  CMeterPage::DoDataExchange(pDX);
  DDX_Control(pDX, kMeterSourceList, m_meterSource);
}

BOOL CMiraHardwarePage::OnInitDialog() {
  CMeterPage::OnInitDialog();
  // The meter selection is kept hidden; the timer still updates its meters.
  for (int id : {kMeterSourceList, 2090})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CMiraHardwarePage::OnSetActive() {
  BOOL shown = CMeterPage::OnSetActive();
  if (m_hWnd == nullptr) return shown;
  m_meterSource.ResetContent();
  // Stays -1 when the snapshot's meter source is not among the eight, and then no item is
  // selected.
  int selected = -1;
  for (int i = 0; i < 8; ++i) {
    CString text = LoadText(kMiraSources[i]);
    // The analog pairs read as inputs: "Input 1,2 In".
    if (i < 4) text = "Input " + text.Right(6);
    m_meterSource.AddString(text);
    // Compared by string id, because the table skips 62104 and positions no longer follow the ids:
    // 62105 sits at position 4.
    if (kMiraSources[i] == kPairListIds + Settings()[kMeterSource]) selected = i;
  }
  m_meterSource.SetCurSel(selected);
  return shown;
}

// Only bits 16 to 18 matter here: 0x60000 shows "ON" and "48 kHz".
void CMiraHardwarePage::ShowStatusItems(int status) {
  SetDlgItemText(1126, hardware_law::EmphasisText(status).c_str());
  SetDlgItemText(1127, hardware_law::FormatRateText(status).c_str());
}
