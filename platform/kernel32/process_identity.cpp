#include "process_identity.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace k32 {

std::optional<std::string> read_process_file(pid_t pid, const char* name) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), name);
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char chunk[4096];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return text;
}

namespace {

// The fields of /proc/PID/stat after the command name (which is in
// parentheses and may hold spaces), from field 3 (the state) on; nothing when
// the process is gone or has exited and is not yet reaped.
std::optional<std::istringstream> stat_fields(pid_t pid) {
  std::optional<std::string> read = read_process_file(pid, "stat");
  if (!read) return std::nullopt;
  size_t close = read->rfind(')');
  if (close == std::string::npos || close + 2 > read->size()) return std::nullopt;
  std::istringstream fields(read->substr(close + 2));
  char state = 0;
  fields >> state;
  if (state == 0 || state == 'Z' || state == 'X') return std::nullopt;
  return fields;
}

}  // namespace

uint64_t process_start_time(pid_t pid) {
  auto fields = stat_fields(pid);
  if (!fields) return 0;
  // After the state come fields 4..21; field 22 is starttime.
  std::string field;
  for (int i = 4; i <= 21; ++i) *fields >> field;
  uint64_t start = 0;
  *fields >> start;
  return start;
}

std::optional<ProcessRef> process_parent(pid_t pid) {
  auto fields = stat_fields(pid);
  if (!fields) return std::nullopt;
  pid_t parent = 0;
  if (!(*fields >> parent) || parent <= 0) return std::nullopt;
  const uint64_t start = process_start_time(parent);
  if (start == 0) return std::nullopt;
  return ProcessRef{parent, start};
}

bool process_alive(pid_t pid, uint64_t start_time) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  uint64_t now = process_start_time(pid);
  return now != 0 && now == start_time;
}

std::optional<std::string> process_environment_value(pid_t pid, std::string_view name) {
  std::optional<std::string> env = read_process_file(pid, "environ");
  if (!env) return std::nullopt;
  for (size_t at = 0; at < env->size();) {
    size_t end = env->find('\0', at);
    if (end == std::string::npos) end = env->size();
    std::string_view entry(env->data() + at, end - at);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=')
      return std::string(entry.substr(name.size() + 1));
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace k32
