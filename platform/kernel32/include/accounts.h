// The machine's accounts as security sees them: their SIDs, the groups
// each belongs to, and the account this process runs as.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace k32::accounts {

using Sid = std::vector<BYTE>;

// A SID made of its authority and sub-authorities.
Sid make_sid(const BYTE (&authority)[6], std::initializer_list<DWORD> subs);
// The SID of an account of the machine ("SYSTEM", "User", ".\Guest", "NT AUTHORITY\LocalService").
Sid account_sid(std::string_view account);

// Tells the account of this process. Who knows it (advapi32, from the
// service manager) sets the source; without one, a process is the logged-on user's.
using AccountSource = std::string (*)();
void set_own_account_source(AccountSource source);
std::string own_account();

}  // namespace k32::accounts
