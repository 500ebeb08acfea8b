/*
 * Moves the settings snapshot between a card, the profile and named presets. ReadCardSettings
 * turns control values into fields, and ApplyCardSettings turns the fields back into controls and
 * saves some of them in the profile. Routing and clock values pass through conversions between
 * device codes and list indexes; since several codes can share an index, read_ keeps the original
 * word and the apply methods prefer it while the field is unchanged. Presets and factory defaults
 * change only the fields, so nothing reaches the card until an apply method runs. SetSection must
 * name the card's section before a read or a full apply.
 */
#include "card_settings.h"

#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kVolume = 0xC401, kPan = 0xC402, kEnable = 0xC403;
// The channel sits above the low 16 bits, which hold the kind of setting: channel 1 volume is
// 0x1C401.
constexpr int Mix(int channel, int what) { return channel << 16 | what; }
// Pairs count from 0 and take two channels each from 0x41 up: pair 1 is 0x43, with its second
// channel at 0x44.
constexpr int Playback(int pair, int second, int what) { return Mix(0x41 + 2 * pair + second, what); }

constexpr int kRoutingOutputs = 0xFFC501;  // .. 0xFFC504, two outputs each
constexpr int kRoutingSpdifOut = 0xFFC505;
constexpr int kRoutingRecord = 0xFFC507;  // .. 0xFFC50B
constexpr int kRoutingMeter = 0xFFC50D;
constexpr int kClock = 0x2601;

// Places in read_; outputs use 0 to 3 directly. The five recording words fill 6 to 10, so the sync
// slot must stay behind them.
constexpr int kSpdifOut = 4, kMeter = 5, kRecordSlot = 6, kSyncSlot = 11;

// One row ties a stored value's name to its field. The row's position is also its index in the
// vectors of StoredPreset and StorePresetValues, so both must walk the table in the same order.
// Renaming a row cuts it off from values already stored.
struct PresetValue {
  const char* name;
  Field field;
  int fallback;
};

