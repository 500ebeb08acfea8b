// display_server: shows the windows of the machine it runs in on the screen
// of $DISPLAY and takes the mouse and keyboard there. One runs per machine:
// it holds ROOT/run/display.lock while it runs and writes its process id to
// ROOT/run/display.pid.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "machine.h"
#include "process_identity.h"
#include "screen_server.h"

int main() {
  std::filesystem::path root = machine::root();
  if (root.empty()) {
    std::fprintf(stderr, "display_server: not inside a machine (set %s)\n", machine::kRootVariable);
    return 2;
  }
  std::filesystem::path run = root / "run";
  std::error_code ec;
  std::filesystem::create_directories(run, ec);
  int lock = ::open((run / "display.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "display_server: the machine's screen is shown already\n");
    return 0;
  }
  pid_t pid = getpid();
  std::ofstream(run / "display.pid") << pid << " " << k32::process_start_time(pid) << "\n";
  int code = display::server::run();
  std::filesystem::remove(run / "display.pid", ec);
  return code;
}
