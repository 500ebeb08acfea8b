// The hardware pages of cards with eight analog inputs and outputs and a
// stereo digital port: HARDALTOP (the Quen Alto+ and Vireo Zeta, with the
// digital input's kind, the ADAT or analog inputs and the optical output)
// and Hardsetup (the Quen Alto, without them). Each input row has its meter,
// enable, pan and volume; every output its source; the monitor bus its
// volume and mute; the sheet its sync source and meter source. The page's
// own writes go to the snapshot and to the card at once.
#pragma once

#include <afxcmn.h>

#include "hardware_law.h"
#include "pages.h"

class CHardwarePage : public CMeterPage {
 public:
  // `altoVariant`: Hardsetup (template 142), else HARDALTOP (184).
  explicit CHardwarePage(bool altoVariant);
  BOOL OnSetActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void ShowStatusItems(int status) override;

  afx_msg void OnRoutingChange();
  afx_msg void OnSyncChange();
  afx_msg void OnDigitalKindChange();
  afx_msg void OnMixClick();
  afx_msg void OnMixClickRange(UINT id);
  afx_msg void OnMonophonize();
  afx_msg void OnMono();
  afx_msg void OnInputKind(UINT id);
  afx_msg void OnOpticalOutput(UINT id);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  BOOL OnMasterVolume(short* value);

  // Sends what the mixing widgets changed.
  void SendChanged(hardware_law::WhenUnchanged rule);
  void FillLists();
  void RetitleDigitalSources();
  void RetitleInputKind();
  // Retitles in place every item of `list` (and the same item of `twins`)
  // that begins with `from`.
  void Retitle(CComboBox& list, std::initializer_list<CComboBox*> twins, const char* from, const char* to, bool whole);
  void ShowPictures();

  bool m_hasPorts;        // HARDALTOP: digital input kind, input kind, optical output
  bool m_ready = false;   // set at the end of the first activation
  bool m_filling = false; // the page is setting its own widgets
  hardware_law::SignalPictures m_pictures;
  CComboBox m_outputs[8], m_spdifOut, m_meterSource, m_sync, m_digitalKind;
  CSliderCtrl m_volumes[9];
  CctText m_signal;

  DECLARE_MESSAGE_MAP()
  DECLARE_EVENTSINK_MAP()
};

// The Quen Mira's hardware page (HARDMIRA, template 170): it only watches
// the inputs' meters, the measured rate and the TDIF port's channel status.
class CMiraHardwarePage : public CMeterPage {
 public:
  CMiraHardwarePage();
  BOOL OnSetActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void ShowStatusItems(int status) override;

  CComboBox m_meterSource;
};
