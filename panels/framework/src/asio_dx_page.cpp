#include "asio_dx_page.h"

#include <algorithm>
#include <cstdio>

#include "afxcmn.h"
#include "quenthk.h"

namespace {

enum : UINT { kLatencyTimer = 1007 };
enum : int {
  kMasterCard = 0x2901,
  kAsioBuffer = 0x2A01,
  kInputLimit = 0x2A02,
  kInputPairs = 0x2A03,
  kOutputLimit = 0x2A04,
  kOutputPairs = 0x2A05,
  kRefuseClockChange = 0x2A06,
  kDirectSoundBuffer = 0x2A07,
  kTurbo = 0x2A08,
  kSampleSize = 0x2B01,
  kMeasuredRate = 0x5401,
};
constexpr int kAsioBufferMin = 128, kAsioBufferMax = 2048, kDsBufferMin = 64, kDsBufferMax = 6400;

bool Watched(int id) { return id == kMasterCard || (id >= kAsioBuffer && id <= kTurbo) || id == kSampleSize; }

}  // namespace

CAsioDxPage::CAsioDxPage(const AsioDxIds& ids, PanelSession& session) : CPanelPage(ids.templateId, session), m_ids(ids) {}

CAsioDxPage::~CAsioDxPage() = default;

BEGIN_MESSAGE_MAP(CAsioDxPage, CPanelPage)
  ON_WM_TIMER()
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
  ON_MESSAGE(WM_ASIO_DX_CHANGED, OnControlChanged)
END_MESSAGE_MAP()

int& CAsioDxPage::LastMeasuredRate() {
  static int rate = 0;
  return rate;
}

int CAsioDxPage::MaxPairsOfType(int type) {
  switch (type) {
    case 2: case 4: return 4;
    case 5: case 7: return 3;
    case 9: return 16;
    case 1: case 3: case 6: case 8: return 5;
    default: return 0;
  }
}

std::string CAsioDxPage::MasterCardEntry(int index, int type) {
  static const char* const kModels[] = {" QuenAlto",  " Mira",        " QuenAlto+", " Mira v.2",
                                        " VirDuo",    " Quen Sola",   " Vireo Kappa", " Nova"};
  std::string model = type >= 1 && type <= 8 ? kModels[type - 1] : " Unknown";
  return std::to_string(index + 1) + ":" + model.substr(0, 12);
}

std::string CAsioDxPage::LatencyText(int buffer, bool turbo, int rateTenthsHz) {
  if (rateTenthsHz == 0) return "";
  int extra = !turbo ? 384 : buffer <= 128 ? 256 : 0;
  long long ms = static_cast<long long>(buffer + extra) * 10000 / rateTenthsHz;
  return std::to_string(ms) + " milliseconds";
}

int CAsioDxPage::SnapToStep(int position, int max) { return std::min((position + 32) / 64 * 64, max); }

BOOL CAsioDxPage::OnInitDialog() {
  CPanelPage::OnInitDialog();
  OpenConnection(WM_ASIO_DX_CHANGED);
  if (m_ids.freshRate) LastMeasuredRate() = 0;
  m_maxPairs = 0;
  for (int i = 0; i < Session().CardCount(); ++i) m_maxPairs += MaxPairsOfType(Session().CardType(i));
  auto* buffer = static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(m_ids.bufferTrack)));
  auto* ds = static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(m_ids.dsTrack)));
  if (buffer != nullptr) {
    buffer->SetRange(kAsioBufferMin, kAsioBufferMax);
    buffer->SetLineSize(64);
    buffer->SetPageSize(256);
  }
  if (ds != nullptr) {
    ds->SetRange(kDsBufferMin, kDsBufferMax);
    ds->SetLineSize(64);
    ds->SetPageSize(128);
  }
  if (Session().CardCount() > 0) {
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(m_ids.masterCard)))) {
      list->ResetContent();
      for (int i = 0; i < Session().CardCount(); ++i) list->AddString(MasterCardEntry(i, Session().CardType(i)).c_str());
      int master = 0;
      if (Get(kMasterCard, &master)) list->SetCurSel(master);
    }
  }
  RefreshFromCard();
  SetTimer(kLatencyTimer, 500, nullptr);
  ApplyPanelFont();
  return TRUE;
}

void CAsioDxPage::ShowNumber(UINT id, const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  SetDlgItemText(static_cast<int>(id), text);
}

// The limit's edit, label and arrows follow its check box.
void CAsioDxPage::EnableLimit(bool input) {
  bool on = input ? m_inputLimit : m_outputLimit;
  const UINT inputs[] = {m_ids.inputEdit, m_ids.inputLabel, m_ids.inputSpin};
  const UINT outputs[] = {m_ids.outputEdit, m_ids.outputLabel, m_ids.outputSpin};
  for (UINT id : input ? inputs : outputs)
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(on);
}

void CAsioDxPage::Refresh() { RefreshFromCard(); }