// The preset value names and their defaults for a preset that lacks one.
const PresetValue kPresetValues[] = {
    {"Analog 1 In", kOutput1, 10}, {"Analog 2 In", kOutput2, 11}, {"Analog 3 In", kOutput3, 12},
    {"Analog 4 In", kOutput4, 13}, {"Analog 5 In", kOutput5, 14}, {"Analog 6 In", kOutput6, 15},
    {"Analog 7 In", kOutput7, 16}, {"Analog 8 In", kOutput8, 17}, {"S/PDIF 9,10 In", kSpdifOutSource, 9},
    {"Monitor", kMeterSource, 5}, {"Ch 1,2 Playback", kRecord1, 0}, {"Ch 3,4 Playback", kRecord2, 1},
    {"Ch 5,6 Playback", kRecord3, 2}, {"Ch 7,8 Playback", kRecord4, 3}, {"Ch 9,10 Playback", kRecord5, 4},
    {"Sync Source", kSyncSource, 2},
    {"Volume Analog 1", Field(kVolumeInput1 + 0), 239}, {"Volume Analog 2", Field(kVolumeInput1 + 1), 239},
    {"Volume Analog 3", Field(kVolumeInput1 + 2), 239}, {"Volume Analog 4", Field(kVolumeInput1 + 3), 239},
    {"Volume Analog 5", Field(kVolumeInput1 + 4), 239}, {"Volume Analog 6", Field(kVolumeInput1 + 5), 239},
    {"Volume Analog 7", Field(kVolumeInput1 + 6), 239}, {"Volume Analog 8", Field(kVolumeInput1 + 7), 239},
    {"Volume S/PDIF", kVolumeInput9, 239}, {"Volume Master", kVolumeMaster, 239},
    {"Volume Ch 1,2", Field(kVolumePlayback1 + 0), 239}, {"Volume Ch 3,4", Field(kVolumePlayback1 + 1), 239},
    {"Volume Ch 5,6", Field(kVolumePlayback1 + 2), 239}, {"Volume Ch 7,8", Field(kVolumePlayback1 + 3), 239},
    {"Volume Ch 9,10", Field(kVolumePlayback1 + 4), 239},
    {"Volume Enable Analog 1", Field(kEnableInput1 + 0), 1}, {"Volume Enable Analog 2", Field(kEnableInput1 + 1), 1},
    {"Volume Enable Analog 3", Field(kEnableInput1 + 2), 1}, {"Volume Enable Analog 4", Field(kEnableInput1 + 3), 1},
    {"Volume Enable Analog 5", Field(kEnableInput1 + 4), 1}, {"Volume Enable Analog 6", Field(kEnableInput1 + 5), 1},
    {"Volume Enable Analog 7", Field(kEnableInput1 + 6), 1}, {"Volume Enable Analog 8", Field(kEnableInput1 + 7), 1},
    {"Volume Enable S/PDIF", kEnableInput9, 1}, {"Volume Enable Master", kMasterMute, 1},
    {"Volume Enable Ch 1,2", Field(kEnablePlayback1 + 0), 1}, {"Volume Enable Ch 3,4", Field(kEnablePlayback1 + 1), 1},
    {"Volume Enable Ch 5,6", Field(kEnablePlayback1 + 2), 1}, {"Volume Enable Ch 7,8", Field(kEnablePlayback1 + 3), 1},
    {"Volume Enable Ch 9,10", Field(kEnablePlayback1 + 4), 1},
    {"Pan Analog 1", Field(kPanInput1 + 0), 50}, {"Pan Analog 2", Field(kPanInput1 + 1), 50},
    {"Pan Analog 3", Field(kPanInput1 + 2), 50}, {"Pan Analog 4", Field(kPanInput1 + 3), 50},
    {"Pan Analog 5", Field(kPanInput1 + 4), 50}, {"Pan Analog 6", Field(kPanInput1 + 5), 50},
    {"Pan Analog 7", Field(kPanInput1 + 6), 50}, {"Pan Analog 8", Field(kPanInput1 + 7), 50},
    {"Pan Ch 1,2", Field(kPanPlayback1 + 0), 50}, {"Pan Ch 3,4", Field(kPanPlayback1 + 1), 50},
    {"Pan Ch 5,6", Field(kPanPlayback1 + 2), 50}, {"Pan Ch 7,8", Field(kPanPlayback1 + 3), 50},
    {"Pan Ch 9,10", Field(kPanPlayback1 + 4), 50},
    {"Mono Volume", kMonoVolume, 0}, {"Meters Peak Mode", kMetersPeakMode, 1},
    {"S/PDIF Status Bit", kSpdifStatus, 0}, {"Analog I/O Levels", kAnalogLevels, 0},
    {"S/PDIF Input Source", kSpdifInputSource, 0}, {"Input Plugs Selection", kInputPlugs, 1},
    {"Optical Output Source", kOpticalOutput, 1}, {"Warn on Internal Sample Rate Mismatch", kWarnRateMismatch, 0},
    {"Generate MIDI Time Code", kMtcGenerate, 0}, {"Nominal ADAT Rate", kMtcAdatRate, 0},
    {"Drop Frame", kMtcDropFrame, 0}, {"SMPTE Frame Rate", kMtcFrameRate, 3},
    {"ASIO Master Card", kAsioMasterCard, 0}, {"ASIO Buffer Index", kAsioBuffer, 512},
    {"ASIO Sample Index", kAsioSampleSize, 0},
};

// Values a recall keeps in the preset only: the whole-snapshot apply never
// sends them, so taking them would leave the snapshot (and the card's
// profile section) saying what the card does not do.
bool KeptOutOfRecall(Field f) {
  // kAnalogLevels belongs here because ApplyCardSettings reads it back from the card instead of
  // sending it.
  return f == kAnalogLevels || f == kMtcGenerate || f == kMtcAdatRate || f == kMtcDropFrame || f == kMtcFrameRate;
}

}  // namespace

int CardSettings::PresetValueCount() { return static_cast<int>(std::size(kPresetValues)); }

