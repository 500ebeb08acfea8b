// The dialogs the QuenSola face opens: Routing, Presets (with what the
// presets are built from and applied to), Advanced, the colour dialog, and
// the File menu's preset export and import.
#include <algorithm>

#include "advanced_dialog.h"
#include "color_dialog.h"
#include "face_host.h"
#include "presets_dialog.h"
#include "quensola_ids.h"
#include "quensola_pages.h"
#include "quensola_view.h"
#include "routing_dialog.h"

using namespace quensola;

namespace {

// The presets of a card type's own branch: "Quen Alto " (as the preset files
// name it), "Quen Alto+" or "Quen Sola".
const presets::PresetPanel& PresetsOf(int cardType) {
  // Built once, on the first call, so the reference handed out stays valid for the rest of the
  // run.
  static const presets::PresetPanel panels[3] = {
      [] {
        presets::PresetPanel p = presets::QuenSolaPresetPanel();
        p.device = "Quen Alto ";
        return p;
      }(),
      [] {
        presets::PresetPanel p = presets::QuenSolaPresetPanel();
        p.device = "Quen Alto+";
        return p;
      }(),
      presets::QuenSolaPresetPanel()};
  // Type 1 takes the first entry and type 3 the second; any other card type falls through to the
  // Quen Sola entry.
  return panels[cardType == 1 ? 0 : cardType == 3 ? 1 : 2];
}

// Lets the presets dialog read and write the face through the view. It does not own the view,
// which must outlive it.
class QuenSolaTarget : public presets::PresetTarget, public presets::LinkQuery {
 public:
  explicit QuenSolaTarget(CNovaView* view) : view_(view) {}
  bool GetControl(int id, int* value) override { return view_->ReadControl(id, value); }
  void SetControl(int id, int value) override {
    if (!PresetNumberFits(id, value)) return;  // an outside file's number the face cannot show
    view_->WriteControl(id, value);
    // Partners the face always writes with: the gain of input 10 with 9's and
    // a playback pair's second channel with its first.
    int channel = id >> 16, parameter = id & 0xFFFF;
    // For example, id 0x09C401 gives channel 9 and also writes 0x0AC401; 0x41C401 also writes
    // 0x42C401. An even playback channel such as 0x42 has no partner, so it is written alone.
    if (parameter == 0xC401 && (channel == 9 || (channel >= 0x41 && channel <= 0x49 && channel % 2 == 1)))
      view_->WriteControl((channel + 1) << 16 | parameter, value);
    // Channel 9 is left out here: only the playback pairs carry this parameter over to their
    // second channel.
    if (parameter == 0xC403 && channel >= 0x41 && channel <= 0x49 && channel % 2 == 1)
      view_->WriteControl((channel + 1) << 16 | parameter, value);
  }
  void ControlChanged(int id) override { view_->ShowControlOf(id); }
  int GetState(int index) override { return view_->PresetState(index); }
  void SetState(int index, int value) override { view_->SetPresetState(index, value); }
  // Pairs count from 0, so pair 0 is state 15, the first link in the view's state numbering.
  bool PairLinked(int pair) override { return view_->PresetState(15 + pair) != 0; }

 private:
  CNovaView* view_;
};

// The target is passed on twice, as the place presets go to and as the answer to which pairs are
// linked.
class CQuenSolaPresetsDlg : public presets::CPresetsDlg {
 public:
  CQuenSolaPresetsDlg(CNovaView* view, int cardType, int type, QuenSolaTarget& target, CRoutingDlg* routing)
      : CPresetsDlg(PresetsOf(cardType), type, 1, target, &target, view), routing_(routing) {}

 protected:
  void RoutingRecalled() override {
    // The pointer is null when the face itself opened the presets; a routing dialog without a
    // window has nothing to refresh.
    if (routing_ != nullptr && routing_->GetSafeHwnd() != nullptr) routing_->RefreshAll();
  }

 private:
  CRoutingDlg* routing_;
};

}  // namespace

// On false, *value is left untouched, so the caller must check the result first.
bool CNovaView::MeterValue(int node, int* value) const {
  for (const kx_control_node_type& n : m_meterNodes)
    if (static_cast<int>(n.id) == node) {
      *value = static_cast<int>(n.value);
      return true;
    }
  return false;
}

