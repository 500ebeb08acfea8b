// Kernel objects that stand for user-mode objects: an event a process
// passed by handle, opened in the kernel host through its machine-wide id.
#pragma once

#include <windows.h>

#include "internal.h"

namespace ntos::ob {

// DISPATCHER_HEADER.Type of a user event reached through ObReferenceObjectByHandle.
inline constexpr UCHAR kUserEventType = 0x7E;

struct UserEvent {
  KEVENT event;   // first, so the object can be passed as a PKEVENT
  HANDLE handle;  // the kernel host's own handle to the user's event
  LONG references;
};

// The user event behind `object`, or nullptr when it is not one.
UserEvent* as_user_event(const void* object);

}  // namespace ntos::ob
