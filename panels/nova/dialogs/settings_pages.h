// The panel's own pages of the Advanced dialog: General (card-wide options,
// template 107) and Output Levels (the reference level of the analog
// outputs, template 132). Each opens a connection of its own for the
// service's notifications, pointed at the panel's card; every read and write
// goes through the main view's client id and current card.
#pragma once

#include "panel_page.h"

inline constexpr UINT IDD_GENERAL_PAGE = 107, IDD_OUTPUT_LEVELS_PAGE = 132;
inline constexpr UINT WM_GENERAL_CHANGED = 0x7407, WM_OUTPUT_LEVELS_CHANGED = 0x7409;  // wParam card, lParam identifier
inline constexpr UINT IDC_RATE_WARNINGS = 1161, IDC_CHANNEL_STATUS = 1162, IDC_RECORD_SPDIF = 1019,
                      IDC_RECORD_MONITOR = 1020, IDC_POST_FADER = 1021, IDC_PRE_FADER = 1022,
                      IDC_DRIVER_VERSION = 1168, IDC_DSP_VERSION = 1169;
inline constexpr UINT IDC_ALL_CONSUMER = 1016, IDC_ALL_PROFESSIONAL = 1017;
// Output n (1 to 8): -10dBV is 998 + 2n, +4dBu 999 + 2n.
inline constexpr UINT IDC_FIRST_LEVEL = 1000, IDC_LAST_LEVEL = 1015;

class CGener : public CPanelPage {
 public:
  explicit CGener(PanelSession& session);
  // Shows the card's settings: warnings, channel status, recording source, meters.
  void Refresh() override;
  // A choice of channel status on the card left behind holds nothing back on the new one.
  void CardChanged() override;
  // The version text of 0x5601 and 0x5701: "%2d.%02d" of the high and low byte.
  static std::string VersionText(int value);

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg LRESULT OnControlChanged(WPARAM card, LPARAM id);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnWarnings();
  afx_msg void OnChannelStatus();
  afx_msg void OnRecordSpdif();
  afx_msg void OnRecordMonitor();
  afx_msg void OnPostFader();
  afx_msg void OnPreFader();
  DECLARE_MESSAGE_MAP()

 private:
  void Check(UINT id, bool on);
  int m_warnings = 0;
  // A channel-status choice is written once, then not again until the third tick.
  bool m_guard = false;
  int m_guardTicks = 0;
};

class COutLevels : public CPanelPage {
 public:
  explicit COutLevels(PanelSession& session);
  void Refresh() override;
  // Output n (1 to 8): 0 -10dBV (consumer), 1 +4dBu (professional).
  void SetLevel(int output, int value);

 protected:
  BOOL OnInitDialog() override;
  afx_msg LRESULT OnControlChanged(WPARAM card, LPARAM id);
  afx_msg void OnLevel(UINT id);
  afx_msg void OnAllConsumer();
  afx_msg void OnAllProfessional();
  DECLARE_MESSAGE_MAP()
};
