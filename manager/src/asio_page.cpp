/*
 * Shows and changes the ASIO and Direct Sound options through control reads and writes on card 0.
 * OnSetActive sets the ranges, fills the page through Refresh and starts a 100 ms timer, which
 * OnKillActive and OnDestroy stop. Check boxes, limit fields and lists send a change from their
 * own handlers, while OnTimer compares both sliders with their last known positions and sends what
 * moved. Buffer, master card and sample size also go into the shared settings snapshot, so a later
 * apply of the whole snapshot sends the same values.
 */
#include "asio_page.h"

#include "asio_law.h"

#include <algorithm>
#include <cstdio>

#include "manager.h"
#include "quenthk.h"

namespace {

// The options are program-wide, beside the snapshot; the ready flag stays
// up once the page was first shown.
struct AsioOptions {
  int limitInputs = 0, limitOutputs = 0, refuseSync = 0, turbo = 0;
  // While this is down OnOption and OnLimitChanged return at once: filling an edit field raises
  // EN_CHANGE, and the first Refresh would otherwise send its values straight back.
  bool ready = false;
};
AsioOptions& Options() {
  static AsioOptions o;
  return o;
}

// Every request of this page goes to card 0.
bool Get0(int control, int* value) {
  // The caller's value changes only when the library reports 1; after any other result it stays as
  // it was.
  int v = 0;
  if (kx_get_control(Manager().connection, 0, control, &v) != 1) return false;
  *value = v;
  return true;
}
void Set0(int control, int value) { kx_set_control(Manager().connection, 0, control, value); }

// What one card adds to the upper limit of both spin buttons; an unknown type adds 0. Cards of
// types 1 and 2 together give 5 + 4 = 9.
int PairsOf(int type) {
  switch (type) {
    case 1: case 3: case 6: case 8: return 5;
    case 2: case 4: return 4;
    case 5: case 7: return 3;
    case 9: return 16;
    default: return 0;
  }
}

const char* ModelOf(int type) {
  switch (type) {
    case 1: return "Quen Alto";
    case 2: case 4: return "Quen Mira";
    case 3: return "Quen Alto+";
    case 5: return "Vireo Duo";
    case 6: return "Quen Sola";
    case 7: return "Vireo Kappa";
    case 8: return "Vireo Nova";
    case 9: return "Vireo Zeta";
    default: return "Unknown";
  }
}

// The message map uses some of these ids as range ends, and ids of other controls fall inside the
// ranges, so the handlers must test the id they get.
constexpr int kLimitInputs = 1003, kLimitOutputs = 1009, kRefuseSync = 1012, kTurbo = 1013;
constexpr int kInputsField = 1005, kOutputsField = 1011, kBufferField = 1007, kDirectSoundField = 1006,
              kLatency = 1014;

}  // namespace

BEGIN_MESSAGE_MAP(CAsioPage, CDeskPage)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_CONTROL_RANGE(BN_CLICKED, kLimitInputs, kTurbo, OnOption)
  ON_CONTROL_RANGE(EN_CHANGE, kInputsField, kOutputsField, OnLimitChanged)
  ON_CBN_SELCHANGE(1015, OnMasterCard)
  ON_CBN_SELCHANGE(1017, OnSampleSize)
END_MESSAGE_MAP()

void CAsioPage::DoDataExchange(CDataExchange* pDX) {
  CDeskPage::DoDataExchange(pDX);
  DDX_Control(pDX, 2203, m_buffer);
  DDX_Control(pDX, 2204, m_directSound);
  DDX_Control(pDX, 1004, m_inputsSpin);
  DDX_Control(pDX, 1010, m_outputsSpin);
  DDX_Control(pDX, 1015, m_master);
  DDX_Control(pDX, 1017, m_sampleSize);
}