// The two lists are told apart by id range. Single entries give one code, with gaps: entry 9 is
// code 9, entry 10 is code 12. Pair entries give a word with one code in each byte: entry 5 is
// 0x0C0D. Entry 0 of the single list also gives 0.
int CardSettings::RoutingSourceCode(int id) {
  int single = id - kSingleListIds, pair = id - kPairListIds;
  if (single >= 1 && single <= 9) return single;
  if (single >= 10 && single <= 19) return single + 2;
  if (single == 20) return 24;
  if (single == 21) return 25;
  if (single == 22) return 28;
  if (single == 23) return 27;
  static const int kPairs[13] = {0x0001, 0x0203, 0x0405, 0x0607, 0x0809, 0x0C0D, 0x0E0F,
                                 0x1011, 0x1213, 0x1415, 0x1819, 0x1C1D, 0x1B1B};
  if (pair >= 0 && pair < 13) return kPairs[pair];
  return 0;
}

// Undoes the single list's mapping by closing the gaps in the codes: 12 becomes 10, and 24 becomes
// 22, then 20. Codes outside the list share an index with listed ones, as 10 does with 8, so the
// original code cannot be rebuilt from the index.
int CardSettings::SingleIndexOfCode(int b) {
  if (b > 21) b -= 2;
  if (b > 9) b -= 2;
  // Codes 27 and 28 arrive here as 23 and 24, but the list has them in the opposite order, as
  // entries 23 and 22.
  if (b > 23)
    b = 22;
  else if (b > 21)
    b = 23;
  return b;
}

// Works from the high byte halved and ignores the low byte: 0x0C0D gives 6, then 5. The two steps
// close the gaps in the pair table.
int CardSettings::PairIndexOfWord(int word) {
  int v = (word >> 9) & 127;
  if (v > 11) v -= 1;
  if (v > 5) v -= 1;
  // The last two entries stand in reverse order of their codes: 0x1B1B arrives as 11 and is entry
  // 12, 0x1C1D arrives as 12 and is entry 11.
  if (v == 11)
    v = 12;
  else if (v == 12)
    v = 11;
  return v;
}

// The recording list has pair entries 0 to 4 followed by 10 to 12, hence the larger step: 0x1819
// gives 12, then 5. The final swap has the same reason as in PairIndexOfWord. ApplyRouting holds
// the opposite mapping, so the two must change together.
int CardSettings::RecordIndexOfWord(int word) {
  int v = (word >> 9) & 127;
  if (v > 10) v -= 7;
  if (v == 6)
    v = 7;
  else if (v == 7)
    v = 6;
  return v;
}

// Every clock value without an entry of its own shows as index 3, which ClockOfSyncIndex turns
// into 0. A clock of 4 therefore survives only through the word kept in read_.
int CardSettings::SyncIndexOfClock(int clock) {
  switch (clock) {
    case 3: return 0;
    case 2: return 1;
    case 1: return 2;
    case 6: return 4;
    case 5: return 5;
    default: return 3;
  }
}

int CardSettings::ClockOfSyncIndex(int index) {
  switch (index) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 1;
    case 4: return 6;
    case 5: return 5;
    default: return 0;
  }
}

