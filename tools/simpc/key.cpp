// simpc key: keys pressed on a window of the machine, which comes to the
// front first: key words (Enter, Shift+Tab, Right*5, ...; see display's
// drive.h) or, with --text, the keys that type a text.
#include "commands.h"
#include "screen_command.h"

namespace simpc {

int cmd_key(const Args& args) {
  using namespace screen_command;
  DWORD timeout = kDefaultTimeoutMs;
  std::optional<std::string> text;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--text") {
      if (i + 1 >= args.size()) throw UsageError("--text needs the text to type");
      text = args[++i];
    } else if (timeout_option(args, i, timeout)) {
      continue;
    } else {
      take_word(a, words);
    }
  }
  if (words.empty()) throw UsageError("key takes a window title and keys");
  std::string title = words.front();
  words.erase(words.begin());
  if (words.empty() == !text.has_value()) throw UsageError("give either keys or --text");
  std::string why;
  auto strokes = text ? display::text_strokes(*text, &why) : display::parse_strokes(words, &why);
  if (!strokes) throw UsageError(why);
  HWND hwnd = window_titled(title, timeout);
  if (!display::press(hwnd, *strokes, timeout, &why)) throw Failure("\"" + title + "\": " + why);
  return 0;
}

}  // namespace simpc
