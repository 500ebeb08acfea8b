// The machine's MIDI devices for the MIDI tools: lists, lookups by number or
// name, and the multimedia system's error texts.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <string>

namespace midiio {

// "out N: NAME (...)" and "in N: NAME (...)" lines on the standard output.
void list_devices();
// A device by number or by its exact name; -1 when there is none.
int find_device(bool output, const std::string& which);
// "N (text)".
std::string error_text(bool output, MMRESULT r);

}  // namespace midiio
