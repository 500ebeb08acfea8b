// simpc turn-control: turns a dial of a window by DELTA steps, dragging the
// mouse up (more) or down (less) from its centre, one step a pixel; a turn
// longer than the window has room for is made of several drags.
#include <algorithm>
#include <cstdlib>

#include "commands.h"
#include "control_command.h"

namespace simpc {

int cmd_turn_control(const Args& args) {
  using namespace screen_command;
  DWORD timeout = kDefaultTimeoutMs;
  const auto words = control_command::words(args, 3, timeout, "turn-control takes a window title, a control id and a number of steps");
  int delta = number(words[2], "the number of steps");
  if (delta < -100000 || delta > 100000) throw UsageError("a turn is -100000 to 100000 steps");
  auto t = control_command::find(words[0], words[1], timeout);
  POINT from = control_command::centre(t.rect);
  RECT client{};
  GetClientRect(t.top, &client);
  int room = delta > 0 ? from.y - client.top - 1 : client.bottom - 1 - from.y;
  if (delta != 0 && room < 1) throw Failure("control " + words[1] + " has no room to be turned in its window");
  display::ClickOptions options;
  std::string why;
  for (int left = std::abs(delta); left > 0;) {
    int now = std::min(left, room);
    POINT to{from.x, delta > 0 ? from.y - now : from.y + now};
    if (!display::drag(t.top, from, to, std::min(now, 20), options, timeout, &why)) throw Failure("\"" + words[0] + "\": " + why);
    left -= now;
  }
  return 0;
}

}  // namespace simpc
