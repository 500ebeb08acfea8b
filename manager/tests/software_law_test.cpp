// The software pages' law: device status read-outs, the renaming of the
// source lists' items, and the change walk that sends every widget the
// user changed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "software_law.h"

namespace {

// Keeps each Set in call order as a (control, value) pair, so a test can compare the exact
// sequence and not just the final values. Get reports success with 0 for any control.
class SentCard : public CardLink {
 public:
  std::vector<std::pair<int, int>> sets;
  bool Get(int, int* value) override {
    *value = 0;
    return true;
  }
  void Set(int control, int value) override { sets.emplace_back(control, value); }
};

// Hands back the caller's fallback and drops every write, so no stored profile of the machine can
// change what a test sees.
class NoProfile : public ProfileStore {
 public:
  int GetInt(const std::string&, const std::string&, int fallback) override { return fallback; }
  void WriteInt(const std::string&, const std::string&, int) override {}
};

TEST(SoftwareLaw, DeviceStatusByState) {
  struct Case {
    int state;
    bool recording;
    const char* text;
    // COLORREF is laid out 0x00BBGGRR, so 0x0000FF is full red and 0x00A420 is mostly green.
    COLORREF colour;
  } cases[] = {
      {0, true, "     Idle", 0x000000},           {1, false, "     In Use", 0x00A420},
      {2, true, "     Paused", 0x000000},         {3, true, "PCI Bus Underrun", 0x0000FF},
      {3, false, "PCI Bus Overrun", 0x0000FF},    {4, true, "Invalid Source", 0x0000FF},
      {77, false, "Invalid Source", 0x0000FF},    {-1, false, "     Idle", 0x000000},
  };
  for (const Case& c : cases) {
    software_law::Status s = software_law::DeviceStatus(c.state, c.recording);
    EXPECT_STREQ(s.text, c.text) << c.state;
    EXPECT_EQ(s.colour, c.colour) << c.state;
  }
}

// Both directions are covered: the optical flag picks Toslink or S/PDIF, the adat flag ADAT or
// Analog, and a name already changed goes back when its flag is off. Items that start with neither
// word come through untouched even with both flags set.
TEST(SoftwareLaw, RenamesOnlyTheLeadingSourceWord) {
  struct Case {
    const char* text;
    bool optical, adat;
    const char* shown;
  } cases[] = {
      {"S/PDIF 9,10 In", true, false, "Toslink 9,10 In"}, {"Toslink 9,10 In", false, false, "S/PDIF 9,10 In"},
      {"S/PDIF 9,10 In", false, true, "S/PDIF 9,10 In"},  {"Analog 1,2 In", false, true, "ADAT 1,2 In"},
      {"ADAT 7,8 In", false, false, "Analog 7,8 In"},     {"Ch 1,2 Playback", true, true, "Ch 1,2 Playback"},
      {"Monitor", true, true, "Monitor"},
  };
  for (const Case& c : cases) EXPECT_EQ(software_law::RenamedSource(c.text, c.optical, c.adat), c.shown) << c.text;
}

TEST(SoftwareLaw, TheWalkSendsEveryChangedWidgetInItsOrder) {
  SentCard card;
  NoProfile profile;
  CardSettings s(card, profile);
  // Settings and widgets start out equal, so that only the later edits can count as changes.
  for (int p = 0; p < 5; ++p) {
    s[Field(kVolumePlayback1 + p)] = 239;
    s[Field(kEnablePlayback1 + p)] = 1;
  }
  s[kVolumeMaster] = 239;
  s[kMasterMute] = 0;
  software_law::MonitorWidgets w;
  for (int p = 0; p < 5; ++p) {
    w.volumes[p] = 239;
    w.enables[p] = true;
  }
  w.master = 239;

  // A slider moved by the keys, then a click on Enable of pair 3,4: both go out.
  w.volumes[0] = 236;
  w.enables[1] = false;
  software_law::SendChanges(w, s, card);
  // A pair's channels have neighbouring top bytes from 0x41 + 2p: p = 0 gives 0x41 and 0x42, p = 1
  // gives 0x43 and 0x44. Here the low byte 01 goes with volume and 03 with enable.
  std::vector<std::pair<int, int>> want = {{0x41C401, 236}, {0x42C401, 236}, {0x43C403, 0}, {0x44C403, 0}};
  EXPECT_EQ(card.sets, want);
  EXPECT_EQ(s[kVolumePlayback1], 236);
  EXPECT_EQ(s[Field(kEnablePlayback1 + 1)], 0);

  // Nothing differs: nothing is sent.
  card.sets.clear();
  // An empty second walk shows that the first one stored the sent values in the settings;
  // otherwise the same four pairs would go out again.
  software_law::SendChanges(w, s, card);
  EXPECT_TRUE(card.sets.empty());

  // Pair 9,10, the master and the mute (both buses off).
  w.volumes[4] = 0;
  w.master = 100;
  w.mute = true;
  software_law::SendChanges(w, s, card);
  // Mute is inverted on the way out: the setting becomes 1 while both buses are sent 0. The master
  // volume goes to 0x81 alone.
  want = {{0x49C401, 0}, {0x4AC401, 0}, {0x81C401, 100}, {0x81C403, 0}, {0x82C403, 0}};
  EXPECT_EQ(card.sets, want);
  EXPECT_EQ(s[kMasterMute], 1);
}

}  // namespace
