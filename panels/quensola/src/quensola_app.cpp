// The QuenSola panel program: the shared application and frame with the
// QuenSola view.
#include "panel_app.h"
#include "quensola_view.h"

class CQuenSolaApp : public CPanelApp {
 public:
  CQuenSolaApp() : CPanelApp(PanelData{RUNTIME_CLASS(CNovaDoc), RUNTIME_CLASS(CNovaView)}) {}
};

CQuenSolaApp theApp;
