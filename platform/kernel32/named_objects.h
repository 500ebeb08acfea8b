// What the Create and Open calls of the named kernel objects (events,
// semaphores, mutexes, mappings) share: finding the name in the machine's
// object table and making a new object or a handle to the one there.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "object_security.h"
#include "object_table.h"

namespace k32::objects {

// Runs `step` under the table's guard with what is known of this process's
// SIDs (nothing at first). When it answers kNeedSids (an object's DACL is to
// be checked), they are asked for outside the lock and `step` runs again.
// Answers what `step` answered last.
template <class Step>
DWORD with_own_sids(Table& table, Step step) {
  std::optional<std::vector<accounts::Sid>> sids;
  for (;;) {
    DWORD result;
    {
      Table::Guard guard(table);
      table.sweep();
      result = step(sids);
    }
    if (result != kNeedSids) return result;
    sids = own_sids();
  }
}

// Creates the object `raw_name` names, or opens it when it exists already
// (then the last error is ERROR_ALREADY_EXISTS); an object of another kind
// there fails with ERROR_INVALID_HANDLE. `init` sets up a new object's state
// under the table's lock and returns false when it cannot (the call fails
// with ERROR_NOT_ENOUGH_MEMORY). `refuse_new`, unless ERROR_SUCCESS, is the
// error for a name that no object has yet: then only an existing one opens.
// A new object keeps the DACL of `attributes`; an existing one made with a
// DACL opens only when that grants this process all its rights.
template <class Init>
HANDLE create_or_open(Kind kind, const char* raw_name, const SECURITY_ATTRIBUTES* attributes, Init init,
                      DWORD refuse_new = ERROR_SUCCESS) {
  std::string_view name;
  if (!normalise_name(raw_name, name)) return nullptr;
  StoredDacl dacl;
  if (!read_dacl(attributes, &dacl)) return nullptr;
  std::shared_ptr<Table> table = Table::current();
  std::shared_ptr<SlotRef> ref;  // outlives the guard: dropping a reference takes the lock
  bool existed = false;
  const DWORD error = with_own_sids(*table, [&](const auto& sids) -> DWORD {
    uint32_t index = table->find(name);
    if (index != kNone) {
      if (DWORD e = may_open(table->slot(index), kind, all_access(kind), sids)) return e;
      ref = table->reference(index);
      existed = true;
      return ERROR_SUCCESS;
    }
    if (refuse_new != ERROR_SUCCESS) return refuse_new;
    ref = table->create(kind, name);
    if (ref && !init(*ref)) return ERROR_NOT_ENOUGH_MEMORY;
    if (ref) ref->slot().dacl = dacl;
    return ERROR_SUCCESS;
  });
  if (error != ERROR_SUCCESS) return fail(error, HANDLE{nullptr});
  if (!ref) return fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
  HANDLE h = insert_handle(ref);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// A new handle to the existing object `raw_name` names: ERROR_FILE_NOT_FOUND
// when there is none, ERROR_INVALID_HANDLE when it is of another kind,
// ERROR_ACCESS_DENIED when the object's DACL does not grant this process `desired`.
inline HANDLE open_existing(Kind kind, const char* raw_name, DWORD desired) {
  if (!raw_name) return fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  std::string_view name;
  if (!normalise_name(raw_name, name)) return nullptr;
  if (name.empty()) return fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  std::shared_ptr<Table> table = Table::current();
  std::shared_ptr<SlotRef> ref;
  const DWORD error = with_own_sids(*table, [&](const auto& sids) -> DWORD {
    uint32_t index = table->find(name);
    if (index == kNone) return ERROR_FILE_NOT_FOUND;
    if (DWORD e = may_open(table->slot(index), kind, desired, sids)) return e;
    ref = table->reference(index);
    return ERROR_SUCCESS;
  });
  if (error != ERROR_SUCCESS) return fail(error, HANDLE{nullptr});
  if (!ref) return fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
  return insert_handle(ref);
}

}  // namespace k32::objects