BOOL CAsioPage::OnSetActive() {
  BOOL shown = CDeskPage::OnSetActive();
  if (m_hWnd == nullptr) return shown;
  ManagerState& m = Manager();
  int pairs = 0;
  for (int i = 0; i < m.cardCount; ++i) pairs += PairsOf(m.entries[i].type);
  m_inputsSpin.SetRange32(0, pairs);
  m_outputsSpin.SetRange32(0, pairs);
  // The buffer size is the position plus 128, so this range spans 128 to 2048.
  m_buffer.SetRange(0, 1920);
  m_buffer.SetLineSize(64);
  m_buffer.SetPageSize(256);
  // Here the offset is 64, which gives 64 to 6400.
  m_directSound.SetRange(0, 6336);
  m_directSound.SetLineSize(64);
  m_directSound.SetPageSize(256);
  Refresh();
  Options().ready = true;
  // The test keeps a second activation from starting the timer again.
  if (m_timer == 0) m_timer = SetTimer(1, 100);
  return shown;
}

BOOL CAsioPage::OnKillActive() {
  if (m_timer != 0) KillTimer(m_timer);
  m_timer = 0;
  return CDeskPage::OnKillActive();
}

void CAsioPage::OnDestroy() {
  if (m_timer != 0) KillTimer(m_timer);
  m_timer = 0;
  CDeskPage::OnDestroy();
}

void CAsioPage::Refresh() {
  AsioOptions& o = Options();
  auto read = [](int control, int fallback) {
    int v = 0;
    return Get0(control, &v) ? v : fallback;
  };
  o.limitInputs = read(0x2A02, 0);
  CheckDlgButton(kLimitInputs, o.limitInputs ? BST_CHECKED : BST_UNCHECKED);
  m_inputs = read(0x2A03, 20);
  SetDlgItemInt(kInputsField, m_inputs);
  o.limitOutputs = read(0x2A04, 0);
  CheckDlgButton(kLimitOutputs, o.limitOutputs ? BST_CHECKED : BST_UNCHECKED);
  m_outputs = read(0x2A05, 20);
  SetDlgItemInt(kOutputsField, m_outputs);
  o.refuseSync = read(0x2A06, 0);
  CheckDlgButton(kRefuseSync, o.refuseSync ? BST_CHECKED : BST_UNCHECKED);
  o.turbo = read(0x2A08, 0);
  CheckDlgButton(kTurbo, o.turbo ? BST_CHECKED : BST_UNCHECKED);

  // The master card is a card index: each entry's item carries its card's index.
  m_master.ResetContent();
  m_sampleSize.ResetContent();
  CardSettings& s = Settings();
  s[kAsioMasterCard] = read(0x2901, 0);
  ManagerState& m = Manager();
  for (int i = 0; i < m.cardCount; ++i) {
    char text[48];
    if (m.cardCount == 1)
      std::snprintf(text, sizeof text, "%s", ModelOf(m.entries[i].type));
    else
      std::snprintf(text, sizeof text, "%d:%s", i + 1, ModelOf(m.entries[i].type));
    // Use the index the list returns, not i: a sorted list may put the item elsewhere.
    int at = m_master.AddString(text);
    if (at < 0) continue;
    m_master.SetItemData(at, static_cast<DWORD_PTR>(m.entries[i].card));
    if (m.entries[i].card == s[kAsioMasterCard]) m_master.SetCurSel(at);
  }
  s[kAsioBuffer] = read(0x2A01, 1024);
  SetDlgItemInt(kBufferField, s[kAsioBuffer]);
  // Remembering the position set here keeps the next tick from taking it for a move by the user;
  // 1024 gives 896.
  m_bufferPos = s[kAsioBuffer] - 128;
  m_buffer.SetPos(m_bufferPos);
  m_sampleSize.SetItemData(m_sampleSize.AddString("16-bit"), 16);
  m_sampleSize.SetItemData(m_sampleSize.AddString("24-bit"), 24);
  int size = 0;
  if (!Get0(0x2B01, &size)) size = 0;
  s[kAsioSampleSize] = size;
  // The control holds 0 or 1, not the bit count; any value but 0 selects the second entry.
  m_sampleSize.SetCurSel(size != 0 ? 1 : 0);
  m_directSoundValue = read(0x2A07, 1280);
  m_directSoundPos = m_directSoundValue - 64;
  m_directSound.SetPos(m_directSoundPos);
  SetDlgItemInt(kDirectSoundField, m_directSoundValue);
  ShowLatency();
}

