// The dialogs the Vir face opens: the presets manager, the PATCH BAY and
// the Advanced settings, and the start-up check of the default presets.
#include "vir_log.h"
#include "vir_view.h"

using namespace vir;

void CVirView::CheckDefaultPresets() {}

void CVirView::OpenPresets(int type, int strip, int button) {
  PanelLog("presets type=%d strip=%d", type, strip);
  ShowButton(button, CStateButton::kOff);
}

void CVirView::OpenPatchBay() {
  PanelLog("patch bay");
  ShowButton(kPatchBay, CStateButton::kOff);
}

// The framework's Advanced dialog takes the Vir pages when it has them;
// until then the button only shows itself pressed and back.
void CVirView::OpenAdvanced() { ShowButton(kAdvanced, CStateButton::kOff); }

bool CVirView::AdvancedOpen() const { return false; }

void CVirView::AdvancedTick() {}

void CVirView::RoutingChanged() {}

void CVirView::SourceModeChanged() {}
