// The settings snapshot: every setting of the current card that the pages
// show, as signed 32-bit fields, read from the card, applied to it as a
// whole, reset to factory values, kept in named presets and partly in the
// card's profile section.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// The card the snapshot describes, as the client library reaches it.
class CardLink {
 public:
  virtual ~CardLink() = default;
  // True when the read is valid (the library's result 1).
  virtual bool Get(int control, int* value) = 0;
  virtual void Set(int control, int value) = 0;
};

// The program's profile: sections of REG_DWORD values.
class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  virtual int GetInt(const std::string& section, const std::string& entry, int fallback) = 0;
  virtual void WriteInt(const std::string& section, const std::string& entry, int value) = 0;
};

enum Field : int {
  kOutput1, kOutput2, kOutput3, kOutput4, kOutput5, kOutput6, kOutput7, kOutput8,  // single list
  kSpdifOutSource, kMeterSource,                                                    // pair list
  kRecord1, kRecord2, kRecord3, kRecord4, kRecord5,                                 // recording list
  kSyncSource,
  kVolumeInput1, kVolumeInput9 = kVolumeInput1 + 8, kVolumeMaster,
  kVolumePlayback1, kVolumePlayback5 = kVolumePlayback1 + 4,
  kEnableInput1, kEnableInput9 = kEnableInput1 + 8, kMasterMute,
  kEnablePlayback1, kEnablePlayback5 = kEnablePlayback1 + 4,
  kPanInput1, kPanInput8 = kPanInput1 + 7,
  kPanPlayback1, kPanPlayback5 = kPanPlayback1 + 4,
  kMonoVolume, kMetersPeakMode, kSpdifStatus, kAnalogLevels, kSpdifInputSource, kInputPlugs, kOpticalOutput,
  kWarnRateMismatch, kMtcGenerate, kMtcAdatRate, kMtcDropFrame, kMtcFrameRate, kMiraOptions,
  kAsioMasterCard, kAsioBuffer, kAsioSampleSize,
  kFieldCount
};

// The string ids of the source lists' entries.
inline constexpr int kSingleListIds = 62000;  // 24 entries
inline constexpr int kPairListIds = 62100;    // 13 entries
inline constexpr int kSyncSourceIds = 62200;  // 6 entries

class CardSettings {
 public:
  CardSettings(CardLink& card, ProfileStore& profile) : card_(card), profile_(profile) {}

  int& operator[](Field f) { return fields_[f]; }
  int operator[](Field f) const { return fields_[f]; }

  // The profile section of the current card's options ("1:Quen Alto").
  void SetSection(const std::string& section) { section_ = section; }
  const std::string& Section() const { return section_; }

  void ReadCardSettings();
  void ApplyCardSettings();
  void ApplyRouting();
  void ApplySyncSource();
  void ReloadCardSettings();
  void LoadFactoryDefaults();
  void SaveCardOptions();
  void RecallPreset(const std::string& name);
  void StorePreset(const std::string& name);
  // What a preset holds (its defaults for the values it lacks), in store
  // order, and those values written under a name: a preset copied or
  // renamed without passing through the snapshot.
  std::vector<int> StoredPreset(const std::string& name);
  void StorePresetValues(const std::string& name, const std::vector<int>& values);

  // The source code the card takes for a list entry's string id (0 for any other id).
  static int RoutingSourceCode(int stringId);
  // The list index a source code or pair code reads back as.
  static int SingleIndexOfCode(int code);
  static int PairIndexOfWord(int word);
  static int RecordIndexOfWord(int word);
  static int SyncIndexOfClock(int clock);
  static int ClockOfSyncIndex(int index);

  // The preset value names, in the order they are stored (74).
  static int PresetValueCount();

 private:
  // The word a routing or clock control held when it was read, and the
  // fields it gave; while the user has not changed those fields the word is
  // sent back as it was, so a card is not rewritten by merely being shown.
  struct ReadBack {
    std::optional<int> word;
    int first = -1, second = -1;
  };
  int RoutingWord(int control, Field high, Field low);
  int PairWord(int control, Field f, int stringId);

  CardLink& card_;
  ProfileStore& profile_;
  std::array<int, kFieldCount> fields_{};
  std::string section_;
  std::array<ReadBack, 16> read_{};  // 0..3 outputs, 4 S/PDIF out, 5 meter, 6..10 recording, 11 sync
};
