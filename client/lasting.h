// The library's process-wide objects.
#pragma once

#include <new>

namespace quenthk {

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

}  // namespace quenthk
