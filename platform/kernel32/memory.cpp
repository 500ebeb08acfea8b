// Local and global memory blocks, and the interlocked operations.
//
// Blocks never move: a handle is the block's address, and locking a block
// gives that address back. A small header marks live blocks so that a double
// free or a foreign pointer is refused instead of corrupting the heap.
#include "handles.h"

#include <cstdlib>

namespace {

struct alignas(16) BlockHeader {
  uint64_t mark;
  uint64_t size;
};

constexpr uint64_t kLive = 0x4B4C4F4342334B4CULL;
constexpr uint64_t kFreed = 0x4445455246334B4CULL;

void* allocate(SIZE_T bytes, bool zero) {
  if (bytes > SIZE_MAX - sizeof(BlockHeader)) return k32::fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  size_t total = sizeof(BlockHeader) + bytes;
  void* p = zero ? std::calloc(1, total) : std::malloc(total);
  if (!p) return k32::fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  auto* header = static_cast<BlockHeader*>(p);
  header->mark = kLive;
  header->size = bytes;
  return header + 1;
}

BlockHeader* live_block(HANDLE h) {
  if (!h || reinterpret_cast<uintptr_t>(h) % alignof(BlockHeader) != 0) return nullptr;
  auto* header = static_cast<BlockHeader*>(h) - 1;
  return header->mark == kLive ? header : nullptr;
}

// Frees a block; returns nullptr on success and the handle (with the last error set) on failure.
HANDLE release(HANDLE h) {
  if (!h) return nullptr;
  BlockHeader* header = live_block(h);
  if (!header) return k32::fail(ERROR_INVALID_HANDLE, h);
  header->mark = kFreed;
  std::free(header);
  return nullptr;
}

}  // namespace

extern "C" {

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return allocate(bytes, (flags & LMEM_ZEROINIT) != 0); }

HLOCAL WINAPI LocalFree(HLOCAL h) { return release(h); }

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) { return allocate(bytes, (flags & GMEM_ZEROINIT) != 0); }

LPVOID WINAPI GlobalLock(HGLOBAL h) {
  if (!live_block(h)) return k32::fail(ERROR_INVALID_HANDLE, LPVOID{nullptr});
  return h;
}

// Blocks keep no lock count: every unlock leaves the block unlocked.
BOOL WINAPI GlobalUnlock(HGLOBAL h) {
  if (!live_block(h)) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL h) { return release(h); }

LONG WINAPI InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }

LONG WINAPI InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }

LONG WINAPI InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

}  // extern "C"
