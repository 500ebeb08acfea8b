// The QuenSola panel program: the shared application and frame with the
// QuenSola view.
#include "panel_app.h"
#include "quensola_view.h"

class CQuenSolaApp : public CPanelApp {
 public:
  CQuenSolaApp() : CPanelApp(Data()) {}

 private:
  static PanelData Data() {
    PanelData data{RUNTIME_CLASS(CNovaDoc), RUNTIME_CLASS(CNovaView)};
    data.alwaysOnTopCommand = ID_ALWAYS_ON_TOP_QUENSOLA;
    return data;
  }
};

CQuenSolaApp theApp;
