// The QuenSola panel's pages of the Advanced dialog: General (template 102)
// and Output Levels (template 132, with the ADAT MIDI time-code generator),
// and the dialog's data for a card type (its Software page's pair labels).
#pragma once

#include "advanced_dialog.h"

namespace quensola {

const AdvancedPanel& QuenSolaAdvancedPanel(int cardType);

// The time-code frame format: the button (0-3) a rate and drop flag show,
// and the rate and flag a button writes.
int FrameButtonOf(int framesPerSecond, int dropFrame);
void FrameFormatOf(int button, int* framesPerSecond, int* dropFrame);

}  // namespace quensola

inline constexpr UINT IDD_GENERAL = 102, IDD_OUTPUT_LEVELS = 132;
inline constexpr UINT IDC_WARNINGS = 1164, IDC_CHANNEL_STATUS = 1165, IDC_DRIVER_VERSION = 1166,
                      IDC_DSP_VERSION = 1167;
inline constexpr UINT IDC_LEVEL_FIRST = 1000, IDC_ALL_CONSUMER = 1016, IDC_ALL_PROFESSIONAL = 1017;
inline constexpr UINT IDC_MTC_ON = 1144, IDC_MTC_OFF = 1145, IDC_ADAT_RATE = 1146, IDC_FRAMES_FIRST = 1147;

class CGener : public CPanelPage {
 public:
  explicit CGener(PanelSession& session);
  void Refresh() override;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnWarnings();
  afx_msg void OnChannelStatus();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnControlChanged(WPARAM card, LPARAM id);
  DECLARE_MESSAGE_MAP()

 private:
  int m_warnings = 0;
  int m_guardTicks = 0;  // list choices are ignored until the timer has ticked three times
};

class COutLevels : public CPanelPage {
 public:
  explicit COutLevels(PanelSession& session);
  void Refresh() override;
  void SetConsumerLevel(int output);
  void SetProfessionalLevel(int output);

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnLevel(UINT id);
  afx_msg void OnAllConsumer();
  afx_msg void OnAllProfessional();
  afx_msg void OnMtcOn();
  afx_msg void OnMtcOff();
  afx_msg void OnAdatRate();
  afx_msg void OnMtcFormat(UINT id);
  afx_msg LRESULT OnControlChanged(WPARAM card, LPARAM id);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowGenerator();
  void ShowFrameFormat();
  void ShowLevels();
};