void CAsioPage::ShowLatency() {
  int rate = 0;
  // The rate is a divisor, so 0 must not reach LatencyMs. At 480000 (48 kHz) a buffer of 1024
  // without turbo gives (1024 + 384) * 10000 / 480000 = 29 ms.
  if (Get0(0x5401, &rate) && rate != 0)
    SetDlgItemInt(kLatency, asio_law::LatencyMs(Settings()[kAsioBuffer], Options().turbo != 0, rate));
  else
    SetDlgItemText(kLatency, " ");
}

void CAsioPage::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == 1 && m_hWnd != nullptr) {
    int pos = m_buffer.GetPos();
    if (pos != m_bufferPos) {
      int buffer = asio_law::BufferOfPosition(pos);
      Settings()[kAsioBuffer] = buffer;
      // The slider snaps to the size chosen: position 900 gives 1024 and moves back to 896. The
      // snapped position is the one to remember, or the next tick would see another move.
      m_bufferPos = buffer - 128;
      m_buffer.SetPos(m_bufferPos);
      Set0(0x2A01, buffer);
      SetDlgItemInt(kBufferField, buffer);
      ShowLatency();
    }
    pos = m_directSound.GetPos();
    if (pos != m_directSoundPos) {
      // This slider is not snapped, so its raw position is remembered: at 100 it stays there while
      // 128 is sent.
      m_directSoundPos = pos;
      m_directSoundValue = asio_law::DirectSoundOfPosition(pos);
      Set0(0x2A07, m_directSoundValue);
      SetDlgItemInt(kDirectSoundField, m_directSoundValue);
    }
  }
  CDeskPage::OnTimer(nIDEvent);
}

void CAsioPage::OnOption(UINT id) {
  AsioOptions& o = Options();
  if (!o.ready) return;
  int checked = IsDlgButtonChecked(static_cast<int>(id)) ? 1 : 0;
  switch (id) {
    case kLimitInputs: o.limitInputs = checked; Set0(0x2A02, checked); break;
    case kLimitOutputs: o.limitOutputs = checked; Set0(0x2A04, checked); break;
    case kRefuseSync: o.refuseSync = checked; Set0(0x2A06, checked); break;
    case kTurbo:
      o.turbo = checked;
      Set0(0x2A08, checked);
      ShowLatency();
      break;
    default: break;
  }
}

void CAsioPage::OnLimitChanged(UINT id) {
  if (!Options().ready) return;
  // Both fields are read again, but only the one that changed is sent. An empty field reads as 0.
  m_inputs = static_cast<int>(GetDlgItemInt(kInputsField));
  m_outputs = static_cast<int>(GetDlgItemInt(kOutputsField));
  if (id == kInputsField)
    Set0(0x2A03, m_inputs);
  else if (id == kOutputsField)
    Set0(0x2A05, m_outputs);
}

void CAsioPage::OnMasterCard() {
  int at = m_master.GetCurSel();
  if (at < 0) return;
  int card = static_cast<int>(m_master.GetItemData(at));
  Settings()[kAsioMasterCard] = card;
  Set0(0x2901, card);
}

void CAsioPage::OnSampleSize() {
  int at = m_sampleSize.GetCurSel();
  if (at < 0) return;
  // The list index itself is the control's value: 0 for 16-bit, 1 for 24-bit.
  Settings()[kAsioSampleSize] = at;
  Set0(0x2B01, at);
}
