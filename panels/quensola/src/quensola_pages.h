// The QuenSola panel's pages of the Advanced dialog: General (template 102)
// and Output Levels (template 132, with the ADAT MIDI time-code generator),
// and the dialog's data for a card type (its Software page's pair labels).
#pragma once

#include "advanced_dialog.h"
#include "settings_pages.h"

namespace quensola {

const AdvancedPanel& QuenSolaAdvancedPanel(int cardType);

// The time-code frame format: the button (0-3) a rate and drop flag show,
// and the rate and flag a button writes.
int FrameButtonOf(int framesPerSecond, int dropFrame);
void FrameFormatOf(int button, int* framesPerSecond, int* dropFrame);

// The General page: warnings, channel status and the versions only.
inline constexpr GeneralPageIds kGeneralPage{102, 1164, 1165, 1166, 1167, 0, 0, 0, 0, false};
// The output levels are the bits of control 0xFF8400.
inline constexpr OutputLevelsIds kOutputLevelsPage{132, 1000, 1016, 1017, 0xFF8400};

inline constexpr UINT IDC_MTC_ON = 1144, IDC_MTC_OFF = 1145, IDC_ADAT_RATE = 1146, IDC_FRAMES_FIRST = 1147;

// Output Levels with the time-code generator: on or off, its ADAT rate and its frame format.
class CTimeCodeOutLevels : public COutLevels {
 public:
  explicit CTimeCodeOutLevels(PanelSession& session) : COutLevels(session, kOutputLevelsPage) {}
  void Refresh() override;

 protected:
  afx_msg void OnMtcOn();
  afx_msg void OnMtcOff();
  afx_msg void OnAdatRate();
  afx_msg void OnMtcFormat(UINT id);
  void ControlChanged(int id) override;
  DECLARE_MESSAGE_MAP()

 private:
  void ShowGenerator();
  void ShowFrameFormat();
};

}  // namespace quensola
