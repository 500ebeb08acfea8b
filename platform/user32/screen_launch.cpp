// Starting the machine's screen server: when a program of a machine whose
// machine.ini says [screen] display = sdl shows its first window and
// $DISPLAY names a screen, the display_server of this build is started for
// the machine, unless one runs already (it holds ROOT/run/display.lock).
// Without that setting, or without a screen, the machine stays headless.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "machine.h"
#include "window_layer.h"

extern char** environ;

namespace user32::layer {
namespace {

namespace fs = std::filesystem;

bool screen_wanted() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == 0 || machine::root().empty()) return false;
  try {
    return machine::iequals(machine::settings().get_or("screen", "display", "headless"), "sdl");
  } catch (const std::exception&) {
    return false;
  }
}

bool server_running(const fs::path& lock_file) {
  int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

fs::path server_program() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&screen_wanted), &info) || info.dli_fname == nullptr) return {};
  std::error_code ec;
  fs::path lib = fs::canonical(info.dli_fname, ec);
  if (ec) return {};
  return lib.parent_path().parent_path() / "bin" / "display_server";
}

// Starts the server detached from this process (its own session, no zombie left behind).
void start(const fs::path& program, const fs::path& log) {
  std::string path = program.string(), log_path = log.string();
  char* argv[] = {path.data(), nullptr};
  pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    setsid();
    if (fork() == 0) {
      int in = ::open("/dev/null", O_RDONLY);
      int out = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (in >= 0) dup2(in, 0);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      execve(path.c_str(), argv, environ);
      _exit(127);
    }
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

}  // namespace

void start_screen_if_wanted() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!screen_wanted()) return;
    fs::path root = machine::root();
    std::error_code ec;
    fs::create_directories(root / "run", ec);
    if (server_running(root / "run" / "display.lock")) return;
    fs::path program = server_program();
    if (program.empty() || !fs::exists(program)) {
      machine::log("display", "the machine asks for a screen, but " + program.string() + " is not built");
      return;
    }
    fs::create_directories(machine::log_dir(), ec);
    start(program, machine::log_dir() / "display-console.log");
  });
}

}  // namespace user32::layer
