// simpc drag-control: the mouse pressed at X1 Y1 of a control, moved in
// steps to X2 Y2 and let go (control coordinates; "thumb" for X1 Y1 starts
// on a trackbar's thumb).
#include "commands.h"
#include "control_command.h"

namespace simpc {

int cmd_drag_control(const Args& args) {
  using namespace screen_command;
  display::ClickOptions options;
  DWORD timeout = kDefaultTimeoutMs;
  int steps = 10;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (steps_option(args, i, steps) || timeout_option(args, i, timeout)) continue;
    take_word(a, words);
  }
  bool from_thumb = words.size() == 5 && words[2] == "thumb";
  if (!(words.size() == 6 || from_thumb))
    throw UsageError("drag-control takes a window title, a control id and two points X1 Y1 X2 Y2 (or thumb X2 Y2)");
  auto t = control_command::find(words[0], words[1], timeout);
  POINT from, to;
  size_t next;
  if (from_thumb) {
    auto s = control_command::state(t.control, timeout);
    if (!s.count("thumb")) throw Failure("control " + words[1] + " has no thumb");
    from = control_command::centre(control_command::rect_of(s["thumb"]));
    next = 3;
  } else {
    from = POINT{number(words[2], "X1"), number(words[3], "Y1")};
    next = 4;
  }
  to = POINT{number(words[next], "X2"), number(words[next + 1], "Y2")};
  from = POINT{t.rect.left + from.x, t.rect.top + from.y};
  to = POINT{t.rect.left + to.x, t.rect.top + to.y};
  std::string why;
  if (!display::drag(t.top, from, to, steps, options, timeout, &why)) throw Failure("\"" + words[0] + "\": " + why);
  return 0;
}

}  // namespace simpc
