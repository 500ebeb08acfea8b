/*
 * Places kit objects in nonpaged pool and throws std::bad_alloc when allocation fails.
 */
#include "kit/pool_object.h"

#include <new>

namespace kit {

void* PoolObject::operator new(size_t size) {
  void* p = ExAllocatePoolWithTag(NonPagedPool, size, ' tiK');
  if (!p) throw std::bad_alloc();
  return p;
}

void PoolObject::operator delete(void* p) { ExFreePool(p); }

}  // namespace kit
