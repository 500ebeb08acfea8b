// Access tokens: the account each process runs as, its SID, and the
// privileges of this process's token (which the account holds and which of
// them the process enabled with AdjustTokenPrivileges).
#pragma once

#include <windows.h>

#include <string>

#include "process_identity.h"

namespace advapi {

// The LUID of a privilege name ("SeShutdownPrivilege"); false for an unknown name.
bool privilege_value(const char* name, LUID* luid);
// Enabled in this process's token.
bool privilege_enabled(const char* name);

// The account a process runs as: the one the machine's service manager
// started it as (the manager itself and its services) or its parent's when a
// service (or a process of one) started it, the logged-on user for every
// other process, whatever its environment says.
std::string process_account(const k32::ProcessRef& process);

}  // namespace advapi
