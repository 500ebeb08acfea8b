// The dialogs the Vir face opens: the presets manager of the five preset
// types, the PATCH BAY and the Advanced dialog; and the start-up check
// of the default presets.
#include "presets_dialog.h"
#include "preset_file.h"
#include "preset_store.h"
#include "vir_log.h"
#include "vir_settings.h"
#include "vir_view.h"

using namespace vir;

namespace {

// The presets manager of the Vir panel: a patch bay recall repaints an
// open PATCH BAY.
class CVirPresetsDlg : public presets::CPresetsDlg {
 public:
  CVirPresetsDlg(int type, int strip, CVirView& view, CPatchBayDlg* patchBay, bool kappa)
      : CPresetsDlg(presets::VirPresetPanel(kappa), type, strip, view, &view, &view), m_patchBay(patchBay) {}

 protected:
  void RoutingRecalled() override {
    if (m_patchBay != nullptr) m_patchBay->RoutingChanged();
  }

 private:
  CPatchBayDlg* m_patchBay;
};

bool enter_or_space_held() { return GetKeyState(VK_RETURN) < 0 || GetKeyState(VK_SPACE) < 0; }

}  // namespace

void CVirView::CheckDefaultPresets() {
  const presets::PresetPanel& panel = presets::VirPresetPanel(m_cardType == kKappa);
  if (presets::HaveDefaultPresets(panel.device, panel.defaults)) return;
  if (presets::LoadDefaultsFile() && presets::HaveDefaultPresets(panel.device, panel.defaults)) return;
  std::string caption = std::string("Control Panel ") + (m_cardType == kKappa ? "Kappa" : "Vir Duo");
  ::MessageBoxA(m_hWnd, "\tFile Defaults.apf is missing.\nPlease, set Default Presets by yourself using Presets Button",
                caption.c_str(), MB_OK);
}

// ---- presets ----

void CVirView::ControlChanged(int id) { SendMessage(WM_CONTROL_CHANGED, static_cast<WPARAM>(m_card), id); }

int CVirView::GetState(int index) {
  if (index >= 0 && index < kStripCount) return m_solo[index];
  return index == 7 ? m_peakHold : 0;
}

void CVirView::SetState(int index, int value) {
  int on = value == 1 ? 1 : 0;
  if (index >= 0 && index < kStripCount) {
    m_solo[index] = on;
    m_buttons[kSolo1 + index].SetState(on ? CStateButton::kOn : CStateButton::kOff);
    // A solo a preset brings has no mutes saved: ending it gives back the
    // mutes the preset leaves.
    for (int s = 0; s < kStripCount; ++s) m_savedMutes[s] = m_mutes[s];
    m_soloMemory = true;
  } else if (index == 7) {
    m_peakHold = on;
    m_buttons[kPeakHold].SetState(on ? CStateButton::kOn : CStateButton::kOff);
  } else {
    return;
  }
  SendMessage(WM_CONTROL_CHANGED, static_cast<WPARAM>(m_card), index);
}

void CVirView::OpenPresets(int type, int strip, int button) {
  ShowButton(button, CStateButton::kOn);
  PanelLog("presets type=%d strip=%d", type, strip);
  CVirPresetsDlg dialog(type, strip, *this, m_patchBay, m_cardType == kKappa);
  dialog.DoModal();
  // Closed with Enter or Space still down: the next key-up puts it back.
  ShowButton(button, enter_or_space_held() ? CStateButton::kPressed : CStateButton::kOff);
}

// ---- the PATCH BAY ----

void CVirView::OpenPatchBay() {
  int source = 0;
  bool spdif = Get(kSourceControl3, &source) && source == 1;
  CPatchBayDlg dialog(*this, spdif, this);
  m_patchBay = &dialog;
  dialog.DoModal();
  m_patchBay = nullptr;
  PanelLog("patch bay closed");
  ShowButton(kPatchBay, enter_or_space_held() ? CStateButton::kPressed : CStateButton::kOff);
}

void CVirView::RunPatchBayPresets() {
  CVirPresetsDlg dialog(4, 1, *this, m_patchBay, m_cardType == kKappa);
  dialog.DoModal();
}

void CVirView::RoutingChanged() {
  if (m_patchBay != nullptr) m_patchBay->RoutingChanged();
}

void CVirView::SourceModeChanged() {
  if (m_patchBay != nullptr) m_patchBay->SourceChanged();
}

// ---- the Advanced dialog ----

void CVirView::OpenAdvanced() {
  m_advancedDown = true;
  ShowButton(kAdvanced, CStateButton::kOn);
  if (CAdvancedDlg::IsOpen()) return;
  if (m_advancedPanel.tabs.empty()) m_advancedPanel = VirAdvancedPanel();
  CAdvancedDlg::Open(m_advancedPanel, *this, this);
  PanelLog("advanced %s", CAdvancedDlg::IsOpen() ? "open" : "not open");
}

bool CVirView::AdvancedOpen() const { return CAdvancedDlg::IsOpen(); }

// The first tick after the dialog the button opened has gone puts the button back.
void CVirView::AdvancedTick() {
  if (!m_advancedDown || CAdvancedDlg::IsOpen()) return;
  m_advancedDown = false;
  ShowButton(kAdvanced, enter_or_space_held() ? CStateButton::kPressed : CStateButton::kOff);
}

bool CVirView::MeterValue(int node, int* value) const {
  if (node < 0 || node >= static_cast<int>(m_meterNodes.size())) return false;
  *value = static_cast<int>(m_meterNodes[static_cast<size_t>(node)].value);
  return true;
}