// Fills the snapshot from the card, overwriting edits not yet applied. A failed routing or clock
// read leaves both the field and its kept word alone, so the two still match each other.
void CardSettings::ReadCardSettings() {
  int v = 0;
  // Output sources, a word per two outputs, read from the last pair.
  for (int k = 3; k >= 0; --k) {
    if (!card_.Get(kRoutingOutputs + k, &v)) continue;
    // The high byte belongs to the first output of the pair: 0x0C0D in the first word gives
    // outputs 1 and 2 the indexes 10 and 11.
    Field high = Field(kOutput1 + 2 * k), low = Field(kOutput1 + 2 * k + 1);
    fields_[high] = SingleIndexOfCode((v >> 8) & 0xFF);
    fields_[low] = SingleIndexOfCode(v & 0xFF);
    read_[k] = ReadBack{v, fields_[high], fields_[low]};
  }
  for (auto [control, f, slot] : {std::tuple{kRoutingSpdifOut, kSpdifOutSource, kSpdifOut},
                                  std::tuple{kRoutingMeter, kMeterSource, kMeter}}) {
    if (!card_.Get(control, &v)) continue;
    fields_[f] = PairIndexOfWord(v);
    // These words give one field only, so the second stays at -1.
    read_[slot] = ReadBack{v, fields_[f], -1};
  }
  for (int i = 0; i < 5; ++i) {
    if (!card_.Get(kRoutingRecord + i, &v)) continue;
    fields_[kRecord1 + i] = RecordIndexOfWord(v);
    read_[kRecordSlot + i] = ReadBack{v, fields_[kRecord1 + i], -1};
  }
  // A read that fails leaves its field as it was.
  auto plain = [&](int control, Field f) {
    if (card_.Get(control, &v)) fields_[f] = v;
  };
  plain(0x2801, kSpdifStatus);
  if (card_.Get(kClock, &v)) {
    fields_[kSyncSource] = SyncIndexOfClock(v);
    read_[kSyncSlot] = ReadBack{v, fields_[kSyncSource], -1};
  }
  // This and Mono Volume come from the profile section, with 0 when no value is stored.
  fields_[kMetersPeakMode] = profile_.GetInt(section_, "Meters Peak Mode", 0);
  // One channel stands for both sides where two share a field: input 9 for 0x0A, 0x81 for 0x82 and
  // the first of each playback pair. ApplyCardSettings writes both sides.
  for (int n = 1; n <= 9; ++n) plain(Mix(n, kVolume), Field(kVolumeInput1 + n - 1));
  plain(Mix(0x81, kVolume), kVolumeMaster);
  for (int p = 0; p < 5; ++p) plain(Playback(p, 0, kVolume), Field(kVolumePlayback1 + p));
  for (int n = 1; n <= 9; ++n) plain(Mix(n, kEnable), Field(kEnableInput1 + n - 1));
  // The control says enabled while the field says muted, so the value is turned round, as it is
  // again when applied.
  if (card_.Get(Mix(0x81, kEnable), &v)) fields_[kMasterMute] = v == 0 ? 1 : 0;
  for (int p = 0; p < 5; ++p) plain(Playback(p, 0, kEnable), Field(kEnablePlayback1 + p));
  for (int n = 1; n <= 8; ++n) plain(Mix(n, kPan), Field(kPanInput1 + n - 1));
  fields_[kMonoVolume] = profile_.GetInt(section_, "Mono Volume", 0);
  plain(0xFF8400, kAnalogLevels);
  if (card_.Get(0xFF8501, &v)) fields_[kSpdifInputSource] = v == 0 ? 1 : 0;
  plain(0xFF8503, kInputPlugs);
  plain(0xFF8502, kOpticalOutput);
  plain(0x2D01, kWarnRateMismatch);
  plain(0x2A0A, kMtcGenerate);
  plain(0x2A0B, kMtcAdatRate);
  plain(0x2A0C, kMtcDropFrame);
  plain(0x2A0D, kMtcFrameRate);
  plain(0xFF9600, kMiraOptions);
  plain(0x2901, kAsioMasterCard);
  plain(0x2A01, kAsioBuffer);
  plain(0x2B01, kAsioSampleSize);
}

// Builds the word for two outputs, judging each byte by itself. If 0x0A0C was read, the fields are
// 8 and 10; changing the second to 11 sends 0x0A0D. The untouched 0x0A stays, though index 8 alone
// would give code 8.
int CardSettings::RoutingWord(int k, Field high, Field low) {
  const ReadBack& r = read_[k];
  int hi = RoutingSourceCode(kSingleListIds + fields_[high]);
  int lo = RoutingSourceCode(kSingleListIds + fields_[low]);
  if (r.word) {
    if (fields_[high] == r.first) hi = (*r.word >> 8) & 0xFF;
    if (fields_[low] == r.second) lo = *r.word & 0xFF;
  }
  return hi << 8 | lo;
}

// The caller passes the string id because the recording list and the pair list number their
// entries differently.
int CardSettings::PairWord(int slot, Field f, int stringId) {
  const ReadBack& r = read_[slot];
  if (r.word && fields_[f] == r.first) return *r.word;
  return RoutingSourceCode(stringId);
}

