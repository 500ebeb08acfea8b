// The Vir panel's preset tables, one per device key: "Vir Duo" for the
// Vireo Duo and "Kappa" for the Vireo Kappa, which differ in their input
// gain switch and input gain controls. The panel's flags are numbered as
// its view numbers them: solos of strips 0-6 (inputs 1-4, playback pairs
// 1-2, 3-4, 5-6) and the peak hold 7.
#include "preset_panel.h"

namespace presets {

namespace {

using Kind = PresetItem::Kind;

PresetItem PerInput(int low) {
  PresetItem item;
  for (int k = 1; k <= 4; ++k) item.ids.push_back(k << 16 | low);
  return item;
}

PresetItem Single(int id) {
  PresetItem item;
  item.ids = {id};
  return item;
}

PresetPanel MakeVir(bool kappa) {
  PresetPanel p;
  p.device = kappa ? "Kappa" : "Vir Duo";
  p.caption = "Kappa";

  PresetGroup channel{"channel", {}};
  PresetItem link, solo;
  link.ids = {0x012201, 0x012201, 0x032201, 0x032201};
  solo.kind = Kind::PanelState;
  solo.ids = {0, 1, 2, 3};
  channel.items = {PerInput(0x2101), PerInput(kappa ? 0x0105 : 0x0101), PerInput(kappa ? 0x0106 : 0x0102),
                   PerInput(0x4101), link, PerInput(0x0401), PerInput(0x0501), PerInput(0x2301), PerInput(0x0601),
                   solo};
  PresetGroup compressor{"compressor", {}}, eq{"EQ", {}};
  for (int parameter = 1; parameter <= 5; ++parameter) {
    compressor.items.push_back(PerInput(0x0200 | parameter));
    eq.items.push_back(PerInput(0x0300 | parameter));
  }
  PresetGroup reverb{"reverb", {Single(0x701), Single(0x702), Single(0x703), Single(0x706), Single(0x705)}};

  // Playback pairs on strips 1, 3 and 5: the left channel's controls; the
  // gain and the reverb send are written to the right channel too.
  PresetGroup playback{"playback pair", {}};
  PresetItem mute, pair_solo, gain, send;
  pair_solo.kind = Kind::PanelState;
  for (int s = 1; s <= 5; ++s) {
    bool odd = s % 2 == 1;
    int left = 0x40 + s;
    mute.ids.push_back(odd ? left << 16 | 0x0601 : 0);
    pair_solo.ids.push_back(odd ? 4 + s / 2 : 0);
    gain.ids.push_back(odd ? left << 16 | 0x0401 : 0);
    gain.partner_ids.push_back(odd ? (left + 1) << 16 | 0x0401 : 0);
    send.ids.push_back(odd ? left << 16 | 0x4101 : 0);
    send.partner_ids.push_back(odd ? (left + 1) << 16 | 0x4101 : 0);
  }
  gain.notify_partner = send.notify_partner = true;
  playback.items = {mute, pair_solo, gain, send};

  PresetItem monitor_gain = Single(0x810401);
  monitor_gain.partner_ids = {0x820401};
  monitor_gain.notify_partner = true;
  PresetItem peak_hold;
  peak_hold.kind = Kind::PanelState;
  peak_hold.ids = {7};
  PresetGroup monitor{"monitor", {monitor_gain, peak_hold, Single(0x2601)}};
  PresetGroup patch_bay{"patch bay", {Single(0x801), Single(0x802), Single(0x803)}};

  enum { kChannel, kCompressor, kEq, kReverb, kPlayback, kMonitor, kPatchBay };
  p.groups = {channel, compressor, eq, reverb, playback, monitor, patch_bay};

  PresetType general{"General Presets", "Default Presets", {}, false, false};
  for (int s = 1; s <= 4; ++s)
    for (int g : {kChannel, kCompressor, kEq}) general.groups.push_back({g, s});
  for (int s = 1; s <= 5; s += 2) general.groups.push_back({kPlayback, s});
  for (int g : {kReverb, kMonitor, kPatchBay}) general.groups.push_back({g, 1});
  p.dialog_types = {
      general,
      {"Compressor Presets", "Default Comp", {{kCompressor, 0}}, true, false},
      {"EQ Presets", "Default EQ", {{kEq, 0}}, true, false},
      {"Reverb Presets", "Default Reverb", {{kReverb, 1}}, false, false},
      {"PatchBay Presets", "Default Routing", {{kPatchBay, 1}}, false, true},
  };
  for (const PresetType& t : p.dialog_types) p.defaults.push_back({t.key, t.default_name});
  return p;
}

}  // namespace

const PresetPanel& VirPresetPanel(bool kappa) {
  static const PresetPanel duo = MakeVir(false), kappa_panel = MakeVir(true);
  return kappa ? kappa_panel : duo;
}

}  // namespace presets
