/*
 * Turns device states and source names into display text, and sends changed monitor widgets to the
 * card. The snapshot decides what counts as changed, so it is updated along with each send.
 */
#include "software_law.h"

namespace software_law {

// State 0 and negative states read as idle, 4 and above as invalid. Colours are 0xBBGGRR, so
// 0x0000FF is red.
Status DeviceStatus(int state, bool recording) {
  switch (state) {
    case 1: return {"     In Use", 0x00A420};
    case 2: return {"     Paused", 0x000000};
    case 3: return {recording ? "PCI Bus Underrun" : "PCI Bus Overrun", 0x0000FF};
    default:
      if (state >= 4) return {"Invalid Source", 0x0000FF};
      return {"     Idle", 0x000000};
  }
}

std::string RenamedSource(const std::string& text, bool optical, bool adat) {
  struct Swap {
    std::string from, to;
  };
  const Swap swaps[] = {optical ? Swap{"S/PDIF", "Toslink"} : Swap{"Toslink", "S/PDIF"},
                        adat ? Swap{"Analog", "ADAT"} : Swap{"ADAT", "Analog"}};
  // Only a leading match is replaced: with optical set, "S/PDIF 1,2" becomes "Toslink 1,2".
  for (const Swap& s : swaps)
    if (text.rfind(s.from, 0) == 0) return s.to + text.substr(s.from.size());
  return text;
}

void SendChanges(const MonitorWidgets& w, CardSettings& s, CardLink& card) {
  // Pair 1, channel 1 and 0xC401 give 0x44C401.
  auto pairControl = [](int pair, int channel, int parameter) { return (0x41 + 2 * pair + channel) << 16 | parameter; };
  for (int p = 0; p < 5; ++p) {
    Field f = Field(kVolumePlayback1 + p);
    if (s[f] == w.volumes[p]) continue;
    s[f] = w.volumes[p];
    card.Set(pairControl(p, 0, 0xC401), w.volumes[p]);
    card.Set(pairControl(p, 1, 0xC401), w.volumes[p]);
  }
  if (s[kVolumeMaster] != w.master) {
    s[kVolumeMaster] = w.master;
    card.Set(0x81C401, w.master);
  }
  for (int p = 0; p < 5; ++p) {
    Field f = Field(kEnablePlayback1 + p);
    int on = w.enables[p] ? 1 : 0;
    if (s[f] == on) continue;
    s[f] = on;
    card.Set(pairControl(p, 0, 0xC403), on);
    card.Set(pairControl(p, 1, 0xC403), on);
  }
  int mute = w.mute ? 1 : 0;
  if (s[kMasterMute] != mute) {
    s[kMasterMute] = mute;
    // The card's value is an on switch, so muting sends 0, to both master channels.
    card.Set(0x81C403, mute ? 0 : 1);
    card.Set(0x82C403, mute ? 0 : 1);
  }
}

}  // namespace software_law