void CardSettings::ApplyRouting() {
  for (int k = 0; k < 4; ++k)
    card_.Set(kRoutingOutputs + k, RoutingWord(k, Field(kOutput1 + 2 * k), Field(kOutput1 + 2 * k + 1)));
  card_.Set(kRoutingSpdifOut, PairWord(kSpdifOut, kSpdifOutSource, kPairListIds + fields_[kSpdifOutSource]));
  for (int i = 0; i < 5; ++i) {
    int f = fields_[kRecord1 + i];
    // Recording indexes 5 to 7 skip five pair entries: 6 becomes pair entry 11, which is 0x1C1D.
    card_.Set(kRoutingRecord + i, PairWord(kRecordSlot + i, Field(kRecord1 + i), f < 5 ? kPairListIds + f : kPairListIds + 5 + f));
  }
  card_.Set(kRoutingMeter, PairWord(kMeter, kMeterSource, kPairListIds + fields_[kMeterSource]));
}

void CardSettings::ApplySyncSource() {
  const ReadBack& r = read_[kSyncSlot];
  card_.Set(kClock, r.word && fields_[kSyncSource] == r.first ? *r.word : ClockOfSyncIndex(fields_[kSyncSource]));
}

// Sends the snapshot to the card whether or not a field has changed; only routing and clock words
// may go back as they were read.
void CardSettings::ApplyCardSettings() {
  ApplyRouting();
  ApplySyncSource();
  for (int n = 1; n <= 9; ++n) card_.Set(Mix(n, kVolume), fields_[kVolumeInput1 + n - 1]);
  card_.Set(Mix(0x0A, kVolume), fields_[kVolumeInput9]);
  card_.Set(Mix(0x81, kVolume), fields_[kVolumeMaster]);
  for (int p = 0; p < 5; ++p)
    for (int second : {0, 1}) card_.Set(Playback(p, second, kVolume), fields_[kVolumePlayback1 + p]);
  for (int n = 1; n <= 9; ++n) card_.Set(Mix(n, kEnable), fields_[kEnableInput1 + n - 1]);
  card_.Set(Mix(0x0A, kEnable), fields_[kEnableInput9]);
  int on = fields_[kMasterMute] ? 0 : 1;
  card_.Set(Mix(0x81, kEnable), on);
  card_.Set(Mix(0x82, kEnable), on);
  for (int p = 0; p < 5; ++p)
    for (int second : {0, 1}) card_.Set(Playback(p, second, kEnable), fields_[kEnablePlayback1 + p]);
  for (int n = 1; n <= 8; ++n) card_.Set(Mix(n, kPan), fields_[kPanInput1 + n - 1]);
  // The ninth and tenth inputs share one volume field and have no pan field, so their pans are
  // fixed at opposite ends.
  card_.Set(Mix(0x09, kPan), 0);
  card_.Set(Mix(0x0A, kPan), 100);
  int v = 0;
  // The field follows the card here, so the snapshot does not claim a level that was never sent.
  if (card_.Get(0xFF8400, &v)) fields_[kAnalogLevels] = v;
  card_.Set(0xFF8501, fields_[kSpdifInputSource] == 1 ? 0 : 1);
  card_.Set(0xFF8503, fields_[kInputPlugs]);
  card_.Set(0xFF8502, fields_[kOpticalOutput]);
  card_.Set(0xFF9600, fields_[kMiraOptions]);
  card_.Set(0x2D01, fields_[kWarnRateMismatch]);
  card_.Set(0x2801, fields_[kSpdifStatus]);
  card_.Set(0x2901, fields_[kAsioMasterCard]);
  card_.Set(0x2A01, fields_[kAsioBuffer]);
  card_.Set(0x2B01, fields_[kAsioSampleSize]);
  SaveCardOptions();
}

// After a successful read every field matches its kept word, so the routing and clock go back
// exactly as read. Where a read failed, the earlier field is sent.
void CardSettings::ReloadCardSettings() {
  ReadCardSettings();
  ApplyRouting();
  ApplySyncSource();
}

