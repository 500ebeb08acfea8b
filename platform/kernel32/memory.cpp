// Local and global memory blocks, and the interlocked operations.
//
// Blocks never move: a handle is the block's address, and locking a block
// gives that address back. The live blocks are known, so a double free or a
// foreign pointer is refused instead of corrupting the heap.
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "handles.h"

namespace {

struct Blocks {
  std::mutex mutex;
  std::unordered_set<void*> live;
};

Blocks& blocks() {
  static auto* b = new Blocks;  // never destroyed: blocks may be freed from exit paths
  return *b;
}

void* allocate(SIZE_T bytes, bool zero) {
  void* p = zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  if (!p) return k32::fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  b.live.insert(p);
  return p;
}

bool is_live(HANDLE h) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  return b.live.count(h) != 0;
}

// Frees a block; returns nullptr on success and the handle (with the last error set) on failure.
HANDLE release(HANDLE h) {
  if (!h) return nullptr;
  {
    Blocks& b = blocks();
    std::lock_guard lock(b.mutex);
    if (b.live.erase(h) == 0) return k32::fail(ERROR_INVALID_HANDLE, h);
  }
  std::free(h);
  return nullptr;
}

}  // namespace

extern "C" {

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return allocate(bytes, (flags & LMEM_ZEROINIT) != 0); }

HLOCAL WINAPI LocalFree(HLOCAL h) { return release(h); }

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) { return allocate(bytes, (flags & GMEM_ZEROINIT) != 0); }

LPVOID WINAPI GlobalLock(HGLOBAL h) {
  if (!is_live(h)) return k32::fail(ERROR_INVALID_HANDLE, LPVOID{nullptr});
  return h;
}

// Blocks keep no lock count: every unlock leaves the block unlocked.
BOOL WINAPI GlobalUnlock(HGLOBAL h) {
  if (!is_live(h)) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL h) { return release(h); }

// The process heap: one heap per process, whose blocks are the same live
// blocks as the local ones (so a foreign or freed pointer is refused too).
HANDLE WINAPI GetProcessHeap(void) {
  static int heap_tag;
  return &heap_tag;
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (heap != GetProcessHeap()) return k32::fail(ERROR_INVALID_HANDLE, LPVOID{nullptr});
  return allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID block) {
  if (heap != GetProcessHeap()) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  if (!block) return TRUE;
  return release(block) == nullptr;
}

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
