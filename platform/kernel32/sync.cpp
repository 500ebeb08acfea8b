// Events, semaphores and mutexes, named and unnamed, and kernel objects by
// machine-wide id.
#include "named_objects.h"
#include "object_export.h"
#include "object_table.h"

namespace k32 {
namespace {
using namespace objects;

// Gives null both for a handle lookup_as does not yield and for an object of another kind, so
// callers answer ERROR_INVALID_HANDLE in either case.
std::shared_ptr<SlotRef> object_of(HANDLE h, Kind kind) {
  auto ref = lookup_as<SlotRef>(h);
  return ref && ref->kind() == kind ? ref : nullptr;
}

// What a releasing call did to its object under the table's lock: an error to
// fail with, or whether it signalled the object.
struct Change {
  DWORD error = ERROR_SUCCESS;
  bool signalled = false;
};

// Runs `change(ref, slot)` under the lock of the object of `kind` that `h`
// names; when it signalled the object, waiters look again and sleepers wake.
template <class F>
BOOL change_object(HANDLE h, Kind kind, F change) {
  auto ref = object_of(h, kind);
  if (!ref) return fail(ERROR_INVALID_HANDLE, FALSE);
  bool wake = false;
  {
    Table::Locked lock(ref->table());
    const Change c = change(*ref, ref->slot());
    if (c.error != ERROR_SUCCESS) return fail(c.error, FALSE);
    if (!c.signalled) return TRUE;
    wake = ref->table().sleepers(ref->index());
  }
  ref->table().publish(ref->index(), wake);
  return TRUE;
}

}  // namespace

uint64_t object_global_id(HANDLE h) {
  auto ref = lookup_as<SlotRef>(h);
  return ref ? ref->global_id() : 0;
}

HANDLE open_by_global_id(uint64_t id) {
  // The low half of an id holds the slot index plus one, the high half the generation:
  // 0x0000000300000005 is slot 4 in generation 3. An id of 0 wraps to the largest uint64_t here
  // and fails the range check below.
  uint64_t index = (id & 0xFFFFFFFFu) - 1;
  uint32_t generation = static_cast<uint32_t>(id >> 32);
  if (index >= kSlotCount) return fail(ERROR_INVALID_HANDLE, HANDLE{nullptr});
  std::shared_ptr<Table> table = Table::current();
  std::shared_ptr<SlotRef> ref;
  {
    Table::Guard guard(*table);
    const Slot& slot = table->slot(static_cast<uint32_t>(index));
    // The generation tells the object the id was made for from a later one in the same slot. Check
    // and reference share one guard, so the slot checked is the slot referenced.
    if (slot.kind == Kind::Free || slot.generation != generation) return fail(ERROR_INVALID_HANDLE, HANDLE{nullptr});
    ref = table->reference(static_cast<uint32_t>(index));
  }
  if (!ref) return fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
  return insert_handle(ref);
}

}  // namespace k32

using namespace k32;
using namespace k32::objects;

extern "C" {

// --- Events ---

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  return create_or_open(Kind::Event, name, attributes, [&](SlotRef& ref) {
    ref.slot().flags = manual_reset ? kManualReset : 0;
    ref.slot().count = initial_state ? 1 : 0;
    return true;
  });
}

HANDLE WINAPI OpenEventA(DWORD access, BOOL, LPCSTR name) { return open_existing(Kind::Event, name, access); }

BOOL WINAPI SetEvent(HANDLE h) {
  return change_object(h, Kind::Event, [](SlotRef&, Slot& slot) {
    if (slot.count != 0) return Change{};
    slot.count = 1;
    return Change{.signalled = true};
  });
}

BOOL WINAPI ResetEvent(HANDLE h) {
  auto ref = object_of(h, Kind::Event);
  if (!ref) return fail(ERROR_INVALID_HANDLE, FALSE);
  Table::Locked lock(ref->table());
  ref->slot().count = 0;
  return TRUE;
}

BOOL WINAPI PulseEvent(HANDLE h) {
  return change_object(h, Kind::Event, [](SlotRef& ref, Slot& slot) {
    slot.count = 0;
    if (!ref.table().sleepers(ref.index())) return Change{};
    // Releases the threads asleep on the event now (one of them when it resets itself).
    ++slot.pulse_count;
    slot.pulse_tokens = (slot.flags & kManualReset) ? 0 : 1;
    return Change{.signalled = true};
  });
}

// --- Semaphores ---

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initial_count, LONG maximum_count, LPCSTR name) {
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count)
    return fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  return create_or_open(Kind::Semaphore, name, attributes, [&](SlotRef& ref) {
    ref.slot().count = initial_count;
    ref.slot().maximum = maximum_count;
    return true;
  });
}

HANDLE WINAPI OpenSemaphoreA(DWORD access, BOOL, LPCSTR name) {
  return open_existing(Kind::Semaphore, name, access);
}

BOOL WINAPI ReleaseSemaphore(HANDLE h, LONG release_count, LPLONG previous_count) {
  LONG previous = 0;
  BOOL ok = change_object(h, Kind::Semaphore, [&](SlotRef&, Slot& slot) {
    if (release_count <= 0) return Change{.error = ERROR_INVALID_PARAMETER};
    if (release_count > slot.maximum - slot.count) return Change{.error = ERROR_TOO_MANY_POSTS};
    previous = slot.count;
    slot.count += release_count;
    return Change{.signalled = true};
  });
  if (ok && previous_count) *previous_count = previous;
  return ok;
}

// --- Mutexes ---

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name) {
  return create_or_open(Kind::Mutex, name, attributes, [&](SlotRef& ref) {
    if (!initial_owner) return true;
    Slot& slot = ref.slot();
    slot.count = 1;
    slot.owner_pid = self_pid();
    slot.owner_tid = self_tid();
    slot.owner_start = self_start_time();
    note_mutex_owned(ref.table_ptr(), ref.index());
    return true;
  });
}

HANDLE WINAPI OpenMutexA(DWORD access, BOOL, LPCSTR name) { return open_existing(Kind::Mutex, name, access); }

BOOL WINAPI ReleaseMutex(HANDLE h) {
  return change_object(h, Kind::Mutex, [](SlotRef& ref, Slot& slot) {
    if (slot.count == 0 || slot.owner_tid != self_tid() || slot.owner_pid != self_pid())
      return Change{.error = ERROR_NOT_OWNER};
    if (--slot.count != 0) return Change{};
    slot.owner_pid = 0;
    slot.owner_tid = 0;
    slot.owner_start = 0;
    note_mutex_released(ref.table(), ref.index());
    return Change{.signalled = true};
  });
}

}  // extern "C"
