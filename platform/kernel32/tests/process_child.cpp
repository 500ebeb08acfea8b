// A program the process tests copy into drive C: and start with CreateProcessA.
//   report OUT ...   writes what the process was given to the file OUT
//   return N         returns N from main
//   exit N           ends with ExitProcess(N)
//   crash            dies of SIGSEGV
//   hold EVENT       sets the named event, then waits to be terminated
#include <windows.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "command_line.h"

namespace {

std::string variable(const char* name) {
  char buffer[1024];
  DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  return n && n < sizeof buffer ? std::string(buffer, n) : "<none>";
}

int report(const std::string& out) {
  char cwd[MAX_PATH], exe[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  std::string text = std::string("cmd=") + GetCommandLineA() + "\ncwd=" + cwd + "\nexe=" + exe +
                     "\npath=" + variable("Path") + "\nfoo=" + variable("FOO") +
                     "\nhidden=" + variable("SIMPC_COMMAND_LINE") + "\nshow=" +
                     ((si.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(si.wShowWindow) : "<none>") +
                     "\nmachine=" + (variable("SIMPC_ROOT") == "<none>" ? "no" : "yes") + "\n";
  HANDLE h = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 10;
  DWORD n = 0;
  BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(h);
  return ok ? 0 : 11;
}

}  // namespace

int main() {
  // The mode is the first word that names one: a line whose unquoted program
  // path has blanks splits that path into several words before it.
  auto args = k32::split_command_line(GetCommandLineA());
  size_t at = 1;
  while (at < args.size() && args[at] != "report" && args[at] != "return" && args[at] != "exit" &&
         args[at] != "crash" && args[at] != "hold")
    ++at;
  if (at >= args.size()) return 100;
  const std::string& mode = args[at];
  std::string arg = at + 1 < args.size() ? args[at + 1] : "";
  if (mode == "report") return report(arg);
  if (mode == "return") return std::atoi(arg.c_str());
  if (mode == "exit") ExitProcess(static_cast<UINT>(std::strtoul(arg.c_str(), nullptr, 0)));
  if (mode == "crash") {
    ::signal(SIGSEGV, SIG_DFL);  // no handler of a sanitizer turns it into an exit
    ::raise(SIGSEGV);
  }
  if (mode == "hold") {
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, arg.c_str());
    if (!ready || !SetEvent(ready)) return 12;
    for (;;) ::pause();
  }
  return 100;
}