// The loops over field ranges rely on the enum order: a field inserted between a loop's ends would
// get its value too.
void CardSettings::LoadFactoryDefaults() {
  for (int i = 0; i < 8; ++i) fields_[kOutput1 + i] = 10 + i;
  fields_[kSpdifOutSource] = 9;
  fields_[kMeterSource] = 5;
  for (int i = 0; i < 5; ++i) fields_[kRecord1 + i] = i;
  fields_[kSyncSource] = 2;
  for (int i = kVolumeInput1; i <= kVolumeMaster; ++i) fields_[i] = 239;
  for (int i = kVolumePlayback1; i <= kVolumePlayback5; ++i) fields_[i] = 239;
  for (int i = kEnableInput1; i <= kEnableInput9; ++i) fields_[i] = 1;
  fields_[kMasterMute] = 0;
  for (int i = kEnablePlayback1; i <= kEnablePlayback5; ++i) fields_[i] = 1;
  // Odd-numbered inputs get 0 and even-numbered ones 100, since n starts at 0.
  for (int n = 0; n < 8; ++n) fields_[kPanInput1 + n] = n % 2 == 0 ? 0 : 100;
  for (int i = kPanPlayback1; i <= kPanPlayback5; ++i) fields_[i] = 50;
  fields_[kMonoVolume] = 0;
  fields_[kSpdifStatus] = 0;
  fields_[kAnalogLevels] = 0;
  fields_[kSpdifInputSource] = 0;
  fields_[kInputPlugs] = 1;
  fields_[kOpticalOutput] = 0;
  fields_[kWarnRateMismatch] = 0;
  // Keeps bit 3 as it is, sets bit 0 and clears the rest: 14 becomes 9.
  fields_[kMiraOptions] = (fields_[kMiraOptions] & 8) | 1;
  fields_[kAsioMasterCard] = 0;
  // The service's own default size; the 3 of old could never be applied.
  fields_[kAsioBuffer] = 512;
  fields_[kAsioSampleSize] = 0;
  // Factory values are to be sent as they are.
  read_ = {};
}

// ReadCardSettings takes Mono Volume and Meters Peak Mode from here, so a change to them not saved
// is lost at the next read.
void CardSettings::SaveCardOptions() {
  profile_.WriteInt(section_, "Mono Volume", fields_[kMonoVolume]);
  profile_.WriteInt(section_, "Meters Peak Mode", fields_[kMetersPeakMode]);
  profile_.WriteInt(section_, "Generate MIDI Time Code", fields_[kMtcGenerate]);
  profile_.WriteInt(section_, "Nominal ADAT Rate", fields_[kMtcAdatRate]);
  profile_.WriteInt(section_, "SMPTE Frame Rate", fields_[kMtcFrameRate]);
}

// Leaves the snapshot alone. The result has one value per table row, which RecallPreset relies on
// when it indexes by row.
std::vector<int> CardSettings::StoredPreset(const std::string& name) {
  std::string section = "Presets\\" + name;
  std::vector<int> values;
  for (const PresetValue& p : kPresetValues) values.push_back(profile_.GetInt(section, p.name, p.fallback));
  return values;
}

void CardSettings::StorePresetValues(const std::string& name, const std::vector<int>& values) {
  std::string section = "Presets\\" + name;
  // A shorter vector writes only the leading rows, and values beyond the table are ignored.
  for (size_t i = 0; i < std::size(kPresetValues) && i < values.size(); ++i)
    profile_.WriteInt(section, kPresetValues[i].name, values[i]);
}

// Changes fields only and keeps read_, so a recalled index equal to the one read sends the card's
// original word. Fields without a table row, such as kMiraOptions, keep their value.
void CardSettings::RecallPreset(const std::string& name) {
  std::vector<int> values = StoredPreset(name);
  for (size_t i = 0; i < std::size(kPresetValues); ++i)
    if (!KeptOutOfRecall(kPresetValues[i].field)) fields_[kPresetValues[i].field] = values[i];
}

// Takes the fields as they stand, applied or not, including those a recall will skip.
void CardSettings::StorePreset(const std::string& name) {
  std::vector<int> values;
  for (const PresetValue& p : kPresetValues) values.push_back(fields_[p.field]);
  StorePresetValues(name, values);
}
