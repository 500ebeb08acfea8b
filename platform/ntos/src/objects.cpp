// Object references: user events reached by handle, and device objects.
#include "objects.h"

#include <mutex>
#include <new>
#include <unordered_set>

#include "caller.h"
#include "io.h"
#include "machine.h"
#include "object_export.h"

namespace ntos::ob {
namespace {

// Lets kernel code hold and count references to a user's event. ObReferenceObjectByHandle resolves
// the caller's handle to a machine-wide id, opens a handle of its own and wraps it in a pool block
// that starts as a KEVENT. The live set, guarded by its mutex, is what tells such a block from
// other pointers, and as_user_event consults it for the reference and dereference calls. Those two
// calls pass device objects on to the I/O manager.
struct UserEvents {
  std::mutex mutex;
  std::unordered_set<const void*> live;
};
UserEvents& user_events() {
  static UserEvents* u = new UserEvents;
  return *u;
}

// Tells the object types apart; only the event type is ever handed out.
struct ObjectTypeTag {
  const char* name;
};
ObjectTypeTag g_event_type{"Event"};
// Serves as an identity only: the tag is no real object type, so the pointer may be compared but
// not read through.
POBJECT_TYPE g_event_type_pointer = reinterpret_cast<POBJECT_TYPE>(&g_event_type);

}  // namespace

// The type byte is a cheap first test, and membership in the live set decides. The object must be
// readable as a KEVENT. No reference is added, so the caller needs one to keep the result valid.
UserEvent* as_user_event(const void* object) {
  if (!object || static_cast<const KEVENT*>(object)->Header.Type != kUserEventType) return nullptr;
  std::lock_guard lock(user_events().mutex);
  return user_events().live.count(object) ? static_cast<UserEvent*>(const_cast<void*>(object)) : nullptr;
}

}  // namespace ntos::ob

extern "C" {

POBJECT_TYPE* ExEventObjectType = &ntos::ob::g_event_type_pointer;

NTSTATUS NTAPI ObReferenceObjectByHandle(HANDLE Handle, ACCESS_MASK DesiredAccess, POBJECT_TYPE ObjectType,
                                         KPROCESSOR_MODE AccessMode, PVOID* Object,
                                         POBJECT_HANDLE_INFORMATION HandleInformation) {
  if (!Object) return STATUS_INVALID_PARAMETER;
  *Object = nullptr;
  // A handle number has meaning only in the process that owns it, so a current caller is required.
  ntos::Caller* caller = ntos::current_caller();
  if (AccessMode != UserMode || !caller) {
    // The kernel keeps no handles to events of its own.
    return STATUS_INVALID_HANDLE;
  }
  if (ObjectType && ObjectType != *ExEventObjectType) return STATUS_OBJECT_TYPE_MISMATCH;
  uint64_t id = 0;
  std::string type;
  uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Handle));
  if (!caller->resolve_handle(value, &id, &type) || id == 0) return STATUS_INVALID_HANDLE;
  if (!machine::iequals(type, "Event")) return STATUS_OBJECT_TYPE_MISMATCH;
  // This handle is independent of the caller's, so the event stays reachable if the process closes
  // its own.
  HANDLE own = k32::open_by_global_id(id);
  if (!own) return STATUS_INVALID_HANDLE;
  void* block = ExAllocatePoolWithTag(NonPagedPool, sizeof(ntos::ob::UserEvent), 'tvEU');
  if (!block) {
    CloseHandle(own);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  auto* u = new (block) ntos::ob::UserEvent{};
  u->event.Header.Type = ntos::ob::kUserEventType;
  u->handle = own;
  u->references = 1;
  {
    // Inserted once type, handle and count are set, because as_user_event can return the block
    // from here on.
    std::lock_guard lock(ntos::ob::user_events().mutex);
    ntos::ob::user_events().live.insert(u);
  }
  if (HandleInformation) {
    HandleInformation->HandleAttributes = 0;
    HandleInformation->GrantedAccess = EVENT_ALL_ACCESS;
  }
  *Object = u;
  return STATUS_SUCCESS;
}

VOID NTAPI ObReferenceObject(PVOID Object) {
  if (!Object) return;
  if (ntos::ob::UserEvent* u = ntos::ob::as_user_event(Object)) {
    InterlockedIncrement(&u->references);
    return;
  }
  if (ntos::io::is_device(Object)) {
    ntos::io::reference_device(static_cast<PDEVICE_OBJECT>(Object));
    return;
  }
  ntos::log("ObReferenceObject: not an object the kernel hands out");
}

VOID NTAPI ObDereferenceObject(PVOID Object) {
  if (!Object) return;
  if (ntos::ob::UserEvent* u = ntos::ob::as_user_event(Object)) {
    // Going from 2 to 1 returns here; going from 1 to 0 takes the event out of the live set, then
    // closes the handle and frees the block.
    if (InterlockedDecrement(&u->references) > 0) return;
    {
      std::lock_guard lock(ntos::ob::user_events().mutex);
      ntos::ob::user_events().live.erase(u);
    }
    CloseHandle(u->handle);
    u->event.Header.Type = 0;
    ExFreePool(u);
    return;
  }
  if (ntos::io::is_device(Object)) {
    ntos::io::release_device(static_cast<PDEVICE_OBJECT>(Object));
    return;
  }
  ntos::log("ObDereferenceObject: not an object the kernel hands out");
}

}  // extern "C"
