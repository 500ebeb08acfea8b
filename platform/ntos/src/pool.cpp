// The kernel pool and the sections behind large blocks and common buffers.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "internal.h"
#include "memory.h"

namespace ntos::memory {
namespace {

// Serves kernel pool requests from two sources: blocks of up to kLargest bytes are carved from one
// arena and recycled through free lists per size class, while bigger ones become memfd-backed
// sections of their own. ExFreePool tries the arena first and searches the section map only for
// pointers outside it. The arena and the section map each have their own mutex, and their memory
// comes from map_low, whose MAP_32BIT flag keeps it in the low 2 GB. LowBuffer stands apart as a
// growable low mapping that takes no lock.
constexpr size_t kArenaSize = size_t{64} << 20;
constexpr size_t kLargest = 2048;  // bigger blocks get a section of their own
constexpr std::array<size_t, 8> kClasses = {16, 32, 64, 128, 256, 512, 1024, 2048};

size_t page_round(size_t n) { return (n + PAGE_SIZE - 1) & ~size_t{PAGE_SIZE - 1}; }

void* map_low(size_t length, int fd) {
  int flags = (fd >= 0 ? MAP_SHARED : MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE) | MAP_32BIT;
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, flags, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}

struct Arena {
  std::mutex mutex;
  uint8_t* base = nullptr;
  size_t used = 0;
  std::array<std::vector<void*>, kClasses.size()> free_lists;
  std::unordered_map<void*, uint8_t> live;  // block -> size class
};

Arena& arena() {
  static Arena* a = new Arena;
  return *a;
}

struct Sections {
  std::mutex mutex;
  std::map<uintptr_t, std::shared_ptr<Section>> by_base;
};

Sections& sections() {
  static Sections* s = new Sections;
  return *s;
}

// Picks the first class that fits, so 100 bytes gets index 3, the 128-byte class. Sizes above 2048
// give -1, so arena_alloc relies on its caller to pass at most kLargest.
int class_of(size_t size) {
  for (size_t i = 0; i < kClasses.size(); ++i)
    if (size <= kClasses[i]) return static_cast<int>(i);
  return -1;
}

void* arena_alloc(size_t size) {
  Arena& a = arena();
  int c = class_of(size ? size : 1);
  std::lock_guard lock(a.mutex);
  if (!a.base) {
    a.base = static_cast<uint8_t*>(map_low(kArenaSize, -1));
    if (!a.base) return nullptr;
  }
  void* block;
  auto& list = a.free_lists[c];
  if (!list.empty()) {
    block = list.back();
    list.pop_back();
  } else {
    size_t n = kClasses[c];
    // Freed blocks stay in their class: once the arena is used up, a class with an empty list
    // fails even if other classes have spare blocks.
    if (a.used + n > kArenaSize) return nullptr;
    block = a.base + a.used;
    a.used += n;
  }
  a.live.emplace(block, static_cast<uint8_t>(c));
  return block;
}

// True when `p` was an arena block (now freed).
bool arena_free(void* p) {
  Arena& a = arena();
  std::lock_guard lock(a.mutex);
  if (!a.base || p < a.base || p >= a.base + kArenaSize) return false;
  auto it = a.live.find(p);
  if (it == a.live.end()) {
    logf("ExFreePool: %p is not an allocated pool block (double free?)", p);
    // Still true, so that ExFreePool stops here instead of searching the sections for an arena
    // address.
    return true;
  }
  a.free_lists[it->second].push_back(p);
  a.live.erase(it);
  return true;
}

}  // namespace

Section::~Section() {
  if (base) ::munmap(base, length);
  if (fd >= 0) ::close(fd);
}

void init() {
  arena();
  sections();
}

std::shared_ptr<Section> create_section(size_t length, const char* name) {
  if (length == 0 || length > (size_t{1} << 30)) return nullptr;
  auto s = std::make_shared<Section>();
  s->length = page_round(length);
  s->fd = ::memfd_create(name, MFD_CLOEXEC);
  if (s->fd < 0 || ::ftruncate(s->fd, static_cast<off_t>(s->length)) != 0) return nullptr;
  s->base = static_cast<uint8_t*>(map_low(s->length, s->fd));
  if (!s->base) return nullptr;
  std::lock_guard lock(sections().mutex);
  sections().by_base[reinterpret_cast<uintptr_t>(s->base)] = s;
  return s;
}

void destroy_section(const void* base) {
  // Declared before the lock and so destroyed after it: if this is the last reference, the
  // unmapping runs with the mutex released.
  std::shared_ptr<Section> doomed;
  std::lock_guard lock(sections().mutex);
  auto it = sections().by_base.find(reinterpret_cast<uintptr_t>(base));
  if (it == sections().by_base.end()) return;
  doomed = std::move(it->second);
  sections().by_base.erase(it);
}

std::shared_ptr<Section> find_section(const void* address, size_t length) {
  auto a = reinterpret_cast<uintptr_t>(address);
  std::lock_guard lock(sections().mutex);
  auto& m = sections().by_base;
  // The only candidate is the last section that starts at or below the address, hence one step
  // back from upper_bound.
  auto it = m.upper_bound(a);
  if (it == m.begin()) return nullptr;
  --it;
  const Section& s = *it->second;
  uintptr_t base = reinterpret_cast<uintptr_t>(s.base);
  // The subtraction keeps a huge length from wrapping. In a 0x1000-byte section, offset 0xFF0 with
  // length 0x20 fails because 0xFF0 exceeds 0xFE0.
  if (a < base || length > s.length || a - base > s.length - length) return nullptr;
  return it->second;
}

LowBuffer::~LowBuffer() {
  if (data_) ::munmap(data_, capacity_);
}

// Maps the new memory before releasing the old, so a failed growth keeps the old buffer. Growth
// does not carry the contents over and invalidates earlier pointers.
uint8_t* LowBuffer::ensure(size_t size) {
  if (size <= capacity_ && data_) return data_;
  size_t want = page_round(size ? size : 1);
  if (want < 64 * 1024) want = 64 * 1024;
  auto* p = static_cast<uint8_t*>(map_low(want, -1));
  if (!p) return nullptr;
  if (data_) ::munmap(data_, capacity_);
  data_ = p;
  capacity_ = want;
  return data_;
}

}  // namespace ntos::memory

