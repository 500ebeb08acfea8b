// What a process learns from its parent when it starts, read once before
// main and removed from the host environment so it reaches no grandchild.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace k32 {

// The variables CreateProcessA sets for its child.
inline constexpr const char* kCommandLineVariable = "SIMPC_COMMAND_LINE";  // the raw command line
inline constexpr const char* kShowWindowVariable = "SIMPC_SHOW_WINDOW";    // STARTUPINFO wShowWindow
inline constexpr const char* kExitCodeVariable = "SIMPC_EXIT_FD";          // pipe for the 32-bit exit code

struct Startup {
  // Set when the parent was a process of the machine (CreateProcessA): the
  // host environment is then the Windows environment the parent gave.
  std::optional<std::string> command_line;
  std::optional<WORD> show_window;
  int exit_code_fd = -1;
  std::string host_search_path;  // the host PATH, kept for host programs only
};

const Startup& startup();

}  // namespace k32
