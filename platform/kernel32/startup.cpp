#include "startup.h"

#include <fcntl.h>

#include <cstdlib>
#include <string_view>

namespace k32 {
namespace {

Startup capture() {
  Startup s;
  if (const char* v = std::getenv(kCommandLineVariable)) s.command_line = v;
  if (const char* v = std::getenv(kShowWindowVariable)) {
    char* end = nullptr;
    unsigned long n = std::strtoul(v, &end, 10);
    if (end != v && *end == '\0' && n <= 0xFFFF) s.show_window = static_cast<WORD>(n);
  }
  if (const char* v = std::getenv(kExitCodeVariable)) {
    char* end = nullptr;
    long fd = std::strtol(v, &end, 10);
    // Only a pipe the parent really left open is taken; then it is kept from
    // this process's own children.
    if (end != v && *end == '\0' && fd > 2 && fd < 65536 && ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) == 0)
      s.exit_code_fd = static_cast<int>(fd);
  }
  const char* path = std::getenv("PATH");
  s.host_search_path = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (const char* name : {kCommandLineVariable, kShowWindowVariable, kExitCodeVariable}) ::unsetenv(name);
  return s;
}

// Runs before main, while the process has one thread.
__attribute__((constructor)) void capture_at_load() { startup(); }

}  // namespace

const Startup& startup() {
  static const Startup s = capture();
  return s;
}

}  // namespace k32
