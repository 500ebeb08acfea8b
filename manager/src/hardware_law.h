// What the hardware pages decide without their windows: the change walk of
// the input rows and the monitor bus, the retitling of the source lists, the
// digital input's signal pictures and status text, and the Quen Mira's TDIF
// channel status texts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "card_settings.h"

namespace hardware_law {

// The mixing widgets of a hardware page as they stand, in walk order.
struct MixWidgets {
  std::array<int, 9> volume{};  // sliders of inputs 1 to 9 (9: the digital pair)
  int master = 0;               // the monitor bus's volume dial
  std::array<int, 9> enable{};  // check boxes of inputs 1 to 9
  int mute = 0;                 // 1 when the monitor bus is muted
};

struct ControlWrite {
  int control;
  int value;
  bool operator==(const ControlWrite&) const = default;
};

// What the walk does when no widget differs from its field.
enum class WhenUnchanged { SendNothing, SendMute };

// Stores every widget into its snapshot field and returns the writes of
// every widget that differed, in walk order (volumes, the master dial,
// enables, the mute); with SendMute, a walk that found no difference sends
// the mute pair. `centreMasterPan`: a master volume change first centres the
// monitor bus's pan (the Quen Alto's page).
std::vector<ControlWrite> ChangeWalk(CardSettings& s, const MixWidgets& now, bool centreMasterPan, WhenUnchanged rule);

// The text a list item takes when the name at its start changes from `from`
// to `to` (compared without regard to case, as the lists find their items):
// `to` and the rest of the text, or just `to` when `whole`. Nothing when the
// item does not begin with `from`.
std::optional<std::string> Retitled(const std::string& item, const std::string& from, const std::string& to, bool whole);

// The pictures of the digital input's row and of the eight-channel input.
struct SignalPictures {
  bool coaxialPresent = true;  // 2134
  bool opticalAbsent = false;  // 2137
  bool opticalPresent = false; // 2138
  bool coaxialAbsent = false;  // 2139
  bool adatPresent = false;    // 2159
  bool adatAbsent = false;     // 2160
};

// The pictures for the digital input's kind: optical (Toslink) or coaxial.
void ShowInputKind(SignalPictures& p, bool optical);
// The pictures for the eight-channel input's kind: ADAT or analog jacks.
void ShowAdatKind(SignalPictures& p, bool adat);
// The status word's signal bits: bit 2, the digital input carries nothing;
// bit 3, the ADAT input carries nothing. Bit 15 (the interface cable
// fails) leaves the digital input's pictures as they are.
void ShowStatus(SignalPictures& p, int status);
// The string id of the digital input's status text ("Not present" or
// "Present"), or nothing while bit 15 is set.
std::optional<int> SignalTextId(int status);

// The Quen Mira's TDIF channel status: "ON" or "OFF" by bit 18, and the
// format's rate by bits 17 and 16.
std::string EmphasisText(int status);
std::string FormatRateText(int status);

}  // namespace hardware_law
