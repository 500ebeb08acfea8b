// What the commands that work windows on the screen share: the window named
// by its title (waited for), numbers and the time-out option.
#pragma once

#include <windows.h>

#include <string>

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

inline HWND window_titled(const std::string& title, DWORD timeout_ms) {
  auto hwnd = display::find_window(title, timeout_ms);
  if (!hwnd) throw Failure("no window titled \"" + title + "\" in the machine");
  return *hwnd;
}

}  // namespace simpc::screen_command
