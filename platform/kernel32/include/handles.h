// The process's handle table and last-error slot, shared by every kind of
// kernel32 object (synchronisation objects, mappings, files, processes, ...).
#pragma once

#include <windows.h>

#include <memory>

namespace k32 {

// Anything a HANDLE can stand for in this process.
struct Object {
  virtual ~Object() = default;
  virtual const char* type_name() const = 0;
  // Objects that are waited on through another kernel object (a process waits
  // through the event its reaper sets at exit) return that object here.
  virtual std::shared_ptr<Object> wait_target() { return nullptr; }
};

// Handle values are small multiples of 4, as on Windows, so they fit the
// 32-bit words the deliverables keep them in.
HANDLE insert_handle(std::shared_ptr<Object> object);
std::shared_ptr<Object> lookup_handle(HANDLE handle);  // nullptr when not a handle of this process
template <class T>
std::shared_ptr<T> lookup_as(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(lookup_handle(handle));
}
// Drops the handle; the object goes when its last reference does. False when not a handle.
bool remove_handle(HANDLE handle);
size_t handle_count();

// The pseudo-handles of GetCurrentProcess and GetCurrentThread.
inline HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
inline HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// Sets the thread's last error and returns the value given, for one-line failures:
//   return fail(ERROR_INVALID_HANDLE, FALSE);
template <class T>
T fail(DWORD error, T result) {
  SetLastError(error);
  return result;
}

}  // namespace k32
