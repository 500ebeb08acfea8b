// The settings snapshot: the source laws, the order and values of an apply,
// reads that fail, cards whose settings the lists cannot show, factory
// values and presets.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "card_settings.h"

namespace {

// Stands in for the card in memory: `values` is what it holds, `failing` names the controls whose
// reads fail, and `sets` logs the writes in order. A write changes `values` as well, so a later
// read returns it.
class FakeCard : public CardLink {
 public:
  std::map<int, int> values;
  std::set<int> failing;
  std::vector<std::pair<int, int>> sets;
  bool Get(int control, int* value) override {
    // Checked before the lookup, so a control listed in both `failing` and `values` still fails.
    // The output is overwritten on purpose: a caller that ignores the false result would pick up
    // the 3.
    if (failing.count(control)) {
      *value = 3;  // what a failed read leaves behind
      return false;
    }
    // A control nobody set reads as 0 and succeeds. A test that reads the whole card therefore
    // gets 0 for whatever it did not list, not a failure.
    auto it = values.find(control);
    *value = it == values.end() ? 0 : it->second;
    return true;
  }
  void Set(int control, int value) override {
    sets.emplace_back(control, value);
    values[control] = value;
  }
  // Returns the value written to a control and expects exactly one write of it in the whole log.
  // With none it returns -1 after recording the failure. A test that applies twice has to clear
  // `sets` in between.
  int sent(int control) const {
    int last = -1, count = 0;
    for (auto& [c, v] : sets)
      if (c == control) last = v, ++count;
    EXPECT_EQ(count, 1) << std::hex << control << " sent once";
    return last;
  }
};

class MapProfile : public ProfileStore {
 public:
  // Keyed by section and entry name, so tests can look at one card's options or count the entries
  // of one preset.
  std::map<std::pair<std::string, std::string>, int> values;
  int GetInt(const std::string& s, const std::string& e, int fallback) override {
    auto it = values.find({s, e});
    return it == values.end() ? fallback : it->second;
  }
  void WriteInt(const std::string& s, const std::string& e, int v) override { values[{s, e}] = v; }
};

class Snapshot : public ::testing::Test {
 protected:
  FakeCard card;
  MapProfile profile;
  // Members are constructed in declaration order, so this one has to stay below the card and the
  // profile it is given.
  CardSettings settings{card, profile};
  void SetUp() override { settings.SetSection("1:Quen Alto"); }
};

TEST(SourceLaws, EveryListEntryReadsBackAsItselfAndTheWordsOfTheEdgeCases) {
  for (int i = 0; i < 24; ++i)
    EXPECT_EQ(CardSettings::SingleIndexOfCode(CardSettings::RoutingSourceCode(kSingleListIds + i)), i) << i;
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(CardSettings::PairIndexOfWord(CardSettings::RoutingSourceCode(kPairListIds + i)), i) << i;
  // The record list has 8 entries: 0 to 4 are the first five of the pair list, 5 to 7 are its
  // entries 10 to 12. For i = 5 the id is pair entry 10, whose word 0x1819 has record index 5 and
  // pair index 10, as the table below repeats.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(CardSettings::RecordIndexOfWord(CardSettings::RoutingSourceCode(kPairListIds + (i < 5 ? i : i + 5))), i) << i;
  // Only the trip from index to clock and back is exact. Index 3 gives clock 0, which reads back
  // as 3, but clock 4 is also shown as 3, so the index alone cannot restore it.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CardSettings::SyncIndexOfClock(CardSettings::ClockOfSyncIndex(i)), i) << i;
  struct Word {
    int (*law)(int);
    int word, index;
  };
  const Word words[] = {
      {CardSettings::SingleIndexOfCode, 0x1C, 22}, {CardSettings::SingleIndexOfCode, 0x18, 20},
      {CardSettings::PairIndexOfWord, 0x1B1B, 12}, {CardSettings::PairIndexOfWord, 0x1819, 10},
      {CardSettings::PairIndexOfWord, 0x0C0D, 5},  {CardSettings::RecordIndexOfWord, 0x1C1D, 6},
      {CardSettings::RecordIndexOfWord, 0x1819, 5}, {CardSettings::SyncIndexOfClock, 4, 3},
  };
  for (const Word& w : words) EXPECT_EQ(w.law(w.word), w.index) << std::hex << w.word;
  EXPECT_EQ(CardSettings::RoutingSourceCode(kSingleListIds), 0);
  // An id outside the lists gives 0, the same code as the first single source, so the result does
  // not tell the two apart.
  EXPECT_EQ(CardSettings::RoutingSourceCode(12345), 0);
  EXPECT_EQ(CardSettings::ClockOfSyncIndex(3), 0);
}

TEST_F(Snapshot, FactoryValuesApplyInOrderAndTheOptionsGoToTheCardsSection) {
  settings.LoadFactoryDefaults();
  settings[kOutput1] = 0;
  settings[kOutput2] = 1;
  settings.ApplyCardSettings();
  // Fatal, because the loop below indexes the first 12 writes.
  ASSERT_GE(card.sets.size(), 12u);
  std::vector<int> first;
  for (size_t i = 0; i < 12; ++i) first.push_back(card.sets[i].first);
  // The eleven routing words come first, without 0xFFC506 and 0xFFC50C, and then the clock.
  EXPECT_EQ(first, (std::vector<int>{0xFFC501, 0xFFC502, 0xFFC503, 0xFFC504, 0xFFC505, 0xFFC507, 0xFFC508, 0xFFC509,
                                     0xFFC50A, 0xFFC50B, 0xFFC50D, 0x2601}));
  struct Sent {
    int control, value;
  };
  // A routing word of two outputs has the odd output's code in the high byte: outputs 1 and 2 at
  // list entries 0 and 1 make 0x0001. An unmuted master is sent as 1 to 0x81C403 and 0x82C403.
  const Sent sent[] = {{0xFFC501, 0x0001}, {0xFFC502, 0x0E0F}, {0xFFC505, 0x1415}, {0xFFC50D, 0x0C0D},
                       {0xFFC507, 0x0001}, {0xFFC50B, 0x0809}, {0x2601, 1},        {0x01C401, 239},
                       {0x0AC401, 239},    {0x81C401, 239},    {0x42C401, 239},    {0x4AC401, 239},
                       {0x81C403, 1},      {0x82C403, 1},      {0x01C402, 0},      {0x02C402, 100},
                       {0x09C402, 0},      {0x0AC402, 100},    {0xFF8501, 1},      {0xFF8503, 1},
                       {0xFF9600, 1},      {0x2A01, 512}};
  for (const Sent& s : sent) EXPECT_EQ(card.sent(s.control), s.value) << std::hex << s.control;
  EXPECT_EQ(card.sets.back().first, 0x2B01);
  // The count in a map is 0 or 1, so this shows that the entry was written under the card's
  // section, not which value it got.
  EXPECT_EQ(profile.values.count({"1:Quen Alto", "SMPTE Frame Rate"}), 1u);
  EXPECT_EQ(profile.values.count({"1:Quen Alto", "Mono Volume"}), 1u);
}

TEST_F(Snapshot, AReadThatFailsLeavesItsField) {
  // Gives the fields known values first, so that one whose read fails can be recognised by its
  // factory value afterwards.
  settings.LoadFactoryDefaults();
  card.values = {{0x2801, 1}, {0x81C403, 0}, {0x02C401, 17}, {0xFFC501, 0x1C18}, {0xFF8501, 0}};
  card.failing = {0x01C401, 0x2A01, 0xFFC502, 0x2601};
  settings.ReadCardSettings();
  EXPECT_EQ(settings[kVolumeInput1], 239) << "not the 3 the failed read left";
  EXPECT_EQ(settings[kAsioBuffer], 512);
  EXPECT_EQ(settings[Field(kVolumeInput1 + 1)], 17);
  EXPECT_EQ(settings[kSpdifStatus], 1);
  EXPECT_EQ(settings[kMasterMute], 1) << "0x81C403 at 0 means muted";
  EXPECT_EQ(settings[kSpdifInputSource], 1) << "0xFF8501 at 0 means optical";
  // One word fills two fields: 0x1C18 splits into 0x1C, list entry 22, and 0x18, entry 20.
  EXPECT_EQ(settings[kOutput1], 22);
  EXPECT_EQ(settings[kOutput2], 20);
  // The read of 0xFFC502 failed, so output 3 keeps its factory entry.
  EXPECT_EQ(settings[kOutput3], 12);
  EXPECT_EQ(settings[kSyncSource], 2);
}

TEST_F(Snapshot, ShowingACardWritesBackWhatItsListsCannotShowUntilTheUserChangesIt) {
  // A clock at 96 kHz and routing codes no list has (10, and pair code 0x0A0B).
  card.values = {{0x2601, 4}, {0xFFC501, 0x0A01}, {0xFFC505, 0x0A0B}, {0xFFC507, 0x0A0B}};
  settings.LoadFactoryDefaults();
  settings.ReadCardSettings();
  EXPECT_EQ(settings[kSyncSource], 3) << "shown as Internal 32kHz";
  // The snapshot has to remember the raw codes it read. Index 3 by itself would send clock 0 and
  // change a card that was only being shown.
  settings.ApplyCardSettings();
  EXPECT_EQ(card.sent(0x2601), 4);
  EXPECT_EQ(card.sent(0xFFC501), 0x0A01);
  EXPECT_EQ(card.sent(0xFFC505), 0x0A0B);
  EXPECT_EQ(card.sent(0xFFC507), 0x0A0B);

  // Without this the second apply's writes would be counted together with the first's, and `sent`
  // would fail.
  card.sets.clear();
  settings[kSyncSource] = 1;
  // Changes only the low byte of the word, so 0x0A01 becomes 0x0A03. Record entry 6 below replaces
  // its whole word with 0x1C1D, as both halves belong to one field.
  settings[kOutput2] = 3;
  settings[kRecord1] = 6;
  settings.ApplyRouting();
  settings.ApplySyncSource();
  EXPECT_EQ(card.sent(0x2601), 2);
  EXPECT_EQ(card.sent(0xFFC501), 0x0A03) << "the output the user left keeps its code";
  EXPECT_EQ(card.sent(0xFFC507), 0x1C1D);

  // Factory values are sent as they are.
  card.sets.clear();
  // Loading the factory values also drops the codes remembered from the read; otherwise 4 and 0x0A
  // in the output word would go out again.
  settings.LoadFactoryDefaults();
  settings.ApplyCardSettings();
  EXPECT_EQ(card.sent(0x2601), 1);
  EXPECT_EQ(card.sent(0xFFC501), 0x0C0D);
}

TEST_F(Snapshot, RestoreDefaultsKeepsPeakModeTimeCodeAndTheMiraSwapBit) {
  settings[kMetersPeakMode] = 1;
  settings[kMtcFrameRate] = 2;
  // Bit 3 survives the restore and the low three bits become 001: 0x0E (1110) gives 9 (1001), and
  // 0x06 (0110) further down gives 1.
  settings[kMiraOptions] = 0x0E;
  settings[kMasterMute] = 1;
  settings.LoadFactoryDefaults();
  EXPECT_EQ(settings[kMetersPeakMode], 1);
  EXPECT_EQ(settings[kMtcFrameRate], 2);
  EXPECT_EQ(settings[kMiraOptions], 9);
  EXPECT_EQ(settings[kMasterMute], 0);
  settings[kMiraOptions] = 0x06;
  settings.LoadFactoryDefaults();
  EXPECT_EQ(settings[kMiraOptions], 1);
}

TEST_F(Snapshot, PresetsStoreEverySettingAndRecallWithTheirDefaults) {
  // The number of entries a preset stores. A setting added to or removed from presets changes it
  // here and in both counts below.
  EXPECT_EQ(CardSettings::PresetValueCount(), 74);
  settings.LoadFactoryDefaults();
  settings[kVolumeMaster] = 100;
  settings[kMtcGenerate] = 1;
  settings.StorePreset("Live");
  size_t stored = 0;
  for (auto& [key, v] : profile.values) stored += key.first == "Presets\\Live";
  EXPECT_EQ(stored, 74u);
  EXPECT_EQ((profile.values[{"Presets\\Live", "Volume Master"}]), 100);

  // Moves the snapshot away from what was stored, so the recall has something to bring back.
  settings[kVolumeMaster] = 5;
  settings[kMtcGenerate] = 0;
  // Makes a preset that lacks one entry; the recall has to fill it with the preset default, which
  // differs from the factory value 0.
  profile.values.erase({"Presets\\Live", "Volume Enable Master"});
  settings.RecallPreset("Live");
  EXPECT_EQ(settings[kVolumeMaster], 100);
  EXPECT_EQ(settings[kMasterMute], 1) << "a preset without it recalls the master as off";
  EXPECT_EQ(settings[kMtcGenerate], 0) << "what an apply never sends stays as the card has it";
  // A name with no entries is no error: each value falls back to its default.
  settings.RecallPreset("Nothing stored");
  EXPECT_EQ(settings[kOutput1], 10);
  EXPECT_EQ(settings[kAsioBuffer], 512);

  // Copied under another name as stored (defaults for what it lacks), the
  // snapshot untouched.
  settings[kVolumeMaster] = 7;
  // Reads the stored values and writes them under the new name without passing through the
  // snapshot, whose master volume of 7 must not end up in the copy.
  settings.StorePresetValues("Renamed", settings.StoredPreset("Live"));
  EXPECT_EQ(settings[kVolumeMaster], 7);
  EXPECT_EQ((profile.values[{"Presets\\Renamed", "Volume Master"}]), 100);
  // The entry erased from "Live" is written out in the copy with its default. It holds 1 for a
  // muted master, like the field.
  EXPECT_EQ((profile.values[{"Presets\\Renamed", "Volume Enable Master"}]), 1);
  // Comes from the stored preset: the snapshot has this setting at 0 since the change above.
  EXPECT_EQ((profile.values[{"Presets\\Renamed", "Generate MIDI Time Code"}]), 1);
  size_t copied = 0;
  for (auto& [key, v] : profile.values) copied += key.first == "Presets\\Renamed";
  EXPECT_EQ(copied, 74u);
}

}  // namespace
