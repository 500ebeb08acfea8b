// Kit objects live in the kernel pool, below 4 GiB like all kernel memory,
// so their addresses fit the 32-bit words drivers hand to their peers.
#pragma once

#include <wdm.h>

#include <cstddef>

namespace kit {

class PoolObject {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* p);
};

}  // namespace kit
