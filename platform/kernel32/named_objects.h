// What the Create and Open calls of the named kernel objects (events,
// semaphores, mutexes, mappings) share: finding the name in the machine's
// object table and making a new object or a handle to the one there.
#pragma once

#include <memory>
#include <string_view>

#include "object_table.h"

namespace k32::objects {

// Creates the object `raw_name` names, or opens it when it exists already
// (then the last error is ERROR_ALREADY_EXISTS); an object of another kind
// there fails with ERROR_INVALID_HANDLE. `init` sets up a new object's state
// under the table's lock and returns false when it cannot (the call fails
// with ERROR_NOT_ENOUGH_MEMORY). `refuse_new`, unless ERROR_SUCCESS, is the
// error for a name that no object has yet: then only an existing one opens.
template <class Init>
HANDLE create_or_open(Kind kind, const char* raw_name, Init init, DWORD refuse_new = ERROR_SUCCESS) {
  std::string_view name;
  if (!normalise_name(raw_name, name)) return nullptr;
  std::shared_ptr<Table> table = Table::current();
  std::shared_ptr<SlotRef> ref;  // outlives the guard: dropping a reference takes the lock
  bool existed = false;
  {
    Table::Guard guard(*table);
    table->sweep();
    uint32_t index = table->find(name);
    if (index != kNone) {
      if (table->slot(index).kind != kind) return fail(ERROR_INVALID_HANDLE, HANDLE{nullptr});
      ref = table->reference(index);
      existed = true;
    } else {
      if (refuse_new != ERROR_SUCCESS) return fail(refuse_new, HANDLE{nullptr});
      ref = table->create(kind, name);
      if (ref && !init(*ref)) return fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
    }
  }
  if (!ref) return fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
  HANDLE h = insert_handle(ref);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// A new handle to the existing object `raw_name` names: ERROR_FILE_NOT_FOUND
// when there is none, ERROR_INVALID_HANDLE when it is of another kind.
inline HANDLE open_existing(Kind kind, const char* raw_name) {
  if (!raw_name) return fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  std::string_view name;
  if (!normalise_name(raw_name, name)) return nullptr;
  if (name.empty()) return fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  std::shared_ptr<Table> table = Table::current();
  std::shared_ptr<SlotRef> ref;
  {
    Table::Guard guard(*table);
    table->sweep();
    uint32_t index = table->find(name);
    if (index == kNone) return fail(ERROR_FILE_NOT_FOUND, HANDLE{nullptr});
    if (table->slot(index).kind != kind) return fail(ERROR_INVALID_HANDLE, HANDLE{nullptr});
    ref = table->reference(index);
  }
  if (!ref) return fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
  return insert_handle(ref);
}

}  // namespace k32::objects
