// What the commands that work windows on the screen share: the window named
// by its title (waited for), numbers and the time-out option.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "commands.h"
#include "drive.h"

namespace simpc::screen_command {

inline constexpr DWORD kDefaultTimeoutMs = 10000;

inline int number(const std::string& word, const char* what) {
  try {
    size_t used = 0;
    long v = std::stol(word, &used, 10);
    if (used == word.size() && v >= -100000 && v <= 100000) return static_cast<int>(v);
  } catch (const std::exception&) {
  }
  throw UsageError(std::string(what) + " must be a whole number, not '" + word + "'");
}

// "--timeout MS" at args[i] (which it moves past); false when args[i] is something else.
inline bool timeout_option(const Args& args, size_t& i, DWORD& timeout_ms) {
  if (args[i] != "--timeout") return false;
  if (i + 1 >= args.size()) throw UsageError("--timeout needs milliseconds");
  int v = number(args[++i], "--timeout");
  if (v < 0) throw UsageError("--timeout cannot be negative");
  timeout_ms = static_cast<DWORD>(v);
  return true;
}

// "--steps N" at args[i] (which it moves past): the moves a drag makes to
// each point; false when args[i] is something else.
inline bool steps_option(const Args& args, size_t& i, int& steps) {
  if (args[i] != "--steps") return false;
  if (i + 1 >= args.size()) throw UsageError("--steps needs a number");
  steps = number(args[++i], "--steps");
  if (steps < 1 || steps > 10000) throw UsageError("--steps is 1 to 10000");
  return true;
}

// The mouse options of click and drag: --window (the window's own
// coordinates), --right, --middle, --shift, --ctrl; false for anything else.
inline bool mouse_option(const std::string& a, display::ClickOptions& options) {
  if (a == "--window") options.window_coordinates = true;
  else if (a == "--right") options.button = 2;
  else if (a == "--middle") options.button = 3;
  else if (a == "--shift") options.shift = true;
  else if (a == "--ctrl") options.control = true;
  else return false;
  return true;
}

// A word of the command that no option took; before the first word, one that
// starts with '-' is an option the command does not know.
inline void take_word(const std::string& a, std::vector<std::string>& words) {
  if (a.size() > 1 && a[0] == '-' && words.empty()) throw UsageError("unknown option " + a);
  words.push_back(a);
}

inline HWND window_titled(const std::string& title, DWORD timeout_ms) {
  auto hwnd = display::find_window(title, timeout_ms);
  if (!hwnd) throw Failure("no window titled \"" + title + "\" in the machine");
  return *hwnd;
}

}  // namespace simpc::screen_command
