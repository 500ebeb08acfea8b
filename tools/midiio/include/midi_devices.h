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

// Opens MIDI-in `which` with a callback function; null, with the reason on
// the error output after "TOOL: ", when there is no such device or it
// refuses.
HMIDIIN open_input(const char* tool, const std::string& which, DWORD_PTR callback);

// Ctrl+C and SIGTERM (and, with `end_of_input`, the end of the standard
// input) ask the tool to stop: stop_requested() turns true and wake_event()
// is set. The event is auto-reset; a tool's callbacks set it too.
void stop_on_signals(bool end_of_input);
bool stop_requested();
HANDLE wake_event();

}  // namespace midiio
