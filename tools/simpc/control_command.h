// What the commands that drive one control of a window share: the control
// found by its window's title and its id (both waited for), where it lies in
// its window, and what it tells of its state.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "screen_command.h"

namespace simpc::control_command {

struct Target {
  HWND top = nullptr;      // the top-level window
  HWND control = nullptr;  // the control (the first with the id, going down the window's tree)
  RECT rect{};             // the control, in the top-level window's client coordinates
};

// Waits for the window and the control; throws Failure naming what is missing.
Target find(const std::string& title, const std::string& id_word, DWORD timeout_ms);

// The control's "key=value" state lines (control_state.h); throws when it does not answer.
std::map<std::string, std::string> state(HWND control, DWORD timeout_ms = screen_command::kDefaultTimeoutMs);

// A RECT written as "l,t,r,b" (as the state gives it).
RECT rect_of(const std::string& value);

inline POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The words of a command that takes only --timeout MS (anywhere) besides
// them: exactly `count` words, else UsageError(`usage`). Where the window
// title or the control id stands, a word that starts with '-' and no digit
// is an option no command knows; after them a word is taken as it stands (a
// negative number, an item that starts with '-').
std::vector<std::string> words(const Args& args, size_t count, DWORD& timeout_ms, const std::string& usage);

// "--at X Y" at args[i] (moving past it): a point relative to the control.
bool at_option(const Args& args, size_t& i, POINT* at, bool* given);

}  // namespace simpc::control_command
