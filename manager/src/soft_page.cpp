/*
 * Keeps the software page's widgets, the settings snapshot and the card in step. Activation fills
 * the lists first, then sets every widget from the snapshot. After that, user changes go the other
 * way: list choices are stored and applied by OnRoutingChange, and monitor widgets are gathered by
 * SendChanges and compared with the snapshot in software_law. The base class's timer drives
 * SlowReadout, which polls the device states. On SOFTMIRA most widgets are never bound, so the
 * methods that would touch them return early or test the variant.
 */
#include "soft_page.h"

#include <cstdio>
#include <string>

#include "manager.h"
#include "software_law.h"

namespace {

constexpr int kRowLabels = 2040, kRecordLists = 1015, kMeterList = 1122, kRecordStatus = 1025;
constexpr int kPlaybackStatus[5] = {1001, 1002, 1003, 1007, 1008};
constexpr int kEnables = 1049, kVolumes = 1132, kMasterDial = 1131, kMute = 1129, kMono = 2067, kMonophize = 1130;
constexpr int kSyncReadout = 1121, kRateReadout = 1124;
constexpr int kIdleText = 62447;

// The recording list: the input pairs (pair list 0 to 4), then Monitor, Tone, Silence.
constexpr int kRecordingList[8] = {62100, 62101, 62102, 62103, 62104, 62110, 62111, 62112};

// The upper half selects the channel and the lower half the parameter. Each pair takes two
// channels, so recording pair 2 gives 0x055901, and playback pair 2, counted from 0x41, gives
// 0x455901.
int RecordStatusControl(int pair) { return (0x01 + 2 * pair) << 16 | 0x5901; }
int PlaybackStatusControl(int pair) { return (0x41 + 2 * pair) << 16 | 0x5901; }

UINT TemplateOf(CSoftPage::Variant v) {
  switch (v) {
    case CSoftPage::Variant::Softsetup: return 141;
    case CSoftPage::Variant::SOFTALTOP: return 186;
    case CSoftPage::Variant::SOFTMIRA: break;
  }
  return 173;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSoftPage, CMeterPage)
  ON_WM_HSCROLL()
  ON_CONTROL_RANGE(CBN_SELCHANGE, kRecordLists, kRecordLists + 4, OnRecordList)
  ON_CBN_SELCHANGE(kMeterList, OnRoutingChange)
  ON_CONTROL_RANGE(BN_CLICKED, kEnables, kEnables + 4, OnEnable)
  ON_BN_CLICKED(kMute, OnMonitorClick)
  ON_BN_CLICKED(kMonophize, OnMonophize)
  ON_BN_CLICKED(kMono, OnMono)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CSoftPage, CMeterPage)
  ON_EVENT(CSoftPage, kMasterDial, 1, OnMasterDial, VTS_PI2)
END_EVENTSINK_MAP()

CSoftPage::CSoftPage(Variant variant)
    : CMeterPage(TemplateOf(variant), false, false, variant != Variant::SOFTMIRA, false, false),
      m_variant(variant),
      m_pairs(variant == Variant::SOFTMIRA ? 4 : 5) {}

// The playback half of m_status starts at index 5 even when m_pairs is 4, so indices 4 and 9 stay
// unbound on SOFTMIRA. There m_lists[5] is the only list with a window, and the sliders have none.
void CSoftPage::DoDataExchange(CDataExchange* pDX) {
  CMeterPage::DoDataExchange(pDX);
  for (int i = 0; i < m_pairs; ++i) {
    DDX_Control(pDX, kRecordStatus + i, m_status[i]);
    DDX_Control(pDX, kPlaybackStatus[i], m_status[5 + i]);
  }
  DDX_Control(pDX, kMeterList, m_lists[5]);
  if (m_variant == Variant::SOFTMIRA) return;
  for (int i = 0; i < 5; ++i) {
    DDX_Control(pDX, kRecordLists + i, m_lists[i]);
    DDX_Control(pDX, kVolumes + i, m_volumes[i]);
  }
}

BOOL CSoftPage::OnInitDialog() {
  CMeterPage::OnInitDialog();
  // Hidden in the templates: the pan dials and Monophize, and the Quen Mira's meter source.
  std::vector<int> hidden = {2062, 2063, 2064, 2065, 2066, kMonophize};
  if (m_variant == Variant::SOFTMIRA) hidden = {kMeterList};
  for (int id : hidden)
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  return TRUE;
}

