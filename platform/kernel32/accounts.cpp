#include "accounts.h"

#include <atomic>
#include <cstring>

#include "account.h"
#include "machine.h"

namespace k32::accounts {
namespace {

// A number of the machine's own accounts (S-1-5-21-...), as every machine has one.
constexpr DWORD kMachineDomain[3] = {3141592653u, 589793238u, 462643383u};

constexpr BYTE kNtAuthority[6] = {0, 0, 0, 0, 0, 5};
constexpr DWORD kAdministratorRid = 500;
constexpr DWORD kGuestRid = 501;
constexpr DWORD kUserRid = 1000;

std::atomic<AccountSource> g_source{nullptr};

// "NT AUTHORITY\LocalService", ".\Guest", "User": the name without its domain.
std::string_view bare_name(std::string_view account) {
  const size_t slash = account.rfind('\\');
  return slash == std::string_view::npos ? account : account.substr(slash + 1);
}

}  // namespace

Sid make_sid(const BYTE (&authority)[6], std::initializer_list<DWORD> subs) {
  Sid sid(8 + 4 * subs.size());
  sid[0] = SID_REVISION;
  sid[1] = static_cast<BYTE>(subs.size());
  std::memcpy(&sid[2], authority, 6);
  size_t at = 8;
  for (DWORD sub : subs) {
    std::memcpy(&sid[at], &sub, 4);
    at += 4;
  }
  return sid;
}

Sid account_sid(std::string_view account) {
  const std::string name = machine::lower(bare_name(account));
  if (name == "system" || name == "localsystem") return make_sid(kNtAuthority, {SECURITY_LOCAL_SYSTEM_RID});
  if (name == "localservice" || name == "local service") return make_sid(kNtAuthority, {SECURITY_LOCAL_SERVICE_RID});
  if (name == "networkservice" || name == "network service")
    return make_sid(kNtAuthority, {SECURITY_NETWORK_SERVICE_RID});
  DWORD rid = kUserRid;
  if (name == "administrator") {
    rid = kAdministratorRid;
  } else if (name == "guest") {
    rid = kGuestRid;
  } else if (name != machine::lower(machine::kUserAccount)) {
    // Another account of the machine: a number made from its name, above the user's.
    uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    rid = kUserRid + 1 + hash % 0x3FFFFFFFu;
  }
  return make_sid(kNtAuthority,
                  {SECURITY_NT_NON_UNIQUE, kMachineDomain[0], kMachineDomain[1], kMachineDomain[2], rid});
}

void set_own_account_source(AccountSource source) { g_source.store(source); }

std::string own_account() {
  AccountSource source = g_source.load();
  return source ? source() : std::string(machine::kUserAccount);
}

}  // namespace k32::accounts
