// Named file mappings backed by the paging file, and their views. Every view
// lands below 4 GiB, so its address fits the 32-bit words callers keep it in.
#include <sys/mman.h>
#include <unistd.h>

#include <map>

#include "named_objects.h"
#include "object_table.h"

namespace k32 {
namespace {
using namespace objects;

// Views must fit the low 2 GiB that MAP_32BIT hands out, with room for many.
constexpr uint64_t kMaxMappingSize = uint64_t{1} << 30;
// View offsets must be multiples of this. On x86 that also makes them multiples of the 4 KiB page,
// which mmap requires.
constexpr uint64_t kAllocationGranularity = 64 * 1024;

struct View {
  size_t length;
  std::shared_ptr<SlotRef> mapping;  // a view keeps its mapping alive
};

// The map is ordered by base address so that UnmapViewOfFile can find the view around any address.
// The mutex guards it.
struct Views {
  std::mutex mutex;
  std::map<uintptr_t, View> by_base;
};

Views& views() {
  static auto* v = new Views;  // never destroyed: views may be unmapped from exit paths
  return *v;
}

// Rounds up to whole pages: with 4096-byte pages, 1 gives 4096, 4096 stays and 4097 gives 8192.
// The size cap checked beforehand keeps the sum from overflowing.
uint64_t page_rounded(uint64_t n) {
  uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

}  // namespace
}  // namespace k32

using namespace k32;
using namespace k32::objects;

extern "C" {

HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD size_high,
                                 DWORD size_low, LPCSTR raw_name) {
  if (file == nullptr) return fail(ERROR_INVALID_HANDLE, HANDLE{nullptr});
  if (file != INVALID_HANDLE_VALUE)  // mappings of files on disk are not offered
    return fail(lookup_handle(file) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE, HANDLE{nullptr});
  if (protect & ~static_cast<DWORD>(0xFF | SEC_COMMIT | SEC_RESERVE))
    return fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  bool read_only = false;
  switch (protect & 0xFF) {
    case PAGE_READONLY:
    case PAGE_EXECUTE_READ:
      read_only = true;
      break;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READWRITE:
      break;
    default:
      return fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  }
  uint64_t size = (uint64_t{size_high} << 32) | size_low;
  std::string_view name;
  if (!normalise_name(raw_name, name)) return nullptr;
  if (size == 0 && name.empty()) return fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  if (size > kMaxMappingSize) return fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});

  // A size of 0 opens an existing mapping only.
  return create_or_open(
      Kind::Mapping, raw_name, attributes,
      [&](SlotRef& ref) {
        ref.slot().size = size;
        ref.slot().flags = read_only ? kReadOnly : 0;
        return ref.table().make_backing(ref.index(), page_rounded(size));
      },
      size == 0 ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS);
}

HANDLE WINAPI OpenFileMappingA(DWORD access, BOOL, LPCSTR raw_name) {
  return open_existing(Kind::Mapping, raw_name, access);
}

LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes) {
  auto ref = lookup_as<SlotRef>(mapping);
  if (!ref || ref->kind() != Kind::Mapping) return fail(ERROR_INVALID_HANDLE, LPVOID{nullptr});
  // Compared whole, not as a bit: FILE_MAP_ALL_ACCESS contains the FILE_MAP_COPY bit but must give
  // a shared view.
  const bool copy = access == FILE_MAP_COPY;
  const bool write = (access & FILE_MAP_WRITE) != 0;
  if (!copy && !(access & (FILE_MAP_READ | FILE_MAP_WRITE))) return fail(ERROR_INVALID_PARAMETER, LPVOID{nullptr});
  const uint64_t size = ref->slot().size;  // fixed when the mapping was made
  if (write && (ref->slot().flags & kReadOnly)) return fail(ERROR_ACCESS_DENIED, LPVOID{nullptr});
  uint64_t offset = (uint64_t{offset_high} << 32) | offset_low;
  if (offset % kAllocationGranularity != 0) return fail(ERROR_MAPPED_ALIGNMENT, LPVOID{nullptr});
  // This check comes first so that size - offset below cannot wrap. With size 100000 and offset
  // 65536, a request for 0 bytes maps the remaining 34464, and one for 40000 is refused.
  if (offset >= size) return fail(ERROR_ACCESS_DENIED, LPVOID{nullptr});
  uint64_t length = bytes ? uint64_t{bytes} : size - offset;
  if (length > size - offset) return fail(ERROR_ACCESS_DENIED, LPVOID{nullptr});

  int fd;
  {
    Table::Guard guard(ref->table());
    fd = ref->table().open_backing(ref->index());
  }
  if (fd < 0) return fail(ERROR_NOT_ENOUGH_MEMORY, LPVOID{nullptr});
  // A copy view is writable even on a read-only mapping, since MAP_PRIVATE keeps its writes out of
  // the backing.
  int prot = (write || copy) ? PROT_READ | PROT_WRITE : PROT_READ;
  int flags = (copy ? MAP_PRIVATE : MAP_SHARED) | MAP_32BIT;
  // The view outlives the descriptor, which can be closed at once.
  void* p = ::mmap(nullptr, length, prot, flags, fd, static_cast<off_t>(offset));
  ::close(fd);
  if (p == MAP_FAILED) return fail(ERROR_NOT_ENOUGH_MEMORY, LPVOID{nullptr});
  Views& v = views();
  std::lock_guard lock(v.mutex);
  v.by_base[reinterpret_cast<uintptr_t>(p)] = View{static_cast<size_t>(length), std::move(ref)};
  return p;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID address) {
  std::shared_ptr<SlotRef> mapping;  // dropped after the views lock
  {
    Views& v = views();
    std::lock_guard lock(v.mutex);
    auto a = reinterpret_cast<uintptr_t>(address);
    // The last base at or below the address belongs to the only view that can contain it, so an
    // address inside a view works as well as its base.
    auto it = v.by_base.upper_bound(a);
    if (!address || it == v.by_base.begin()) return fail(ERROR_INVALID_ADDRESS, FALSE);
    --it;
    if (a >= it->first + it->second.length) return fail(ERROR_INVALID_ADDRESS, FALSE);
    ::munmap(reinterpret_cast<void*>(it->first), it->second.length);
    // Unmapping and erasing share one lock hold. Otherwise another thread could be given the freed
    // address and record its view, only to have that record erased here.
    mapping = std::move(it->second.mapping);
    v.by_base.erase(it);
  }
  return TRUE;
}

}  // extern "C"