// An item's position is the value kept in the settings: Display selects by it and OnRoutingChange
// stores it back. Reordering the texts would therefore change what stored settings mean. Old items
// are cleared first because this runs at every activation.
void CSoftPage::FillLists() {
  for (CComboBox& list : m_lists)
    if (list.GetSafeHwnd() != nullptr) list.ResetContent();
  auto add = [](CComboBox& list, const CString& text) {
    int at = list.AddString(text);
    if (at >= 0) list.SetItemData(at, static_cast<DWORD_PTR>(at));
  };
  // Only the meter list exists here. Its first four names are built from the last six characters
  // of the pair texts, and the playback texts start five ids further on.
  if (m_variant == Variant::SOFTMIRA) {
    // The four input pairs, named from the pair list's texts, then the four playback pairs.
    for (int i = 0; i < 4; ++i) {
      CString pair = LoadText(kPairListIds + i);
      add(m_lists[5], "Input " + pair.Right(6));
    }
    for (int i = 0; i < 4; ++i) add(m_lists[5], LoadText(kPairListIds + 5 + i));
    return;
  }
  for (int i = 0; i < 5; ++i)
    for (int id : kRecordingList) add(m_lists[i], LoadText(id));
  for (int i = 0; i < 13; ++i) add(m_lists[5], LoadText(kPairListIds + i));
}

// Must run after Display, since it keeps the selection it finds. Items are replaced at the same
// index, so positions still match the stored settings.
void CSoftPage::RenameItems() {
  CardSettings& s = Settings();
  bool optical = s[kSpdifInputSource] == 1, adat = s[kInputPlugs] != 1;
  for (CComboBox& list : m_lists) {
    int selected = list.GetCurSel();
    for (int i = 0; i < list.GetCount(); ++i) {
      CString text;
      list.GetLBText(i, text);
      std::string renamed = software_law::RenamedSource(text.GetString(), optical, adat);
      // A text that already has the right name comes back unchanged, which spares the delete and
      // insert.
      if (renamed == text.GetString()) continue;
      // Deleting an item loses its data and, if it was selected, the list's selection. The data is
      // put back on the new item here, and the selection after the loop.
      DWORD_PTR data = list.GetItemData(i);
      list.DeleteString(i);
      list.InsertString(i, renamed.c_str());
      list.SetItemData(i, data);
    }
    list.SetCurSel(selected);
  }
  if (Manager().entries[Manager().selectedEntry].type != 6) return;
  // Row 1, for example, becomes "  3,4  QuenSola". The fifth row is written separately because its
  // two-digit number needs different spacing.
  for (int i = 0; i < 4; ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "  %d,%d  QuenSola", 2 * i + 1, 2 * i + 2);
    SetDlgItemText(kRowLabels + i, label);
  }
  SetDlgItemText(kRowLabels + 4, "  9,10 QuenSola");
}

// Writes the snapshot into the widgets and sends nothing itself. The lists must be filled already,
// or the selections would find no items.
void CSoftPage::Display() {
  CardSettings& s = Settings();
  for (int i = 0; i < m_pairs; ++i) {
    m_status[i].SetCaption(" ");
    m_status[5 + i].SetCaption(" ");
  }
  m_lists[5].SetCurSel(s[kMeterSource]);
  SetDlgItemText(kRateReadout, "");
  if (m_variant == Variant::SOFTMIRA) return;
  for (int i = 0; i < 5; ++i) {
    m_lists[i].SetCurSel(s[Field(kRecord1 + i)]);
    m_volumes[i].SetPos(s[Field(kVolumePlayback1 + i)]);
    CheckDlgButton(kEnables + i, s[Field(kEnablePlayback1 + i)] ? BST_CHECKED : BST_UNCHECKED);
  }
  m_master.SetValue(static_cast<short>(s[kVolumeMaster]));
  CheckDlgButton(kMute, s[kMasterMute] ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kMonophize, s[kMonoVolume] ? BST_CHECKED : BST_UNCHECKED);
  int sync = s[kSyncSource];
  // A sync value outside 0 to 5 shows an empty text instead of loading an unrelated string.
  CString text = sync >= 0 && sync <= 5 ? LoadText(kSyncSourceIds + sync) : CString();
  if (m_variant == Variant::SOFTALTOP && sync == 0 && s[kSpdifInputSource] == 1) text = "Toslink";
  SetDlgItemText(kSyncReadout, text);
}

