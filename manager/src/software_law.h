// What the software pages show and send: a device's status read-out, the
// renaming of the source lists' items, and the change walk of the monitor
// widgets (playback volumes and enables, master volume, mute).
#pragma once

#include <windows.h>

#include <string>

#include "card_settings.h"

namespace software_law {

// A recording or playback device's read-out for its state (0xNN5901).
struct Status {
  const char* text;
  COLORREF colour;
};
Status DeviceStatus(int state, bool recording);

// A source list item's text with "S/PDIF" and "Toslink" (optical input),
// "Analog" and "ADAT" (ADAT input plugs) in front as the card's inputs say;
// the rest of the text is kept.
std::string RenamedSource(const std::string& text, bool optical, bool adat);

// The monitor widgets as the page shows them.
struct MonitorWidgets {
  int volumes[5] = {};  // sliders of playback pairs 1,2 to 9,10 (0 to 255)
  int master = 0;       // the master dial
  bool enables[5] = {};
  bool mute = false;
};

// Sends every widget that differs from its snapshot field, in the walk's
// order (volumes, master, enables, mute), and stores it; a pair's volume
// and enable go to both of its channels.
void SendChanges(const MonitorWidgets& w, CardSettings& s, CardLink& card);

}  // namespace software_law
