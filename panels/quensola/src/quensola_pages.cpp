// The QuenSola panel's Advanced dialog data and its Output Levels page's time-code generator.
#include "quensola_pages.h"

#include <map>

namespace quensola {

const AdvancedPanel& QuenSolaAdvancedPanel(int cardType) {
  static std::map<int, AdvancedPanel> panels;
  int key = cardType == 1 || cardType == 3 ? cardType : 6;
  auto [it, added] = panels.try_emplace(key);
  if (added) {
    AdvancedPanel& p = it->second;
    p = NovaAdvancedPanel([](PanelSession& s) { return std::make_unique<CGener>(s, kGeneralPage); },
                          [](PanelSession& s) { return std::make_unique<CTimeCodeOutLevels>(s); });
    p.tabs[0].emptyTemplate = kGeneralPage.templateId;
    const char* model = key == 1 ? "Quen Alto" : key == 3 ? "Quen Alto+" : "Quen Sola";
    const char* pairs[] = {"1,2   ", "3,4   ", "5,6   ", "7,8   ", "9,10  "};
    for (size_t i = 0; i < p.soft.labels.size() && i < 5; ++i) p.soft.labels[i].second = std::string(pairs[i]) + model;
  }
  return it->second;
}

int FrameButtonOf(int framesPerSecond, int dropFrame) {
  if (framesPerSecond == 25) return 1;
  if (framesPerSecond == 30) return dropFrame != 0 ? 2 : 3;
  return 0;
}

void FrameFormatOf(int button, int* framesPerSecond, int* dropFrame) {
  static const int kRates[] = {24, 25, 30, 30}, kDrop[] = {0, 0, 1, 0};
  button = button < 0 || button > 3 ? 0 : button;
  *framesPerSecond = kRates[button];
  *dropFrame = kDrop[button];
}

// ---- Output Levels' time-code generator ----

BEGIN_MESSAGE_MAP(CTimeCodeOutLevels, COutLevels)
  ON_BN_CLICKED(IDC_MTC_ON, OnMtcOn)
  ON_BN_CLICKED(IDC_MTC_OFF, OnMtcOff)
  ON_CBN_SELENDOK(IDC_ADAT_RATE, OnAdatRate)
  ON_COMMAND_RANGE(IDC_FRAMES_FIRST, IDC_FRAMES_FIRST + 3, OnMtcFormat)
END_MESSAGE_MAP()

void CTimeCodeOutLevels::Refresh() {
  ShowGenerator();
  ShowFrameFormat();
  ShowLevels();
}

void CTimeCodeOutLevels::ShowGenerator() {
  int value = 0;
  if (Get(0x2A0A, &value)) CheckRadioButton(IDC_MTC_ON, IDC_MTC_OFF, value != 0 ? IDC_MTC_ON : IDC_MTC_OFF);
  if (Get(0x2A0B, &value)) SendDlgItemMessage(IDC_ADAT_RATE, CB_SETCURSEL, value == 4410000 ? 0 : 1, 0);
}

void CTimeCodeOutLevels::ShowFrameFormat() {
  int rate = 0, drop = 0;
  if (!Get(0x2A0D, &rate)) return;
  if (rate == 30) Get(0x2A0C, &drop);
  CheckRadioButton(IDC_FRAMES_FIRST, IDC_FRAMES_FIRST + 3, IDC_FRAMES_FIRST + FrameButtonOf(rate, drop));
}

void CTimeCodeOutLevels::OnMtcOn() {
  Set(0x2A0A, 1);
  CheckRadioButton(IDC_MTC_ON, IDC_MTC_OFF, IDC_MTC_ON);
}

void CTimeCodeOutLevels::OnMtcOff() {
  Set(0x2A0A, 0);
  CheckRadioButton(IDC_MTC_ON, IDC_MTC_OFF, IDC_MTC_OFF);
}

void CTimeCodeOutLevels::OnAdatRate() {
  int entry = static_cast<int>(SendDlgItemMessage(IDC_ADAT_RATE, CB_GETCURSEL, 0, 0));
  Set(0x2A0B, entry == 0 ? 4410000 : 4800000);
}

void CTimeCodeOutLevels::OnMtcFormat(UINT id) {
  int rate = 24, drop = 0;
  FrameFormatOf(static_cast<int>(id - IDC_FRAMES_FIRST), &rate, &drop);
  Set(0x2A0D, rate);
  Set(0x2A0C, drop);
}

void CTimeCodeOutLevels::ControlChanged(int id) {
  if (id == 0x2A0A || id == 0x2A0B) ShowGenerator();
  if (id == 0x2A0C || id == 0x2A0D) ShowFrameFormat();
  COutLevels::ControlChanged(id);
}

}  // namespace quensola