BOOL CSoftPage::OnSetActive() {
  // The page's own writes to its widgets are no user's changes.
  m_ready = false;
  BOOL shown = CMeterPage::OnSetActive();
  // Without a window there are no widgets to fill, so m_ready stays false.
  if (m_hWnd == nullptr) return shown;
  FillLists();
  CString idle = LoadText(kIdleText);
  for (int i = 0; i < m_pairs; ++i) {
    m_status[i].SetCaption(idle);
    m_status[5 + i].SetCaption(idle);
  }
  // The range has to be set before Display: a slider starts with 0 to 100 and would cut a stored
  // volume of 200 down to 100.
  for (int i = 0; i < 5 && m_variant != Variant::SOFTMIRA; ++i) m_volumes[i].SetRange(0, 255);
  Display();
  if (m_variant == Variant::SOFTALTOP) RenameItems();
  m_ready = true;
  return shown;
}

// Each device is read on its own. When a read fails, its caption and colour stay as they were, and
// the remaining devices are still read.
void CSoftPage::SlowReadout() {
  CMeterPage::SlowReadout();
  for (int i = 0; i < m_pairs; ++i) {
    int state = 0;
    if (Card().Get(RecordStatusControl(i), &state)) {
      software_law::Status st = software_law::DeviceStatus(state, true);
      m_status[i].SetCaption(st.text);
      m_status[i].SetTextColor(static_cast<long>(st.colour));
    }
    if (Card().Get(PlaybackStatusControl(i), &state)) {
      software_law::Status st = software_law::DeviceStatus(state, false);
      m_status[5 + i].SetCaption(st.text);
      m_status[5 + i].SetTextColor(static_cast<long>(st.colour));
    }
  }
}

// Stores all six selections, whichever list changed, and then applies the routing once. A list
// without a selection returns a negative index and leaves its setting alone.
void CSoftPage::OnRoutingChange() {
  if (m_variant == Variant::SOFTMIRA) return;
  CardSettings& s = Settings();
  for (int i = 0; i < 5; ++i)
    if (int at = m_lists[i].GetCurSel(); at >= 0) s[Field(kRecord1 + i)] = at;
  if (int at = m_lists[5].GetCurSel(); at >= 0) s[kMeterSource] = at;
  s.ApplyRouting();
}

// Handlers need not say which widget changed. The whole set is collected, and only values that
// differ from the snapshot go to the card, so an extra call costs no card traffic.
void CSoftPage::SendChanges() {
  if (m_variant == Variant::SOFTMIRA) return;
  software_law::MonitorWidgets w;
  for (int i = 0; i < 5; ++i) {
    w.volumes[i] = m_volumes[i].GetPos();
    w.enables[i] = IsDlgButtonChecked(kEnables + i) == BST_CHECKED;
  }
  w.master = m_master.GetValue();
  w.mute = IsDlgButtonChecked(kMute) == BST_CHECKED;
  software_law::SendChanges(w, Settings(), Card());
}

// Every move of a volume slider, by the mouse or the keys, is sent.
void CSoftPage::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  CMeterPage::OnHScroll(nSBCode, nPos, pScrollBar);
  // A slider's messages arrive with its control as pScrollBar, while the window's own scroll bar
  // passes null. The id test lets only the five volume sliders through.
  int id = pScrollBar ? pScrollBar->GetDlgCtrlID() : 0;
  if (id >= kVolumes && id < kVolumes + 5) SendChanges();
}

void CSoftPage::OnMasterDial(short*) {
  // Setting the dial in Display can raise this same event. Until m_ready is true, the other
  // widgets may not be filled yet, and sending then could overwrite good settings with unfinished
  // ones.
  if (m_ready) SendChanges();
}

void CSoftPage::OnMonitorClick() { SendChanges(); }

void CSoftPage::OnEnable(UINT) { SendChanges(); }

void CSoftPage::OnRecordList(UINT) { OnRoutingChange(); }

void CSoftPage::OnMonophize() {
  Settings()[kMonoVolume] = IsDlgButtonChecked(kMonophize) == BST_CHECKED ? 1 : 0;
  SendChanges();
}

void CSoftPage::OnMono() {
  CardSettings& s = Settings();
  // Centres all eight input pans, using controls 0x01C402 to 0x08C402. They have no widget on this
  // page, so they are stored and sent directly, without a comparison.
  for (int i = 0; i < 8; ++i) {
    s[Field(kPanInput1 + i)] = 50;
    Card().Set((i + 1) << 16 | 0xC402, 50);
  }
}

// Applies the full settings, not just the differences that SendChanges would find.
void CSoftPage::OnOK() {
  Settings().ApplyCardSettings();
  CMeterPage::OnOK();
}

void CSoftPage::OnCancel() {
  Settings().ReloadCardSettings();
  CMeterPage::OnCancel();
}
