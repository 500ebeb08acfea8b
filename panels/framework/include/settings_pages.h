// The panels' own pages of the Advanced dialog: General (card-wide options)
// and Output Levels (the reference level of the analog outputs). Each opens
// a connection of its own for the service's notifications, pointed at the
// panel's card; every read and write goes through the main view's client id
// and current card. A panel passes the identifiers of its templates; the
// defaults are those of the Nova panel.
#pragma once

#include "panel_page.h"

inline constexpr UINT WM_GENERAL_CHANGED = 0x7407, WM_OUTPUT_LEVELS_CHANGED = 0x7409;  // wParam card, lParam identifier

// The General page's template and controls.
struct GeneralPageIds {
  UINT templateId = 107;
  // Check box; list of "Consumer", "Professional" (0: none, and no timer).
  UINT warnings = 1161, channelStatus = 1162;
  UINT driverVersion = 1168, dspVersion = 1169;  // single-line list boxes
  // The recording source of channels 9 and 10 and the input meters' point
  // (radio buttons); 0 where the page has no such choice.
  UINT recordSpdif = 1019, recordMonitor = 1020, postFader = 1021, preFader = 1022;
  // Enter neither closes the dialog nor presses a button: it puts the focus on the page.
  bool enterFocusesPage = true;
  UINT message = WM_GENERAL_CHANGED;  // of the page's own connection
  // The output level of the playback channels, 0x2E01 (radio buttons: 1
  // +4dBu, 0 -10dBV); 0 where the page has no such choice.
  UINT plus4 = 0, minus10 = 0;
};

// The Output Levels page's template and its eight pairs of radio buttons:
// output n (1 to 8) is -10dBV at firstLevel + 2(n-1), +4dBu one above it.
struct OutputLevelsIds {
  UINT templateId = 132;
  UINT firstLevel = 1000, allConsumer = 1016, allProfessional = 1017;
  // Where the levels are kept: 0, one control per output ((0x40 + n) << 16 | 0x2E01,
  // bit 0); otherwise this control's word, bit n-1 for output n.
  int levelWord = 0;
};

class CGener : public CPanelPage {
 public:
  explicit CGener(PanelSession& session, const GeneralPageIds& ids = {});
  // Shows the card's settings: warnings, channel status, recording source, meters.
  void Refresh() override;
  // A choice of channel status on the card left behind holds nothing back on the new one.
  void CardChanged() override;
  // The version text of 0x5601 and 0x5701: "%2d.%02d" of the high and low byte.
  static std::string VersionText(int value);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnControlChanged(WPARAM card, LPARAM id);
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void OnWarnings();
  void OnOutputLevel(int value);
  void OnChannelStatus();
  void OnRecordSource(bool spdif);
  void OnMeterPoint(int value);
  void Check(UINT id, bool on);
  GeneralPageIds m_ids;
  int m_warnings = 0;
  // A channel-status choice is written once, then not again until the third tick.
  int m_guardTicks = 0;
};

class COutLevels : public CPanelPage {
 public:
  explicit COutLevels(PanelSession& session, const OutputLevelsIds& ids = {});
  void Refresh() override;
  // Output n (1 to 8): 0 -10dBV (consumer), 1 +4dBu (professional).
  void SetLevel(int output, int value);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg LRESULT OnControlChanged(WPARAM card, LPARAM id);
  // A notification about the panel's card; a page that shows more overrides it.
  virtual void ControlChanged(int id);
  void ShowLevels();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowLevel(int output, int value);
  OutputLevelsIds m_ids;
};
