/*
 * Turns widget states and status words into card writes, list texts and picture flags, without
 * touching a window. ChangeWalk compares the widgets with the snapshot and updates it in the same
 * pass, so a second walk over the same widgets finds no difference. For the pictures, a kind
 * function first picks which one is shown, then ShowStatus swaps it between present and absent.
 */
#include "hardware_law.h"

#include <cctype>

namespace hardware_law {

namespace {

constexpr int kVolume = 0xC401, kPan = 0xC402, kEnable = 0xC403;
// The channel sits above the low 16 bits: Mix(9, kVolume) is 0x9C401.
constexpr int Mix(int channel, int what) { return channel << 16 | what; }

}  // namespace

std::vector<ControlWrite> ChangeWalk(CardSettings& s, const MixWidgets& now, bool centreMasterPan, WhenUnchanged rule) {
  std::vector<ControlWrite> out;
  // Stores the widget's state; true when it differed.
  auto take = [&](Field f, int value) {
    bool differs = s[f] != value;
    s[f] = value;
    return differs;
  };
  for (int n = 1; n <= 9; ++n) {
    int v = now.volume[n - 1];
    if (!take(Field(kVolumeInput1 + n - 1), v)) continue;
    out.push_back({Mix(n, kVolume), v});
    // Row 9 is a stereo pair: moving it to 120 writes 120 to both 0x9C401 and 0xAC401.
    if (n == 9) out.push_back({Mix(0x0A, kVolume), v});
  }
  if (take(kVolumeMaster, now.master)) {
    if (centreMasterPan) out.push_back({Mix(0x81, kPan), 50});
    out.push_back({Mix(0x81, kVolume), now.master});
  }
  for (int n = 1; n <= 9; ++n) {
    int v = now.enable[n - 1];
    if (!take(Field(kEnableInput1 + n - 1), v)) continue;
    out.push_back({Mix(n, kEnable), v});
    if (n == 9) out.push_back({Mix(0x0A, kEnable), v});
  }
  bool muteDiffers = take(kMasterMute, now.mute);
  if (muteDiffers || (out.empty() && rule == WhenUnchanged::SendMute)) {
    // The card takes an enable, the inverse of the mute.
    int on = now.mute ? 0 : 1;
    out.push_back({Mix(0x81, kEnable), on});
    out.push_back({Mix(0x82, kEnable), on});
  }
  return out;
}

std::optional<std::string> Retitled(const std::string& item, const std::string& from, const std::string& to, bool whole) {
  if (item.size() < from.size()) return std::nullopt;
  for (size_t i = 0; i < from.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(item[i])) != std::tolower(static_cast<unsigned char>(from[i])))
      return std::nullopt;
  // "S/PDIF L" retitled from "S/PDIF" to "Toslink" becomes "Toslink L", or just "Toslink" when
  // `whole`.
  return whole ? to : to + item.substr(from.size());
}

void ShowInputKind(SignalPictures& p, bool optical) {
  p.opticalPresent = optical;
  p.coaxialPresent = !optical;
  p.opticalAbsent = false;
  p.coaxialAbsent = false;
}

void ShowAdatKind(SignalPictures& p, bool adat) {
  p.adatPresent = adat;
  p.adatAbsent = false;
}

// Only a picture already shown is swapped, so the kind is kept: with opticalPresent, status 0x4
// sets opticalAbsent and status 0 brings opticalPresent back. With analog jacks both ADAT flags
// are false and bit 3 changes nothing.
void ShowStatus(SignalPictures& p, int status) {
  if ((status & 0x8000) == 0) {
    bool silent = (status & 0x4) != 0;
    if (silent) {
      if (p.opticalPresent) {
        p.opticalPresent = false;
        p.opticalAbsent = true;
      } else if (p.coaxialPresent) {
        p.coaxialPresent = false;
        p.coaxialAbsent = true;
      }
    } else {
      if (p.opticalAbsent) {
        p.opticalAbsent = false;
        p.opticalPresent = true;
      } else if (p.coaxialAbsent) {
        p.coaxialAbsent = false;
        p.coaxialPresent = true;
      }
    }
  }
  // Evaluated even while bit 15 is set: 0x8008 still marks a shown ADAT input as absent.
  bool adatSilent = (status & 0x8) != 0;
  if (adatSilent && p.adatPresent) {
    p.adatPresent = false;
    p.adatAbsent = true;
  } else if (!adatSilent && p.adatAbsent) {
    p.adatPresent = true;
    p.adatAbsent = false;
  }
}

std::optional<int> SignalTextId(int status) {
  if (status & 0x8000) return std::nullopt;
  return (status & 0x4) ? 62519 : 62520;
}

std::string EmphasisText(int status) { return (status & 0x40000) ? "ON" : "OFF"; }

// Status 0x60000 gives 6 & 3 = 2, so "48 kHz"; the remaining 4 is the emphasis bit.
std::string FormatRateText(int status) {
  switch ((status >> 16) & 3) {
    case 3: return "Undefined";
    case 2: return "48 kHz";
    case 1: return "44.1 kHz";
    default: return "32 kHz";
  }
}

}  // namespace hardware_law
