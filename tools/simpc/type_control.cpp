// simpc type-control: a text typed into a control as the keyboard would: the
// control is clicked to give it the focus, its text selected (Home,
// Shift+End; not with --append) and the text typed over it. A combo box's
// list is closed again before the keys, so they search it.
#include "commands.h"
#include "control_command.h"

namespace simpc {

int cmd_type_control(const Args& args) {
  using namespace screen_command;
  DWORD timeout = kDefaultTimeoutMs;
  bool append = false;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--append") append = true;
    else if (timeout_option(args, i, timeout)) continue;
    else take_word(a, words);
  }
  if (words.size() != 3) throw UsageError("type-control takes a window title, a control id and a text");
  auto t = control_command::find(words[0], words[1], timeout);
  auto s = control_command::state(t.control, timeout);
  std::string why;
  if (s["focused"] != "1" && !display::click(t.top, control_command::centre(t.rect), display::ClickOptions{}, timeout, &why))
    throw Failure("\"" + words[0] + "\": " + why);
  std::vector<std::string> keys;
  if (s["class"] == "ComboBox" || s["class"] == "combobox") {
    if (control_command::state(t.control, timeout)["dropped"] == "1") keys.push_back("Escape");
  } else if (!append && s["class"] == "Edit") {
    keys = {"Home", "Shift+End"};
  }
  if (!keys.empty()) {
    auto strokes = display::parse_strokes(keys, &why);
    if (!strokes || !display::press(t.top, *strokes, timeout, &why)) throw Failure("\"" + words[0] + "\": " + why);
  }
  auto text = display::text_strokes(words[2], &why);
  if (!text) throw UsageError(why);
  if (!display::press(t.top, *text, timeout, &why)) throw Failure("\"" + words[0] + "\": " + why);
  return 0;
}

}  // namespace simpc
