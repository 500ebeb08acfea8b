// simpc click: a mouse click at X Y of a window of the machine (client
// coordinates, or the window's own with --window), as the screen gives it.
#include "commands.h"
#include "screen_command.h"

namespace simpc {

int cmd_click(const Args& args) {
  using namespace screen_command;
  display::ClickOptions options;
  DWORD timeout = kDefaultTimeoutMs;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--double") options.twice = true;
    else if (mouse_option(a, options) || timeout_option(args, i, timeout)) continue;
    else take_word(a, words);
  }
  if (words.size() != 3) throw UsageError("click takes a window title and a point X Y");
  POINT at{number(words[1], "X"), number(words[2], "Y")};
  HWND hwnd = window_titled(words[0], timeout);
  std::string why;
  if (!display::click(hwnd, at, options, timeout, &why)) throw Failure("\"" + words[0] + "\": " + why);
  return 0;
}

}  // namespace simpc
