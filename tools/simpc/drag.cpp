// simpc drag: the mouse pressed at X1 Y1 of a window, moved in steps to
// X2 Y2, then on to each further point in turn, and let go at the last
// (client coordinates, or the window's own with --window). Points on a
// circle drag a knob round.
#include "commands.h"
#include "screen_command.h"

namespace simpc {

int cmd_drag(const Args& args) {
  using namespace screen_command;
  display::ClickOptions options;
  DWORD timeout = kDefaultTimeoutMs;
  int steps = 10;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (mouse_option(a, options) || steps_option(args, i, steps) || timeout_option(args, i, timeout)) continue;
    take_word(a, words);
  }
  if (words.size() < 5 || words.size() % 2 == 0)
    throw UsageError("drag takes a window title and two points or more: X1 Y1 X2 Y2 [X Y]...");
  std::vector<POINT> path;
  for (size_t i = 1; i < words.size(); i += 2) {
    const std::string n = std::to_string(path.size() + 1);
    path.push_back({number(words[i], ("X" + n).c_str()), number(words[i + 1], ("Y" + n).c_str())});
  }
  HWND hwnd = window_titled(words[0], timeout);
  std::string why;
  if (!display::drag(hwnd, path, steps, options, timeout, &why)) throw Failure("\"" + words[0] + "\": " + why);
  return 0;
}

}  // namespace simpc
