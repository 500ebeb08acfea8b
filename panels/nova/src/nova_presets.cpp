// CNovaView's presets: the presets dialog opened for a type and strip on the
// current card. Presets are built from and recalled to the card's controls
// through the view, and to the panel's own flags (solo of each strip, peak
// hold), which the face shows at once.
#include "nova_view.h"
#include "preset_panel.h"
#include "presets_dialog.h"

namespace {

constexpr int kPeakHoldState = 14;

}  // namespace

class CNovaView::PresetsTarget : public presets::PresetTarget, public presets::LinkQuery {
 public:
  explicit PresetsTarget(CNovaView& view) : view_(view) {}
  bool GetControl(int id, int* value) override { return view_.Get(id, value); }
  void SetControl(int id, int value) override { view_.Set(id, value); }
  void ControlChanged(int id) override { view_.OnControlChanged(view_.m_card, id); }
  int GetState(int index) override {
    if (index == kPeakHoldState) return view_.m_peakHold;
    return index >= 0 && index < view_.T.muteCount ? view_.m_solo[index] : 0;
  }
  void SetState(int index, int value) override {
    if (index == kPeakHoldState) {
      view_.m_peakHold = value != 0 ? 1 : 0;
      view_.ApplyPeakHold();
    } else if (index >= 0 && index < view_.T.muteCount) {
      view_.m_solo[index] = value != 0 ? 1 : 0;
      view_.ShowButton(view_.T.soloButtons[index], value != 0 ? CStateButton::kOn : CStateButton::kOff);
    }
  }
  bool PairLinked(int pair) override { return pair >= 0 && pair < 5 && view_.m_links[pair] == 1; }

 private:
  CNovaView& view_;
};

namespace {

// The dialog as the view opens it: a routing recall is read back into the
// routing cache and the Routing dialog, when it is open, shows it.
class CNovaPresetsDlg : public presets::CPresetsDlg {
 public:
  CNovaPresetsDlg(int type, int strip, presets::PresetTarget& target, presets::LinkQuery* links, CWnd* parent,
                  std::function<void()> routingRecalled)
      : CPresetsDlg(presets::NovaPresetPanel(), type, strip, target, links, parent),
        routingRecalled_(std::move(routingRecalled)) {}

 protected:
  void RoutingRecalled() override { routingRecalled_(); }

 private:
  std::function<void()> routingRecalled_;
};

}  // namespace

void CNovaView::OpenPresetsDialog(int type, int strip) {
  PresetsTarget target(*this);
  CNovaPresetsDlg dialog(type, strip, target, &target, this, [this] {
    for (int out = 0; out < 8; ++out) Get(0x6041 + out, &m_routing[out]);
    if (m_routingDialog != nullptr && m_routingDialog->GetSafeHwnd() != nullptr) m_routingDialog->Invalidate(FALSE);
  });
  dialog.DoModal();
}
