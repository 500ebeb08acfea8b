// The Vir panel program: the shared application and frame with the Vir
// view, in the larger frame its 600 x 500 face needs.
#include "panel_app.h"
#include "vir_view.h"

namespace {

PanelData VirData() {
  PanelData data{RUNTIME_CLASS(CVirDoc), RUNTIME_CLASS(CVirView)};
  data.frame = CSize(750, 670);
  data.expectedClient = CSize(604, 504);
  data.alwaysOnTopCommand = ID_VIR_ALWAYS_ON_TOP;
  return data;
}

}  // namespace

class CVirApp : public CPanelApp {
 public:
  CVirApp() : CPanelApp(VirData()) {}
};

CVirApp theApp;
