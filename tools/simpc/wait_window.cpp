// simpc wait-window: waits until a top-level window with this whole title is
// on the machine (shown), or with --gone until there is none.
#include <chrono>
#include <thread>

#include "commands.h"
#include "screen_access.h"
#include "screen_command.h"

namespace simpc {

int cmd_wait_window(const Args& args) {
  using namespace screen_command;
  DWORD timeout = kDefaultTimeoutMs;
  bool gone = false;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--gone") gone = true;
    else if (timeout_option(args, i, timeout)) continue;
    else take_word(a, words);
  }
  if (words.size() != 1) throw UsageError("wait-window takes a window title");
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto w = user32::screen::find(words[0]);
    bool there = w && w->visible;
    if (there != gone) return 0;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (waited.count() >= timeout)
      throw Failure(gone ? "\"" + words[0] + "\" is still there" : "no window titled \"" + words[0] + "\" came");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace simpc
