// Access tokens: one token per process, for the process's account (see
// accounts.cpp). The system account and the logged-on user (an
// administrator, as on a home machine) hold every privilege this table
// names; other accounts hold the shutdown privilege only. Privileges start
// disabled, as Windows gives them; only this process's own are adjusted.
#include "token.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>

#include "account.h"
#include "accounts.h"
#include "handles.h"

namespace advapi {
namespace {

// Implements the token calls on top of the process's handle table. A Token records just the access
// it was opened with and the process it stands for: the account is looked up when
// GetTokenInformation asks, and the enabled privileges are kept in one set for the whole process,
// not in the token. All tokens a process opens on itself therefore share one privilege state.
// AdjustTokenPrivileges writes that set and privilege_enabled reads it, both under the same mutex.
struct Privilege {
  const char* name;
  DWORD luid;
  bool administrators_only;
};

// The numbers are the low halves of the LUIDs and must stay unique, since by_luid and the enabled
// set identify a privilege by them alone.
const Privilege kPrivileges[] = {
    {"SeTcbPrivilege", 7, true},          {"SeSecurityPrivilege", 8, true}, {"SeLoadDriverPrivilege", 10, true},
    {"SeBackupPrivilege", 17, true},      {"SeRestorePrivilege", 18, true}, {"SeShutdownPrivilege", 19, false},
    {"SeDebugPrivilege", 20, true},       {"SeChangeNotifyPrivilege", 23, false},
};

// The result points into the constant table, so it stays valid; null means that no privilege has
// this LUID.
const Privilege* by_luid(const LUID& luid) {
  if (luid.HighPart != 0) return nullptr;
  for (const auto& p : kPrivileges)
    if (p.luid == luid.LowPart) return &p;
  return nullptr;
}

// Holding a privilege is not the same as having it enabled: this decides whether
// AdjustTokenPrivileges may switch it on. The account is looked up only for privileges reserved to
// administrators.
bool held(const Privilege& p) { return !p.administrators_only || machine::is_administrator(k32::accounts::own_account()); }

std::mutex& lock() {
  static std::mutex m;
  return m;
}
// Holds the LUID low halves of the privileges that are switched on, and starts empty. Callers must
// hold lock() for as long as they use the reference.
std::set<DWORD>& enabled() {
  static std::set<DWORD> s;
  return s;
}

struct Token : k32::Object {
  DWORD access;
  k32::ProcessRef process;
  Token(DWORD a, k32::ProcessRef p) : access(a), process(p) {}
  const char* type_name() const override { return "Token"; }
};

}  // namespace

// Names match without regard to case, so "seshutdownprivilege" gives the LUID {19, 0}. For an
// unknown name *luid is left untouched.
bool privilege_value(const char* name, LUID* luid) {
  for (const auto& p : kPrivileges)
    if (machine::iequals(name, p.name)) {
      *luid = LUID{p.luid, 0};
      return true;
    }
  return false;
}

// An unknown name counts as not enabled. The name is resolved before locking, as the table never
// changes.
bool privilege_enabled(const char* name) {
  LUID luid;
  if (!privilege_value(name, &luid)) return false;
  std::lock_guard l(lock());
  return enabled().count(luid.LowPart) != 0;
}

}  // namespace advapi

using k32::fail;

extern "C" {

// The requested access is stored in the token, and the later calls check against it, so a token
// opened without TOKEN_QUERY cannot be read.
BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  if (!token) return fail(ERROR_INVALID_PARAMETER, FALSE);
  auto of = k32::process_of(process);
  if (!of) return fail(ERROR_INVALID_HANDLE, FALSE);
  // Another process's token is there to be asked about, not changed.
  if (of->pid != ::getpid() && (access & TOKEN_ADJUST_PRIVILEGES)) return fail(ERROR_ACCESS_DENIED, FALSE);
  *token = k32::insert_handle(std::make_shared<advapi::Token>(access, *of));
  return *token ? TRUE : fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what, LPVOID information, DWORD length,
                                PDWORD return_length) {
  auto t = k32::lookup_as<advapi::Token>(token);
  if (!t) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!(t->access & TOKEN_QUERY)) return fail(ERROR_ACCESS_DENIED, FALSE);
  if (what != TokenUser) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!return_length) return fail(ERROR_NOACCESS, FALSE);
  // The size depends on the account's SID, so callers usually ask twice: first with length 0,
  // which fails with ERROR_INSUFFICIENT_BUFFER but has already set *return_length, then with a
  // buffer of that size.
  const std::vector<BYTE> sid = k32::accounts::account_sid(advapi::process_account(t->process));
  const DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER) + sid.size());
  *return_length = needed;
  if (!information || length < needed) return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  auto* user = static_cast<TOKEN_USER*>(information);
  // The SID is placed right behind the structure in the caller's buffer, and User.Sid points at it
  // there. It lives as long as that buffer and needs no freeing of its own.
  BYTE* sid_copy = static_cast<BYTE*>(information) + sizeof(TOKEN_USER);
  std::memcpy(sid_copy, sid.data(), sid.size());
  user->User.Sid = sid_copy;
  user->User.Attributes = 0;
  return TRUE;
}

BOOL WINAPI LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid) {
  if (!name || !luid) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (system && *system) return fail(ERROR_INVALID_PARAMETER, FALSE);  // no other machines
  if (!advapi::privilege_value(name, luid)) return fail(ERROR_NO_SUCH_PRIVILEGE, FALSE);
  return TRUE;
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disable_all, PTOKEN_PRIVILEGES state, DWORD buffer_length,
                                  PTOKEN_PRIVILEGES previous, PDWORD return_length) {
  auto t = k32::lookup_as<advapi::Token>(token);
  if (!t) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!(t->access & TOKEN_ADJUST_PRIVILEGES) || t->process.pid != ::getpid()) return fail(ERROR_ACCESS_DENIED, FALSE);
  if (!disable_all && !state) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (previous) {
    if (return_length) *return_length = sizeof(TOKEN_PRIVILEGES);
    // A buffer that is too small is refused before any privilege changes.
    if (buffer_length < sizeof(TOKEN_PRIVILEGES)) return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    previous->PrivilegeCount = 0;  // the earlier state is not reported
  }
  // The lock covers the whole list, so privilege_enabled in another thread sees all of its changes
  // or none.
  std::lock_guard l(advapi::lock());
  if (disable_all) {
    advapi::enabled().clear();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  bool all_assigned = true;
  for (DWORD i = 0; i < state->PrivilegeCount; ++i) {
    const auto& entry = state->Privileges[i];
    const advapi::Privilege* p = advapi::by_luid(entry.Luid);
    // An entry that is unknown or not held is skipped and the rest still apply. A guest enabling
    // 19 and 20 gets 19; 20 is left out, and the call returns TRUE with ERROR_NOT_ALL_ASSIGNED.
    if (!p || !advapi::held(*p)) {
      all_assigned = false;
      continue;
    }
    if (entry.Attributes & SE_PRIVILEGE_ENABLED)
      advapi::enabled().insert(p->luid);
    else
      advapi::enabled().erase(p->luid);
  }
  // Windows succeeds either way and tells through the last error.
  SetLastError(all_assigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

}  // extern "C"
