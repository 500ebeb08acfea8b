// simpc control-state: what a control of a window shows, one "key=value" a
// line (class, id, text, visible, enabled, focused, rect, and its kind's
// state: checked, items and selected, pos and range, ...).
#include <cstdio>

#include "commands.h"
#include "control_command.h"
#include "control_state.h"

namespace simpc {

int cmd_control_state(const Args& args) {
  using namespace screen_command;
  DWORD timeout = kDefaultTimeoutMs;
  const auto words = control_command::words(args, 2, timeout, "control-state takes a window title and a control id");
  auto t = control_command::find(words[0], words[1], timeout);
  auto text = user32::controls::read_state(t.control, timeout);
  if (!text) throw Failure("the control does not tell its state (it is no standard control, or it is gone)");
  std::fputs(text->c_str(), stdout);
  return 0;
}

}  // namespace simpc
