// The names of the machine's accounts. The service manager and the services
// it starts run as the system account (or the account a service is
// configured for); every other program runs as the logged-on user. Which
// account a process runs as is the platform's own record of it (its token),
// never something the process says of itself.
#pragma once

#include <string_view>

#include "machine.h"

namespace machine {

inline constexpr const char* kSystemAccount = "SYSTEM";
// The machine's one logged-on user (whose folders are under "Documents and Settings").
inline constexpr const char* kUserAccount = "User";

// The system account and the logged-on user administer the machine, as the
// one user of a home machine does; any other account is an ordinary user.
inline bool is_administrator(std::string_view account) {
  return iequals(account, kSystemAccount) || iequals(account, kUserAccount);
}

}  // namespace machine