// State numbers: 0-13 solos, 14 peak hold, 15-19 links, 20-22 selectors; any other number reads as
// 0. SetPresetState and PairLinked depend on the same numbering.
int CNovaView::PresetState(int index) const {
  if (index >= 0 && index < kStripCount) return m_solo[index];
  if (index == 14) return m_peakHold;
  if (index >= 15 && index < 20) return m_links[index - 15];
  if (index >= 20 && index < 23) return m_selectors[index - 20];
  return 0;
}

void CNovaView::SetPresetState(int index, int value) {
  // Any nonzero number from a preset counts as on, so the members hold only 0 or 1.
  value = value ? 1 : 0;
  if (index >= 0 && index < kStripCount) {
    // A recalled solo is shown only; the card's switches are not touched.
    m_solo[index] = value;
    if (value) RememberSwitches();
    ShowButton(kSoloButton + index, value ? CStateButton::kOn : CStateButton::kOff);
  } else if (index == 14) {
    m_peakHold = value;
    ApplyPeakHold();
  } else if (index >= 15 && index < 19) {
    m_links[index - 15] = value;
    ShowButton(kLinkButton + index - 15, value ? CStateButton::kOn : CStateButton::kOff);
  } else if (index >= 20 && index < 23) {
    m_selectors[index - 20] = value;
    ApplySelector(index - 20);
  }
}

void CNovaView::OnRoutingButton() {
  // A mouse capture still held by the view would keep mouse input from the modal dialog, so it is
  // given up first.
  if (m_captured) {
    ReleaseCapture();
    m_captured = false;
  }
  CRoutingDlg dialog(this);
  // The pointer is to a local object, so it is set only while DoModal runs and cleared before the
  // dialog goes away. OpenRoutingPresets hands it on in that time.
  m_routingDialog = &dialog;
  dialog.DoModal();
  m_routingDialog = nullptr;
  ShowButton(kRoutingButton, CStateButton::kOff);
}

void CNovaView::OnPresetsButton() {
  if (m_captured) {
    ReleaseCapture();
    m_captured = false;
  }
  // Declared before the dialog, which refers to it, so that it is destroyed after it.
  QuenSolaTarget target(this);
  CQuenSolaPresetsDlg dialog(this, m_cardType, 0, target, nullptr);
  dialog.DoModal();
  ShowButton(kPresetsButton, CStateButton::kOff);
}

void CNovaView::OpenRoutingPresets() {
  QuenSolaTarget target(this);
  // With the routing dialog passed along, a recalled routing shows in its rows at once.
  CQuenSolaPresetsDlg dialog(this, m_cardType, 4, target, m_routingDialog);
  dialog.DoModal();
}

void CNovaView::OnAdvancedButton() {
  if (m_captured) {
    ReleaseCapture();
    m_captured = false;
  }
  CAdvancedDlg::Open(QuenSolaAdvancedPanel(m_cardType), *this, this);
  ShowButton(kAdvancedButton, CStateButton::kOff);
}

const ColorPanel& QuenSolaColorPanel() {
  // A copy of the Nova panel with its own template and skins, made once on first use.
  static const ColorPanel panel = [] {
    ColorPanel p = NovaColorPanel();
    p.templateId = 139;
    p.skins = {IDB_SKIN_SILVER, IDB_SKIN_GOLD, IDB_SKIN_RED, IDB_SKIN_BLUE};
    return p;
  }();
  return panel;
}

int CNovaView::BitsPerPixel() const { return face::BitsPerPixelOfFormat(m_format); }

void CNovaView::OnAllColours() {
  int chosen = ChooseBackground(QuenSolaColorPanel(), m_colour, m_skin, FaceBuffer{&m_faceBuffer, BitsPerPixel()}, this);
  // A negative result means no colour was chosen: nothing is stored or repainted here.
  if (chosen < 0) return;
  m_colour = chosen;
  face::WriteSetting(m_settings, "BkgColor", static_cast<DWORD>(m_colour));
  Invalidate(FALSE);
}

void CNovaView::OnExportPresets() { presets::OnExportPresets(this); }

void CNovaView::OnImportPresets() { presets::OnImportPresets(this); }
