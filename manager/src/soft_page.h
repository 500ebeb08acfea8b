// The Software page (SOFTALTOP, and Softsetup of the Quen Alto): the
// sources of the five recording devices and of the master meters, the
// status of the five recording and five playback devices, the monitoring of
// the playback pairs (enable and volume), the monitor bus (master volume,
// mute, centred input pans) and the sync source. SOFTALTOP renames the
// lists' digital and input items as the card's inputs are set. The Quen
// Mira's (SOFTMIRA) shows only the status of its four device pairs and the
// measured rate; its meter group stays hidden.
#pragma once

#include <afxcmn.h>

#include "hosted_wrappers.h"
#include "pages.h"

class CSoftPage : public CMeterPage {
 public:
  enum class Variant { Softsetup, SOFTALTOP, SOFTMIRA };
  explicit CSoftPage(Variant variant);
  BOOL OnSetActive() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void SlowReadout() override;
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnRoutingChange();
  afx_msg void OnMonitorClick();
  afx_msg void OnEnable(UINT id);
  afx_msg void OnRecordList(UINT id);
  afx_msg void OnMonophize();
  afx_msg void OnMono();
  void OnMasterDial(short* value);

  void FillLists();
  void RenameItems();
  void Display();
  void SendChanges();

  Variant m_variant;
  int m_pairs;           // 5, or 4 on the Quen Mira
  bool m_ready = false;  // the dial's changes are the user's (not the page's own display)
  CComboBox m_lists[6];  // recording devices 1,2 to 9,10, then the meter source
  CSliderCtrl m_volumes[5];
  CctText m_status[10];  // recording devices, then playback devices

  DECLARE_MESSAGE_MAP()
  DECLARE_EVENTSINK_MAP()
};
