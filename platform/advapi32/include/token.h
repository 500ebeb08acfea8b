// The privileges of this process's access token: which the account holds and
// which of them the process enabled with AdjustTokenPrivileges.
#pragma once

#include <windows.h>

namespace advapi {

// The LUID of a privilege name ("SeShutdownPrivilege"); false for an unknown name.
bool privilege_value(const char* name, LUID* luid);
// Enabled in this process's token.
bool privilege_enabled(const char* name);

}  // namespace advapi
