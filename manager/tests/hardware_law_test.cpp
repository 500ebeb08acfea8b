// The hardware pages' decisions: what the change walk sends, how list items
// are retitled, the digital input's pictures and text as the status word
// changes, and the Quen Mira's TDIF channel status texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware_law.h"

namespace {

using hardware_law::ControlWrite;
using hardware_law::MixWidgets;
using hardware_law::WhenUnchanged;

// Fails reads without touching the output and drops writes. The walk's result is checked from the
// list it returns, so no log is needed here.
class NoCard : public CardLink {
 public:
  bool Get(int, int*) override { return false; }
  void Set(int, int) override {}
};

// Answers with the caller's fallback, as a profile with no entries would.
class NoProfile : public ProfileStore {
 public:
  int GetInt(const std::string&, const std::string&, int fallback) override { return fallback; }
  void WriteInt(const std::string&, const std::string&, int) override {}
};

// One row of the walk test: `change` edits widgets that start equal to the snapshot, and `sent` is
// the exact list of writes expected, order included.
struct WalkCase {
  const char* what;
  void (*change)(MixWidgets&);
  bool centreMasterPan;
  WhenUnchanged rule;
  std::vector<ControlWrite> sent;
};

// The rule for an unchanged walk counts only when no widget differs: the rows that pass SendMute
// along with a change expect no extra mute pair.
TEST(HardwareLaw, TheChangeWalkSendsEveryWidgetThatDiffersInItsOrder) {
  const WalkCase cases[] = {
      {"a click that changes nothing sends the mute pair", [](MixWidgets&) {}, false, WhenUnchanged::SendMute,
       {{0x81C403, 1}, {0x82C403, 1}}},
      {"a slider event that changes nothing sends nothing", [](MixWidgets&) {}, false, WhenUnchanged::SendNothing, {}},
      {"a slider moved by the keys and then an enable clicked: both",
       [](MixWidgets& w) {
         // Widget i belongs to channel i + 1, whose number is in the control's high byte:
         // volume[0] goes to 0x01C401 and enable[2] to 0x03C403.
         w.volume[0] = 200;
         w.enable[2] = 0;
       },
       false, WhenUnchanged::SendMute, {{0x01C401, 200}, {0x03C403, 0}}},
      {"the digital pair's slider and enable go to both its channels",
       [](MixWidgets& w) {
         // The last widget, index 8, stands for channels 9 and 10, so each change of it makes two
         // writes.
         w.volume[8] = 17;
         w.enable[8] = 0;
       },
       false, WhenUnchanged::SendMute, {{0x09C401, 17}, {0x0AC401, 17}, {0x09C403, 0}, {0x0AC403, 0}}},
      {"the master dial", [](MixWidgets& w) { w.master = 100; }, false, WhenUnchanged::SendNothing, {{0x81C401, 100}}},
      {"the Quen Alto's master dial centres the bus's pan first", [](MixWidgets& w) { w.master = 100; }, true,
       WhenUnchanged::SendNothing, {{0x81C402, 50}, {0x81C401, 100}}},
      {"mute after a differing slider, in walk order",
       [](MixWidgets& w) {
         // The mute is sent inverted, 0 for muted, to both 0x81C403 and 0x82C403.
         w.volume[7] = 0;
         w.mute = 1;
       },
       false, WhenUnchanged::SendMute, {{0x08C401, 0}, {0x81C403, 0}, {0x82C403, 0}}},
  };
  NoCard card;
  NoProfile profile;
  for (const WalkCase& c : cases) {
    // A new snapshot for each row, because the walk stores what it finds and would carry one row's
    // changes into the next.
    CardSettings s(card, profile);
    s.LoadFactoryDefaults();
    MixWidgets now;
    // Copies the snapshot into the widgets, so that the row's `change` is the only difference the
    // walk can find.
    for (int i = 0; i < 9; ++i) {
      now.volume[i] = s[Field(kVolumeInput1 + i)];
      now.enable[i] = s[Field(kEnableInput1 + i)];
    }
    now.master = s[kVolumeMaster];
    now.mute = s[kMasterMute];
    c.change(now);
    EXPECT_EQ(hardware_law::ChangeWalk(s, now, c.centreMasterPan, c.rule), c.sent) << c.what;
    // The snapshot now holds every widget, so a second walk finds nothing.
    EXPECT_TRUE(hardware_law::ChangeWalk(s, now, c.centreMasterPan, WhenUnchanged::SendNothing).empty()) << c.what;
  }
}

// The name is matched at the start without regard to case, and what follows it is kept: "s/pdif 9
// In" becomes "Toslink 9 In". An item that starts otherwise, or is shorter than the name, gives no
// result.
TEST(HardwareLaw, ItemsAreRetitledByTheNameAtTheirStart) {
  struct Case {
    const char* item;
    const char* from;
    const char* to;
    bool whole;
    std::optional<std::string> result;
  } cases[] = {
      {"S/PDIF 9,10 In", "S/PDIF", "Toslink", false, "Toslink 9,10 In"},
      {"S/PDIF 10 In", "S/PDIF", "Toslink", false, "Toslink 10 In"},
      {"Toslink 9 In", "Toslink", "S/PDIF", false, "S/PDIF 9 In"},
      {"S/PDIF", "S/PDIF", "Toslink", true, "Toslink"},
      {"Analog 1,2 In", "Analog", "ADAT", false, "ADAT 1,2 In"},
      {"ADAT 3 In", "ADAT", "Analog", false, "Analog 3 In"},
      {"s/pdif 9 In", "S/PDIF", "Toslink", false, "Toslink 9 In"},
      {"Ch 1 Playback", "S/PDIF", "Toslink", false, std::nullopt},
      {"S/PD", "S/PDIF", "Toslink", false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hardware_law::Retitled(c.item, c.from, c.to, c.whole), c.result) << c.item;
}

TEST(HardwareLaw, TheSignalPicturesFollowTheInputKindAndTheStatusWord) {
  using hardware_law::SignalPictures;
  // Lists the pictures shown in a fixed order, so one string comparison also catches a picture
  // that should have been hidden.
  auto shown = [](const SignalPictures& p) {
    std::string s;
    if (p.coaxialPresent) s += "coaxial ";
    if (p.coaxialAbsent) s += "coaxial-crossed ";
    if (p.opticalPresent) s += "optical ";
    if (p.opticalAbsent) s += "optical-crossed ";
    if (p.adatPresent) s += "adat ";
    if (p.adatAbsent) s += "adat-crossed ";
    return s;
  };
  // One set of pictures goes through all the steps, each starting from what the last one left. The
  // order matters, above all where a picture is expected to stay.
  SignalPictures p;
  hardware_law::ShowInputKind(p, false);
  hardware_law::ShowAdatKind(p, false);
  EXPECT_EQ(shown(p), "coaxial ");
  hardware_law::ShowStatus(p, 0x4);
  EXPECT_EQ(shown(p), "coaxial-crossed ") << "bit 2: the digital input carries nothing";
  hardware_law::ShowStatus(p, 0x8);
  EXPECT_EQ(shown(p), "coaxial ") << "bit 3 changes nothing with analog inputs";
  hardware_law::ShowInputKind(p, true);
  hardware_law::ShowStatus(p, 0x4);
  EXPECT_EQ(shown(p), "optical-crossed ");
  // Bit 2 is clear here, which would normally bring the plain optical picture back; bit 15 holds
  // the crossed one until a status without it arrives.
  hardware_law::ShowStatus(p, 0x8000);
  EXPECT_EQ(shown(p), "optical-crossed ") << "while the cable fails the digital pictures stay";
  hardware_law::ShowStatus(p, 0);
  EXPECT_EQ(shown(p), "optical ");
  hardware_law::ShowAdatKind(p, true);
  // Bits 15 and 3 together: the optical picture stays as it was while the ADAT one becomes
  // crossed.
  hardware_law::ShowStatus(p, 0x8008);
  EXPECT_EQ(shown(p), "optical adat-crossed ") << "the ADAT picture follows bit 3 whatever bit 15 says";
  hardware_law::ShowStatus(p, 0);
  EXPECT_EQ(shown(p), "optical adat ");

  EXPECT_EQ(hardware_law::SignalTextId(0x4), 62519);
  EXPECT_EQ(hardware_law::SignalTextId(0), 62520);
  // With bit 15 set there is no text id, even though bit 2 is set too.
  EXPECT_EQ(hardware_law::SignalTextId(0x8004), std::nullopt);
}

// In these rows bits 16 and 17 go with the rate: both set is undefined, 17 alone 48 kHz, 16 alone
// 44.1 kHz, neither 32 kHz. Bit 18 is set only in the row with emphasis, 0x00060000.
TEST(HardwareLaw, TheMirasTdifChannelStatus) {
  struct Case {
    int status;
    const char* rate;
    const char* emphasis;
  } cases[] = {
      {0x00030000, "Undefined", "OFF"},
      {0x00060000, "48 kHz", "ON"},
      {0x00018000, "44.1 kHz", "OFF"},
      {0, "32 kHz", "OFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hardware_law::FormatRateText(c.status), c.rate) << std::hex << c.status;
    EXPECT_EQ(hardware_law::EmphasisText(c.status), c.emphasis) << std::hex << c.status;
  }
}

}  // namespace
