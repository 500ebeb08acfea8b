// ExitWindowsEx: the machine's shutdown (or restart), asked for by a program
// of the machine. The request is written to the machine's "shutdown" log and
// carried out by the tool that boots the machine (`shutdown`, then `boot` for
// a restart), started apart from the caller so that the shutdown can end the
// caller too. A log-off only is recorded: the machine has one session.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <windows.h>

#include "handles.h"
#include "machine.h"
#include "token.h"

namespace {

// boot leaves the path of the tool in ROOT/run/simpc-path.
std::string machine_tool() {
  std::ifstream in(machine::run_dir() / "simpc-path");
  std::string path;
  std::getline(in, path);
  return path;
}

// Runs `tool shutdown` (and `tool boot` after it for a restart) in a process
// of its own that no parent waits for.
bool start_shutdown(const std::string& tool, bool restart) {
  std::string root = machine::root().string();
  std::string log = (machine::log_dir() / "shutdown-console.log").string();
  const char* shutdown_argv[] = {tool.c_str(), "--root", root.c_str(), "shutdown", nullptr};
  const char* boot_argv[] = {tool.c_str(), "--root", root.c_str(), "boot", nullptr};
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    int out = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in >= 0) ::dup2(in, 0);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    pid_t stop = ::fork();
    if (stop == 0) {
      ::execv(tool.c_str(), const_cast<char* const*>(shutdown_argv));
      ::_exit(127);
    }
    int status = 0;
    if (stop > 0) ::waitpid(stop, &status, 0);
    if (restart) ::execv(tool.c_str(), const_cast<char* const*>(boot_argv));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return true;
}

}  // namespace

using k32::fail;

extern "C" {

BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reason) {
  bool restart = flags & EWX_REBOOT;
  bool shutdown = restart || (flags & (EWX_SHUTDOWN | EWX_POWEROFF));
  if (machine::root().empty()) return fail(ERROR_NOT_READY, FALSE);
  if (shutdown && !advapi::privilege_enabled("SeShutdownPrivilege")) return fail(ERROR_PRIVILEGE_NOT_HELD, FALSE);
  char text[96];
  std::snprintf(text, sizeof text, "ExitWindowsEx flags 0x%X reason 0x%X: %s", flags, reason,
                restart ? "restart" : shutdown ? "shutdown" : "log-off");
  machine::log("shutdown", text);
  if (!shutdown) return TRUE;
  std::string tool = machine_tool();
  if (tool.empty() || !start_shutdown(tool, restart)) return fail(ERROR_NOT_READY, FALSE);
  return TRUE;
}

}  // extern "C"
