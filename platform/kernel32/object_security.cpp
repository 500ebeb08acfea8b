#include "object_security.h"

#include <cstring>
#include <mutex>

#include "account.h"
#include "handles.h"
#include "machine.h"

namespace k32::objects {
namespace {

constexpr WORD kDaclPresent = 0x0004;
constexpr BYTE kWorldAuthority[6] = {0, 0, 0, 0, 0, 1};
constexpr BYTE kNtAuthority[6] = {0, 0, 0, 0, 0, 5};

struct GenericMapping {
  DWORD read, write, execute, all;
};

GenericMapping mapping_of(Kind kind) {
  switch (kind) {
    case Kind::Event:
      return {STANDARD_RIGHTS_READ | 0x1, STANDARD_RIGHTS_WRITE | EVENT_MODIFY_STATE,
              STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, EVENT_ALL_ACCESS};
    case Kind::Semaphore:
      return {STANDARD_RIGHTS_READ | 0x1, STANDARD_RIGHTS_WRITE | SEMAPHORE_MODIFY_STATE,
              STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, SEMAPHORE_ALL_ACCESS};
    case Kind::Mutex:
      return {STANDARD_RIGHTS_READ | MUTANT_QUERY_STATE, STANDARD_RIGHTS_WRITE, STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE,
              MUTEX_ALL_ACCESS};
    case Kind::Mapping:
      return {STANDARD_RIGHTS_READ | SECTION_QUERY | SECTION_MAP_READ, STANDARD_RIGHTS_WRITE | SECTION_MAP_WRITE,
              STANDARD_RIGHTS_EXECUTE | SECTION_MAP_EXECUTE, SECTION_ALL_ACCESS};
    default:
      return {0, 0, 0, 0};
  }
}

DWORD map_generic(DWORD mask, const GenericMapping& m) {
  DWORD out = mask & ~static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (mask & GENERIC_READ) out |= m.read;
  if (mask & GENERIC_WRITE) out |= m.write;
  if (mask & GENERIC_EXECUTE) out |= m.execute;
  if (mask & GENERIC_ALL) out |= m.all;
  return out;
}

bool refuse(DWORD error) {
  SetLastError(error);
  return false;
}

// Whether `sids` may have `desired` (generic rights mapped for the kind) of the object.
bool access_allowed(const Slot& slot, DWORD desired, const std::vector<accounts::Sid>& sids) {
  if (!slot.dacl.present) return true;
  const GenericMapping m = mapping_of(slot.kind);
  DWORD wanted = map_generic(desired, m);
  const bool maximum = (wanted & MAXIMUM_ALLOWED) != 0;
  wanted &= ~static_cast<DWORD>(MAXIMUM_ALLOWED);
  DWORD granted = 0, denied = 0;
  auto holds = [&](const StoredAce& ace) {
    for (const auto& sid : sids)
      if (sid.size() == ace.sid_length && std::memcmp(sid.data(), ace.sid, sid.size()) == 0) return true;
    return false;
  };
  // In order: a right denied before it is granted stays denied.
  for (uint32_t i = 0; i < slot.dacl.count && i < kAceMax; ++i) {
    const StoredAce& ace = slot.dacl.aces[i];
    if (!holds(ace)) continue;
    const DWORD rights = map_generic(ace.mask, m);
    if (ace.type == ACCESS_DENIED_ACE_TYPE)
      denied |= rights & ~granted;
    else
      granted |= rights & ~denied;
  }
  if ((granted & wanted) != wanted) return false;
  return !maximum || granted != 0;
}

}  // namespace

bool read_dacl(const SECURITY_ATTRIBUTES* attributes, StoredDacl* out) {
  *out = StoredDacl{};
  if (!attributes || !attributes->lpSecurityDescriptor) return true;
  const auto* sd = static_cast<const SECURITY_DESCRIPTOR*>(attributes->lpSecurityDescriptor);
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) return refuse(ERROR_INVALID_SECURITY_DESCR);
  if (!(sd->Control & kDaclPresent) || !sd->Dacl) return true;  // no list, or a null one: everyone
  const ACL* acl = sd->Dacl;
  if (acl->AclRevision < ACL_REVISION || acl->AclRevision > 4 || acl->AclSize < sizeof(ACL))
    return refuse(ERROR_INVALID_ACL);
  if (acl->AceCount > kAceMax) return refuse(ERROR_NOT_SUPPORTED);
  const auto* base = reinterpret_cast<const BYTE*>(acl);
  size_t at = sizeof(ACL);
  out->present = 1;
  for (WORD i = 0; i < acl->AceCount; ++i) {
    ACE_HEADER header;
    if (acl->AclSize - at < sizeof header) return refuse(ERROR_INVALID_ACL);
    std::memcpy(&header, base + at, sizeof header);
    if (header.AceSize < 8 + 8 || header.AceSize > acl->AclSize - at) return refuse(ERROR_INVALID_ACL);
    if (header.AceType != ACCESS_ALLOWED_ACE_TYPE && header.AceType != ACCESS_DENIED_ACE_TYPE)
      return refuse(ERROR_NOT_SUPPORTED);
    StoredAce& ace = out->aces[i];
    ace.type = header.AceType;
    std::memcpy(&ace.mask, base + at + 4, 4);
    const BYTE* sid = base + at + 8;
    const size_t sid_length = 8 + 4 * size_t{sid[1]};
    if (sid[0] != SID_REVISION || sid_length > header.AceSize - 8u) return refuse(ERROR_INVALID_ACL);
    if (sid_length > kAceSidMax) return refuse(ERROR_NOT_SUPPORTED);
    ace.sid_length = static_cast<uint8_t>(sid_length);
    std::memcpy(ace.sid, sid, sid_length);
    at += header.AceSize;
  }
  out->count = acl->AceCount;
  return true;
}

std::vector<accounts::Sid> own_sids() {
  // The account is the process's for its life, but may be told only once the
  // service manager answers: asked until it has.
  static std::mutex mutex;
  static std::vector<accounts::Sid> sids;
  static std::string account;
  std::lock_guard lock(mutex);
  std::string now = accounts::own_account();
  if (sids.empty() || now != account) {
    account = now;
    sids = {accounts::account_sid(account), accounts::make_sid(kWorldAuthority, {SECURITY_WORLD_RID}),
            accounts::make_sid(kNtAuthority, {SECURITY_AUTHENTICATED_USER_RID})};
    const bool system = machine::iequals(account, machine::kSystemAccount);
    const bool user = machine::iequals(account, machine::kUserAccount);
    if (user) sids.push_back(accounts::make_sid(kNtAuthority, {SECURITY_INTERACTIVE_RID}));
    if (!system)
      sids.push_back(accounts::make_sid(kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}));
    // The system and the logged-on user administer the machine, as the one user of a home machine does.
    if (system || user)
      sids.push_back(accounts::make_sid(kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
  }
  return sids;
}

DWORD may_open(const Slot& slot, Kind kind, DWORD desired, const std::optional<std::vector<accounts::Sid>>& sids) {
  if (slot.kind != kind) return ERROR_INVALID_HANDLE;
  if (!slot.dacl.present) return ERROR_SUCCESS;
  if (!sids) return kNeedSids;
  return access_allowed(slot, desired, *sids) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD all_access(Kind kind) { return mapping_of(kind).all; }

}  // namespace k32::objects