extern "C" {

PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag) {
  if (NumberOfBytes <= ntos::memory::kLargest) return ntos::memory::arena_alloc(NumberOfBytes);
  char name[16] = "pool";
  for (int i = 0; i < 4; ++i) {
    // The tag is read low byte first, so 'enoN' names the section poolNone.
    char c = static_cast<char>(Tag >> (8 * i));
    name[4 + i] = (c >= 0x20 && c < 0x7F) ? c : '_';
  }
  name[8] = 0;
  auto s = ntos::memory::create_section(NumberOfBytes, name);
  if (!s) return nullptr;
  s->pool_block = true;
  return s->base;
}

PVOID NTAPI ExAllocatePool(POOL_TYPE PoolType, SIZE_T NumberOfBytes) {
  return ExAllocatePoolWithTag(PoolType, NumberOfBytes, 'enoN');
}

VOID NTAPI ExFreePool(PVOID P) {
  if (!P) return;
  if (ntos::memory::arena_free(P)) return;
  auto s = ntos::memory::find_section(P, 1);
  // A section is freed only by its exact start, and only if the pool made it.
  if (!s || !s->pool_block || s->base != P) {
    ntos::logf("ExFreePool: %p is not a pool block", P);
    return;
  }
  ntos::memory::destroy_section(P);
}

VOID NTAPI ExFreePoolWithTag(PVOID P, ULONG Tag) { ExFreePool(P); }

}  // extern "C"
