// The Test Page (TestAltop): buttons and dials that send the current card's
// input-section, compressor, equaliser and reverb controls directly. It
// reads nothing from the card; its controls show their template states
// until the user moves them.
#pragma once

#include "pages.h"

class CTestPage : public CDeskPage {
 public:
  CTestPage() : CDeskPage(107) {}

 protected:
  afx_msg void OnButton(UINT id);
  BOOL OnDial(UINT id, short* value);

  DECLARE_MESSAGE_MAP()
  DECLARE_EVENTSINK_MAP()
};
