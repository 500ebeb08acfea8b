// The importer's table of expected separators and the Nova panel's tables.
#include <array>

#include "preset_panel.h"

namespace presets {

// The number of commas and semicolons a complete value must hold, or -1 for a device or type
// without a row. "Mira" and "Mira v2" are device keys but have no row, so they give -1, while a
// listed type that stores nothing gives 0. The numbers must agree with the panel tables: Nova's
// routing group has ten items, so nine commas and one semicolon make 10.
int ExpectedSeparators(std::string_view device, std::string_view type) {
  struct Row {
    const char* device;
    std::array<int, 6> counts;  // in the order of kTypeKeys
  };
  static const Row rows[] = {
      {"Quen Alto ", {88, 16, 0, 0, 0, 16}}, {"Quen Alto+", {88, 16, 0, 0, 0, 16}},
      {"Vir Duo", {103, 3, 5, 5, 5, 3}},     {"Quen Sola", {88, 16, 0, 0, 0, 16}},
      {"Kappa", {103, 3, 5, 5, 5, 3}},       {"Nova_A", {100, 10, 0, 0, 0, 10}},
  };
  for (const auto& row : rows) {
    if (device != row.device) continue;
    for (size_t t = 0; t < kTypeKeys.size(); ++t)
      if (type == kTypeKeys[t]) return row.counts[t];
  }
  return -1;
}

namespace {

using Kind = PresetItem::Kind;

// A control per strip 1..count: channel(s) << 16 | block << 8 | parameter.
std::vector<int> PerStrip(int count, int (*channel)(int), int low) {
  std::vector<int> ids;
  // Strip 3 with low 0x0401 gives 0x030401. Without a channel function the entry is 0, which the
  // value code takes as no control.
  for (int s = 1; s <= count; ++s) ids.push_back(channel ? (channel(s) << 16 | low) : 0);
  return ids;
}

PresetItem Control(std::vector<int> ids) {
  PresetItem item;
  item.ids = std::move(ids);
  return item;
}

PresetItem State(std::vector<int> indexes) {
  PresetItem item;
  item.kind = Kind::PanelState;
  item.ids = std::move(indexes);
  return item;
}

PresetItem Single(int id) { return Control({id}); }

PresetPanel MakeNova() {
  PresetPanel p;
  p.device = "Nova_A";
  p.caption = "Quenalto Nova";
  auto strip = [](int s) { return s; };

  // Input strips 1-8. The card has link controls for the odd channels of
  // each pair only: both strips of a pair store the pair's link, and only
  // the odd strip writes it back.
  PresetGroup input{"input strip", {}};
  input.items.push_back(Control(PerStrip(8, strip, 0x0101)));
  input.items.push_back(Control(PerStrip(8, strip, 0x0102)));
  // (s - 1) | 1 gives the odd strip of the pair: 1 and 2 both give 1, 3 and 4 both give 3, so
  // strip 4 reads 0x032201.
  PresetItem link = Control(PerStrip(8, [](int s) { return (s - 1) | 1; }, 0x2201));
  // In write_ids 0 means the item's own id and -1 means no write. The even strip's number comes
  // later in the text and would otherwise overwrite what the odd strip has just set.
  for (int s = 1; s <= 8; ++s) link.write_ids.push_back(s % 2 == 1 ? 0 : -1);
  input.items.push_back(link);
  input.items.push_back(Control(PerStrip(8, strip, 0x0601)));
  input.items.push_back(State({0, 1, 2, 3, 4, 5, 6, 7}));
  input.items.push_back(Control(PerStrip(8, strip, 0x0401)));
  input.items.push_back(Control(PerStrip(8, strip, 0x0501)));

  // S/PDIF strip 9 (entry 8 of each list).
  auto at9 = [](int id) {
    // Nine entries are needed because strips count from 1 and Entry looks up strip 9 at index 8.
    std::vector<int> ids(9, 0);
    ids[8] = id;
    return ids;
  };
  PresetGroup spdif{"S/PDIF strip", {}};
  // The marker stands for no real control: it is stored as 1 and skipped on recall, but keeps its
  // field so that the numbers after it stay in place.
  spdif.items.push_back(Control(at9(kConstantLinkMarker)));
  spdif.items.push_back(Control(at9(0x090601)));
  spdif.items.push_back(State(at9(8)));
  PresetItem spdif_gain = Control(at9(0x090401));
  // Only the first channel is read into the preset; on recall its number goes to both channels,
  // and both changes are announced.
  spdif_gain.partner_ids = at9(0x0A0401);
  spdif_gain.notify_partner = true;
  spdif.items.push_back(spdif_gain);

  // Playback pairs on strips 1, 3, 5, 7, 9.
  PresetGroup playback{"playback pair", {}};
  PresetItem pb_gain, pb_mute, pb_solo;
  pb_solo.kind = Kind::PanelState;
  // Strip 3 gives gain 0x430401 with partner 0x440401 and solo flag 9 + 3 / 2 = 10; the odd strips
  // 1 to 9 thus use flags 9 to 13. Even strips get 0 as fillers, so that a strip number still
  // indexes the lists directly.
  for (int s = 1; s <= 9; ++s) {
    bool odd = s % 2 == 1;
    pb_gain.ids.push_back(odd ? (0x40 + s) << 16 | 0x0401 : 0);
    pb_gain.partner_ids.push_back(odd ? (0x40 + s + 1) << 16 | 0x0401 : 0);
    pb_mute.ids.push_back(odd ? (0x40 + s) << 16 | 0x0601 : 0);
    pb_solo.ids.push_back(odd ? 9 + s / 2 : 0);
  }
  playback.items = {pb_gain, pb_mute, pb_solo};

  PresetGroup monitor{"monitor", {}};
  PresetItem monitor_gain = Single(0x810401);
  monitor_gain.partner_ids = {0x820401};
  monitor_gain.notify_partner = true;
  monitor.items = {monitor_gain, State({14})};

  PresetGroup routing{"routing", {}};
  for (int out = 0x6041; out <= 0x604A; ++out) routing.items.push_back(Single(out));
  PresetGroup clock{"clock", {Single(0x2601)}};
  PresetGroup brightness{"brightness", {Single(0x6301)}};
  PresetGroup levels{"output levels", {}};
  for (int out = 1; out <= 8; ++out) levels.items.push_back(Single((0x40 + out) << 16 | 0x2E01));
  PresetGroup digital{"digital settings", {Single(0x2801), Single(0x6009), Single(0x600A)}};

  // These values index p.groups, so the names and the list below must keep the same order.
  enum { kInput, kSpdif, kPlayback, kMonitor, kRouting, kClock, kBrightness, kLevels, kDigital };
  p.groups = {input, spdif, playback, monitor, routing, clock, brightness, levels, digital};

  // The order of groups here is the stored format, since recall pairs texts with groups by
  // position. The fields must add up to Nova's 100 in ExpectedSeparators: 8 x 7 input, 4 S/PDIF, 5
  // x 3 playback, 2 monitor, 10 routing, 1 clock, 1 brightness, 8 levels and 3 digital.
  PresetType general{"General Presets", "Default Presets", {}, false, false};
  for (int s = 1; s <= 8; ++s) general.groups.push_back({kInput, s});
  general.groups.push_back({kSpdif, 9});
  for (int s = 1; s <= 9; s += 2) general.groups.push_back({kPlayback, s});
  for (int g : {kMonitor, kRouting, kClock, kBrightness, kLevels, kDigital}) general.groups.push_back({g, 1});

  // A type's position here is the type number passed to BuildPresetValue and RecallPresetValue. A
  // group reference with strip 0 takes the strip the caller passes; any other number is fixed.
  p.dialog_types = {
      general,
      {"Compressor Presets", "Default Comp", {{kSpdif, 0}}, true, false},
      {"EQ Presets", "Default EQ", {{kPlayback, 0}}, true, false},
      {"Reverb Presets", "Default Reverb", {{kMonitor, 0}}, false, false},
      {"Routing Presets", "Default Routing", {{kRouting, 1}}, false, true},
  };
  // HaveDefaultPresets expects these names as entry 0 of their types.
  p.defaults = {{"General Presets", "Default Presets"}, {"Routing Presets", "Default Routing"}};
  return p;
}

// The QuenSola panel (Quen Alto, Quen Alto+ and Quen Sola cards). Its flags
// are the panel's own, numbered here: solos of strips 1-14 0-13, peak hold
// 14, links of pairs 1-5 15-19, the digital input 9/10, inputs 1-8 and
// optical output selectors 20-22.
PresetPanel MakeQuenSola() {
  PresetPanel p;
  p.device = "Quen Sola";
  p.caption = "Quen Sola";
  // Channel 3 with parameter 1 gives 0x03C401.
  auto monitor_mix = [](int channel, int parameter) { return channel << 16 | 0xC400 | parameter; };

  PresetGroup input{"input", {}};
  PresetItem link, on, solo, gain, pan;
  link.kind = solo.kind = Kind::PanelState;
  for (int s = 1; s <= 8; ++s) {
    // Both strips of a pair share one flag: strips 1 and 2 give 15, strips 7 and 8 give 18. Flag
    // 19 is left for inputs 9/10.
    link.ids.push_back(15 + (s - 1) / 2);
    on.ids.push_back(monitor_mix(s, 3));
    solo.ids.push_back(s - 1);
    gain.ids.push_back(monitor_mix(s, 1));
    pan.ids.push_back(monitor_mix(s, 2));
  }
  input.items = {link, on, solo, gain, pan};
  PresetGroup input9{"inputs 9/10", {State({19}), Single(monitor_mix(9, 3)), State({8}), Single(monitor_mix(9, 1))}};
  // Playback pairs on strips 1, 3, 5, 7, 9 (pairs 1/2 to 9/10; solos 10-14 are flags 9-13).
  PresetGroup playback{"playback pair", {}};
  PresetItem pb_gain, pb_on, pb_solo;
  pb_solo.kind = Kind::PanelState;
  for (int s = 1; s <= 9; ++s) {
    bool odd = s % 2 == 1;
    pb_gain.ids.push_back(odd ? monitor_mix(0x40 + s, 1) : 0);
    pb_on.ids.push_back(odd ? monitor_mix(0x40 + s, 3) : 0);
    pb_solo.ids.push_back(odd ? 9 + s / 2 : 0);
  }
  playback.items = {pb_gain, pb_on, pb_solo};
  PresetGroup monitor{"monitor", {Single(monitor_mix(0x81, 1)), State({14})}};
  PresetGroup routing{"routing", {}};
  // The first ten fields are five ids held twice. Building stores the same number in both fields,
  // and on recall the second one is written last. The sixteen fields match the Routing column of
  // ExpectedSeparators, so the repeats cannot be dropped alone.
  for (int word : {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 7, 8, 9, 10, 11, 13}) routing.items.push_back(Single(0xFFC500 | word));
  PresetGroup clock{"clock", {Single(0x2601)}};
  PresetGroup levels{"levels", {Single(0xFF8400)}};
  PresetGroup time_code{"time code", {Single(0x2A0A), Single(0x2A0B)}};
  PresetGroup frames{"frame format", {Single(0x2A0D), Single(0x2A0C)}};
  PresetGroup general_page{"General page", {Single(0x2801), Single(0x2D01)}};
  PresetGroup selectors{"digital-input panel", {State({20}), State({21}), State({22})}};

  enum { kInput, kInput9, kPlayback, kMonitor, kRouting, kClock, kLevels, kTimeCode, kFrames, kGeneralPage, kSelectors };
  p.groups = {input, input9, playback, monitor, routing, clock, levels, time_code, frames, general_page, selectors};
  // The fields add up to the 88 in ExpectedSeparators: 8 x 5 input, 4 for inputs 9/10, 5 x 3
  // playback, 2 monitor, 16 routing, 1 clock, 1 levels, 2 time code, 2 frame format, 2 General
  // page and 3 selectors.
  PresetType general{"General Presets", "Default Presets", {}, false, false};
  for (int s = 1; s <= 8; ++s) general.groups.push_back({kInput, s});
  general.groups.push_back({kInput9, 1});
  for (int s = 1; s <= 9; s += 2) general.groups.push_back({kPlayback, s});
  for (int g : {kMonitor, kRouting, kClock, kLevels, kTimeCode, kFrames, kGeneralPage, kSelectors})
    general.groups.push_back({g, 1});
  // A type with an empty group list builds an empty text and recalls nothing, which fits its 0 in
  // ExpectedSeparators.
  p.dialog_types = {general,
                    {"Compressor Presets", "Default Comp", {}, true, false},
                    {"EQ Presets", "Default EQ", {}, true, false},
                    {"Reverb Presets", "Default Reverb", {}, false, false},
                    {"Routing Presets", "Default Routing", {{kRouting, 1}}, false, true}};
  p.defaults = {{"General Presets", "Default Presets"}, {"Routing Presets", "Default Routing"}};
  return p;
}

}  // namespace

// The panel is built on the first call and lives until the program ends, so callers may keep the
// reference.
const PresetPanel& NovaPresetPanel() {
  static const PresetPanel panel = MakeNova();
  return panel;
}

}  // namespace presets

namespace presets {

// Serves three device keys while its device field names one of them; code working for another card
// must pass that card's key itself.
const PresetPanel& QuenSolaPresetPanel() {
  static const PresetPanel panel = MakeQuenSola();
  return panel;
}

}  // namespace presets
