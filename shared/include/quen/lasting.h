// One process-wide object of a library, for the libraries that programs load
// (the client access library, the MME driver).
#pragma once

#include <new>

namespace quen {

// One object of type T for the whole process, made on first use and never
// destroyed: other threads may still call the library while the process
// exits. It lives in the library's own storage rather than on the heap, so a
// host that unloads the library leaves no block behind it.
template <typename T>
T& lasting() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* const object = new (storage) T;
  return *object;
}

}  // namespace quen
