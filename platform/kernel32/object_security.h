// The security of named objects: the DACL an object is made with, kept in
// its slot, and the check of an open by name against it for the account of
// the opening process. An object made without a DACL, or with a null one,
// may be opened by everyone, as before.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "accounts.h"
#include "object_table.h"

namespace k32::objects {

// The DACL of `attributes`, ready to keep; false with the last error set
// for a descriptor that is not one or a list this table cannot keep.
bool read_dacl(const SECURITY_ATTRIBUTES* attributes, StoredDacl* out);

// The SIDs this process answers to: its account's and its groups'.
std::vector<accounts::Sid> own_sids();

// What may_open answers for an object whose DACL needs this process's SIDs.
inline constexpr DWORD kNeedSids = ~0u;
// Whether the object of `slot` opens as `kind` for `desired`: ERROR_SUCCESS,
// ERROR_INVALID_HANDLE for another kind, ERROR_ACCESS_DENIED, or kNeedSids
// when its DACL is to be checked and `sids` are not known yet.
DWORD may_open(const Slot& slot, Kind kind, DWORD desired, const std::optional<std::vector<accounts::Sid>>& sids);

// What Create* asks of an object that exists already: all its rights.
DWORD all_access(Kind kind);

}  // namespace k32::objects
