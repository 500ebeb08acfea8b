// The Nova panel program: the shared application and frame with the Nova view.
#include "nova_view.h"
#include "panel_app.h"

class CNovaApp : public CPanelApp {
 public:
  CNovaApp() : CPanelApp(PanelData{RUNTIME_CLASS(CNovaDoc), RUNTIME_CLASS(CNovaView)}) {}
};

CNovaApp theApp;
