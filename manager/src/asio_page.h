// The ASIO and Direct Sound page: the ASIO driver's options, which are the
// same on every card, read and written on card 0 whatever card the sheet
// shows; the buffer sliders are polled; the latency the buffer gives.
#pragma once

#include <afxcmn.h>

#include "pages.h"

class CAsioPage : public CDeskPage {
 public:
  CAsioPage() : CDeskPage(102) {}
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg void OnOption(UINT id);
  afx_msg void OnLimitChanged(UINT id);
  afx_msg void OnMasterCard();
  afx_msg void OnSampleSize();

  void Refresh();
  void ShowLatency();

  CSliderCtrl m_buffer, m_directSound;
  CSpinButtonCtrl m_inputsSpin, m_outputsSpin;
  CComboBox m_master, m_sampleSize;
  int m_bufferPos = 0, m_directSoundPos = 0;
  int m_inputs = 20, m_outputs = 20, m_directSoundValue = 1280;
  UINT_PTR m_timer = 0;

  DECLARE_MESSAGE_MAP()
};
