// simpc click-control: a click on a control of a window of the machine (its
// centre, or --at X Y inside it), found by the window's title and its id.
#include "commands.h"
#include "control_command.h"

namespace simpc {

int cmd_click_control(const Args& args) {
  using namespace screen_command;
  display::ClickOptions options;
  DWORD timeout = kDefaultTimeoutMs;
  POINT at{0, 0};
  bool at_given = false;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--right") options.button = 2;
    else if (a == "--shift") options.shift = true;
    else if (a == "--ctrl") options.control = true;
    else if (timeout_option(args, i, timeout) || control_command::at_option(args, i, &at, &at_given)) continue;
    else if (a.size() > 1 && a[0] == '-' && words.empty()) throw UsageError("unknown option " + a);
    else words.push_back(a);
  }
  if (words.size() != 2) throw UsageError("click-control takes a window title and a control id");
  auto t = control_command::find(words[0], words[1], timeout);
  POINT p = at_given ? POINT{t.rect.left + at.x, t.rect.top + at.y} : control_command::centre(t.rect);
  std::string why;
  if (!display::click(t.top, p, options, timeout, &why)) throw Failure("\"" + words[0] + "\": " + why);
  return 0;
}

}  // namespace simpc
