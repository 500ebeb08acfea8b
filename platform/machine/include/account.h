// The account a process of the machine runs as. The service manager and the
// services it starts run as the system account; programs the user starts
// (simpc run) run as the logged-on user. The account travels in the
// environment, so a child runs as its parent unless told otherwise.
#pragma once

#include <cstdlib>
#include <string>

#include "machine.h"

namespace machine {

inline constexpr const char* kAccountVariable = "SIMPC_ACCOUNT";
inline constexpr const char* kSystemAccount = "SYSTEM";
// The machine's one logged-on user (whose folders are under "Documents and Settings").
inline constexpr const char* kUserAccount = "User";

// This process's account: the variable's value, else the logged-on user.
inline std::string account() {
  const char* v = std::getenv(kAccountVariable);
  return (v && *v) ? std::string(v) : std::string(kUserAccount);
}

inline bool runs_as_system() { return iequals(account(), kSystemAccount); }

// The system account and the logged-on user administer the machine, as the
// one user of a home machine does; any other account is an ordinary user.
inline bool is_administrator() { return runs_as_system() || iequals(account(), kUserAccount); }

}  // namespace machine
