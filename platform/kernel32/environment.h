// The Windows environment of the process: its host environment (without the
// host PATH) with the machine's Windows variables layered on top, which a
// machine.ini [environment] section may override. A process started by
// CreateProcessA takes the environment its parent gave, as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace k32 {

using Environment = std::vector<std::pair<std::string, std::string>>;  // name, value; names unique ignoring case

std::optional<std::string> environment_variable(std::string_view name);
Environment environment();
// "NAME=value\0...\0\0", as CreateProcessA takes it; stops at the first empty string.
Environment parse_environment_block(const char* block);
// The host environment for a child: the Windows variables, "Path" never as
// "PATH", the host PATH for host tools, and this machine's SIMPC_ROOT.
std::vector<std::string> child_environment(const Environment& windows);
// %NAME% replaced by the variable's value; unknown names stay as they are.
std::string expand_environment(std::string_view text);

// The machine's computer name (upper case, at most 15 characters).
std::string computer_name();

}  // namespace k32
