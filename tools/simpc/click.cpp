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
    if (a == "--window") options.window_coordinates = true;
    else if (a == "--right") options.button = 2;
    else if (a == "--middle") options.button = 3;
    else if (a == "--double") options.twice = true;
    else if (a == "--shift") options.shift = true;
    else if (a == "--ctrl") options.control = true;
    else if (timeout_option(args, i, timeout)) continue;
    else if (a.size() > 1 && a[0] == '-' && words.empty()) throw UsageError("unknown option " + a);
    else words.push_back(a);
  }
  if (words.size() != 3) throw UsageError("click takes a window title and a point X Y");
  POINT at{number(words[1], "X"), number(words[2], "Y")};
  HWND hwnd = window_titled(words[0], timeout);
  std::string why;
  if (!display::click(hwnd, at, options, timeout, &why)) throw Failure("\"" + words[0] + "\": " + why);
  return 0;
}

}  // namespace simpc
