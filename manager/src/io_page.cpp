#include "io_page.h"

#include "io_levels_law.h"
#include "manager.h"

namespace {

// Per row, the "-10dBV" and "+4dBu" buttons.
constexpr int kInputConsumer = 2090, kInputProfessional = 2098, kOutputConsumer = 2107, kOutputProfessional = 2115;
constexpr int kAllInputsConsumer = 1074, kAllInputsProfessional = 2106, kAllOutputsConsumer = 2123,
              kAllOutputsProfessional = 2124;
constexpr int kGeneratorOn = 2163, kGeneratorOff = 2164, kAdatRate = 1015, kFormatFirst = 2165;

}  // namespace

// One row's pair of buttons (their ids are not neighbours, so not CheckRadioButton).
void CIoPage::ShowRow(int consumer, int professional, bool isProfessional) {
  CheckDlgButton(consumer, isProfessional ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(professional, isProfessional ? BST_CHECKED : BST_UNCHECKED);
}

BEGIN_MESSAGE_MAP(CIoPage, CDeskPage)
  ON_CONTROL_RANGE(BN_CLICKED, kInputConsumer, kInputProfessional + 7, OnLevel)
  ON_CONTROL_RANGE(BN_CLICKED, kOutputConsumer, kOutputProfessional + 7, OnLevel)
  ON_CONTROL_RANGE(BN_CLICKED, kAllInputsConsumer, kAllInputsConsumer, OnAllInputs)
  ON_CONTROL_RANGE(BN_CLICKED, kAllInputsProfessional, kAllInputsProfessional, OnAllInputs)
  ON_CONTROL_RANGE(BN_CLICKED, kAllOutputsConsumer, kAllOutputsProfessional, OnAllOutputs)
  ON_CONTROL_RANGE(BN_CLICKED, kGeneratorOn, kGeneratorOff, OnGenerator)
  ON_CONTROL_RANGE(BN_CLICKED, kFormatFirst, kFormatFirst + 3, OnFormat)
  ON_CBN_SELCHANGE(kAdatRate, OnAdatRate)
END_MESSAGE_MAP()

BOOL CIoPage::OnSetActive() {
  BOOL shown = CDeskPage::OnSetActive();
  if (m_hWnd == nullptr) return shown;
  CardSettings& s = Settings();
  int word = s[kAnalogLevels];
  for (int n = 1; n <= 8; ++n) {
    int i = n - 1;
    ShowRow(kOutputConsumer + i, kOutputProfessional + i, io_levels_law::OutputProfessional(word, n));
    ShowRow(kInputConsumer + i, kInputProfessional + i, io_levels_law::InputProfessional(word, n));
  }
  CheckRadioButton(kGeneratorOn, kGeneratorOff, s[kMtcGenerate] != 0 ? kGeneratorOn : kGeneratorOff);
  if (auto* list = static_cast<CComboBox*>(GetDlgItem(kAdatRate))) list->SetCurSel(io_levels_law::AdatListIndex(s[kMtcAdatRate]));
  CheckRadioButton(kFormatFirst, kFormatFirst + 3,
                   kFormatFirst + io_levels_law::FormatButton(s[kMtcFrameRate], s[kMtcDropFrame]));
  m_shown = true;
  return shown;
}

void CIoPage::SendLevels() {
  if (!m_shown) return;
  bool outputs[8], inputs[8];
  for (int i = 0; i < 8; ++i) {
    outputs[i] = IsDlgButtonChecked(kOutputProfessional + i) == BST_CHECKED;
    inputs[i] = IsDlgButtonChecked(kInputProfessional + i) == BST_CHECKED;
  }
  int word = io_levels_law::LevelsWord(outputs, inputs);
  Settings()[kAnalogLevels] = word;
  Card().Set(0xFF8400, word);
}

void CIoPage::OnLevel(UINT) { SendLevels(); }

void CIoPage::OnAllInputs(UINT id) {
  bool professional = id == kAllInputsProfessional;
  for (int i = 0; i < 8; ++i) ShowRow(kInputConsumer + i, kInputProfessional + i, professional);
  SendLevels();
}

void CIoPage::OnAllOutputs(UINT id) {
  bool professional = id == kAllOutputsProfessional;
  for (int i = 0; i < 8; ++i) ShowRow(kOutputConsumer + i, kOutputProfessional + i, professional);
  SendLevels();
}

void CIoPage::OnGenerator(UINT id) {
  if (!m_shown) return;
  int on = id == kGeneratorOn ? 1 : 0;
  Settings()[kMtcGenerate] = on;
  Card().Set(0x2A0A, on);
}

void CIoPage::OnFormat(UINT id) {
  if (!m_shown) return;
  io_levels_law::Format f = io_levels_law::kFormats[id - kFormatFirst];
  CardSettings& s = Settings();
  s[kMtcFrameRate] = f.frameRate;
  s[kMtcDropFrame] = f.dropFrame;
  Card().Set(0x2A0C, f.dropFrame);
  Card().Set(0x2A0D, f.frameRate);
}

void CIoPage::OnAdatRate() {
  auto* list = static_cast<CComboBox*>(GetDlgItem(kAdatRate));
  int rate = io_levels_law::AdatRateOf(list ? list->GetCurSel() : 0);
  Settings()[kMtcAdatRate] = rate;
  Card().Set(0x2A0B, rate);
}
