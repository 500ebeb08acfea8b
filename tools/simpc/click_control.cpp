// simpc click-control and dblclick-control: a click or a double click on a
// control of a window of the machine (its centre, or --at X Y inside it),
// found by the window's title and its id.
#include "commands.h"
#include "control_command.h"

namespace simpc {
namespace {

// A double click takes no modifier keys: --shift and --ctrl are a single
// click's options only.
int click_control(const Args& args, const std::string& command, bool twice) {
  using namespace screen_command;
  display::ClickOptions options;
  options.twice = twice;
  DWORD timeout = kDefaultTimeoutMs;
  POINT at{0, 0};
  bool at_given = false;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--right") options.button = 2;
    else if (!twice && a == "--shift") options.shift = true;
    else if (!twice && a == "--ctrl") options.control = true;
    else if (timeout_option(args, i, timeout) || control_command::at_option(args, i, &at, &at_given)) continue;
    else take_word(a, words);
  }
  if (words.size() != 2) throw UsageError(command + " takes a window title and a control id");
  auto t = control_command::find(words[0], words[1], timeout);
  POINT p = at_given ? POINT{t.rect.left + at.x, t.rect.top + at.y} : control_command::centre(t.rect);
  std::string why;
  if (!display::click(t.top, p, options, timeout, &why)) throw Failure("\"" + words[0] + "\": " + why);
  return 0;
}

}  // namespace

int cmd_click_control(const Args& args) { return click_control(args, "click-control", false); }

int cmd_dblclick_control(const Args& args) { return click_control(args, "dblclick-control", true); }

}  // namespace simpc