void CAsioDxPage::RefreshFromCard() {
  int value = 0;
  if (Get(kInputLimit, &value)) m_inputLimit = (value & 1) != 0;
  CheckDlgButton(static_cast<int>(m_ids.inputLimit), m_inputLimit ? BST_CHECKED : BST_UNCHECKED);
  EnableLimit(true);
  m_inputs = Get(kInputPairs, &value) ? value : 0;
  ShowNumber(m_ids.inputEdit, "%4d", m_inputs);

  if (Get(kOutputLimit, &value)) m_outputLimit = (value & 1) != 0;
  CheckDlgButton(static_cast<int>(m_ids.outputLimit), m_outputLimit ? BST_CHECKED : BST_UNCHECKED);
  EnableLimit(false);
  if (Get(kOutputPairs, &value)) m_outputs = value;
  ShowNumber(m_ids.outputEdit, "%4d", m_outputs);

  if (Get(kDirectSoundBuffer, &value)) m_dsBuffer = value;
  if (auto* ds = static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(m_ids.dsTrack)))) ds->SetPos(m_dsBuffer);
  ShowNumber(m_ids.dsText, "%4d", m_dsBuffer);

  if (Get(kMasterCard, &value))
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(m_ids.masterCard)))) list->SetCurSel(value);

  if (Get(kAsioBuffer, &value)) {
    m_buffer = value;
  } else {
    m_buffer = kAsioBufferMax;
    Set(kAsioBuffer, m_buffer);
  }
  if (auto* track = static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(m_ids.bufferTrack)))) track->SetPos(m_buffer);
  ShowNumber(m_ids.bufferText, "%4d samples", m_buffer);

  if (Get(kTurbo, &value)) m_turbo = value != 0;
  CheckDlgButton(static_cast<int>(m_ids.turbo), m_turbo ? BST_CHECKED : BST_UNCHECKED);
  if (Get(kSampleSize, &value))
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(m_ids.sampleSize)))) list->SetCurSel(value);
  if (Get(kRefuseClockChange, &value)) m_refuse = (value & 1) != 0;
  CheckDlgButton(static_cast<int>(m_ids.refuse), m_refuse ? BST_CHECKED : BST_UNCHECKED);
  UpdateLatency();
}

void CAsioDxPage::UpdateLatency() {
  int rate = 0;
  if (!Get(kMeasuredRate, &rate)) {
    SetDlgItemText(static_cast<int>(m_ids.latency), " ");
    return;
  }
  if (rate == 0) return;
  SetDlgItemText(static_cast<int>(m_ids.latency), LatencyText(m_buffer, m_turbo, rate).c_str());
}

BOOL CAsioDxPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    if (id == m_ids.inputLimit || id == m_ids.outputLimit) {
      bool input = id == m_ids.inputLimit;
      bool& flag = input ? m_inputLimit : m_outputLimit;
      flag = !flag;
      EnableLimit(input);
      Set(input ? kInputLimit : kOutputLimit, flag ? 1 : 0);
      return TRUE;
    }
    if (id == m_ids.turbo) {
      m_turbo = !m_turbo;
      Set(kTurbo, m_turbo ? 1 : 0);
      return TRUE;
    }
    if (id == m_ids.refuse) {
      m_refuse = !m_refuse;
      Set(kRefuseClockChange, m_refuse ? 1 : 0);
      return TRUE;
    }
  }
  if (code == CBN_SELENDOK && (id == m_ids.sampleSize || id == m_ids.masterCard)) {
    int index = static_cast<int>(::SendMessageA(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0));
    if (index >= 0) Set(id == m_ids.sampleSize ? kSampleSize : kMasterCard, index);
    return TRUE;
  }
  return CPanelPage::OnCommand(wParam, lParam);
}

void CAsioDxPage::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  UINT id = bar != nullptr ? static_cast<UINT>(::GetDlgCtrlID(bar->m_hWnd)) : 0;
  if (id != m_ids.inputSpin && id != m_ids.outputSpin) {
    CPanelPage::OnVScroll(code, pos, bar);
    return;
  }
  bool input = id == m_ids.inputSpin;
  int& count = input ? m_inputs : m_outputs;
  if (code == SB_LINEUP) {
    if (count < m_maxPairs) ++count;
  } else if (code == SB_LINEDOWN) {
    if (count > 0) --count;
  } else {
    return;
  }
  ShowNumber(input ? m_ids.inputEdit : m_ids.outputEdit, "%4d", count);
  Set(input ? kInputPairs : kOutputPairs, count);
}

void CAsioDxPage::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  UINT id = bar != nullptr ? static_cast<UINT>(::GetDlgCtrlID(bar->m_hWnd)) : 0;
  if (id == m_ids.bufferTrack || id == m_ids.dsTrack) {
    bool asio = id == m_ids.bufferTrack;
    auto* track = static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(id)));
    int value = track != nullptr ? track->GetPos() : 0;
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
      value = SnapToStep(static_cast<int>(pos), asio ? kAsioBufferMax : kDsBufferMax);
      if (track != nullptr) track->SetPos(value);
    }
    if (asio) {
      m_buffer = value;
      ShowNumber(m_ids.bufferText, m_ids.movedFormat, value);
      Set(kAsioBuffer, value);
      if (m_ids.latencyFollowsBuffer) UpdateLatency();
    } else {
      m_dsBuffer = value;
      ShowNumber(m_ids.dsText, m_ids.movedFormat, value);
      Set(kDirectSoundBuffer, value);
    }
  }
  CPanelPage::OnHScroll(code, pos, bar);
}

LRESULT CAsioDxPage::OnControlChanged(WPARAM card, LPARAM id) {
  bool ours = m_ids.anyCard || static_cast<int>(card) == Session().Card();
  if (ours && Watched(static_cast<int>(id))) RefreshFromCard();
  return 0;
}

void CAsioDxPage::OnTimer(UINT_PTR id) {
  if (id == kLatencyTimer) {
    int rate = 0;
    if (Get(kMeasuredRate, &rate) && rate != LastMeasuredRate()) {
      LastMeasuredRate() = rate;
      UpdateLatency();
    }
  }
  CPanelPage::OnTimer(id);
}

BOOL CAsioDxPage::PreTranslateMessage(MSG* pMsg) {
  return KeepEnter(pMsg) || CPanelPage::PreTranslateMessage(pMsg);
}
