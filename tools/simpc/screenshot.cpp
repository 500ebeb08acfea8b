// simpc screenshot: a window of the machine, found by its whole title, as a
// PNG file: all of it, or with --client its client area only. The picture is
// taken once the window's thread has nothing left to do.
#include "commands.h"
#include "capture.h"
#include "screen_access.h"
#include "screen_command.h"

namespace simpc {

int cmd_screenshot(const Args& args) {
  using namespace screen_command;
  bool client = false;
  DWORD timeout = kDefaultTimeoutMs;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--client")
      client = true;
    else if (timeout_option(args, i, timeout))
      continue;
    else if (args[i].size() > 1 && args[i][0] == '-' && words.empty())
      throw UsageError("unknown option " + args[i]);
    else
      words.push_back(args[i]);
  }
  if (words.size() != 2) throw UsageError("screenshot takes a window title and a file name");
  HWND hwnd = window_titled(words[0], timeout);
  if (!user32::screen::wait_idle(hwnd, timeout)) throw Failure("\"" + words[0] + "\" is still busy; no picture taken");
  std::string why;
  auto picture = display::capture(hwnd, client, &why);
  if (!picture) throw Failure("\"" + words[0] + "\": " + why);
  if (!display::write_png(*picture, words[1], &why)) throw Failure(why);
  return 0;
}

}  // namespace simpc
