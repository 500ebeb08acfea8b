// The I/O Levels page (I_O_ALTOP): the reference level of each analog input
// and output (consumer -10 dBV or professional +4 dBu), sent as one word,
// and the ADAT MIDI time-code generator (on or off, ADAT rate, frame
// format). It shows the snapshot on every activation and sends each change
// at once.
#pragma once

#include "pages.h"

class CIoPage : public CDeskPage {
 public:
  CIoPage() : CDeskPage(190) {}
  BOOL OnSetActive() override;

 protected:
  afx_msg void OnLevel(UINT id);
  afx_msg void OnAllInputs(UINT id);
  afx_msg void OnAllOutputs(UINT id);
  afx_msg void OnGenerator(UINT id);
  afx_msg void OnFormat(UINT id);
  afx_msg void OnAdatRate();
  void SendLevels();
  void ShowRow(int consumer, int professional, bool isProfessional);

  // False until the page first showed the snapshot: the radio button that
  // takes the focus as the page is made checks itself, which is no user's choice.
  bool m_shown = false;

  DECLARE_MESSAGE_MAP()
};
