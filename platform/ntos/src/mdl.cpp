// Memory descriptor lists and mapping kernel memory into the calling process.
#include <cstring>

#include "caller.h"
#include "memory.h"

extern "C" {

// Describes kernel buffers with MDLs and turns an MDL into an address: the buffer's own for kernel
// mode, or a view in the calling process for user mode. A user mapping goes from the MDL to the
// section that holds its pages, then through the current Caller to map_view, and is recorded in
// the process's views under its page-aligned address. MmUnmapLockedPages finds the length to unmap
// in that record, so it must run for the same process that made the mapping.
PMDL NTAPI IoAllocateMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN SecondaryBuffer, BOOLEAN ChargeQuota,
                         PIRP Irp) {
  if (!VirtualAddress || Length == 0) return nullptr;
  auto* mdl = static_cast<PMDL>(ExAllocatePoolWithTag(NonPagedPool, sizeof(MDL), ' ldM'));
  if (!mdl) return nullptr;
  std::memset(mdl, 0, sizeof *mdl);
  mdl->Size = sizeof(MDL);
  // 0x12345678 splits into page start 0x12345000 and offset 0x678; MmGetMdlVirtualAddress adds the
  // two back together.
  mdl->StartVa = PAGE_ALIGN(VirtualAddress);
  mdl->ByteOffset = BYTE_OFFSET(VirtualAddress);
  mdl->ByteCount = Length;
  if (Irp) {
    if (!SecondaryBuffer) {
      Irp->MdlAddress = mdl;
    } else {
      // Follows the address of each link rather than the MDLs themselves, so an IRP with no MDL
      // yet needs no special case: the tail is then MdlAddress itself.
      PMDL* tail = &Irp->MdlAddress;
      while (*tail) tail = &(*tail)->Next;
      *tail = mdl;
    }
  }
  return mdl;
}

VOID NTAPI IoFreeMdl(PMDL Mdl) {
  if (Mdl) ExFreePool(Mdl);
}

VOID NTAPI MmBuildMdlForNonPagedPool(PMDL MemoryDescriptorList) {
  if (!MemoryDescriptorList) return;
  MemoryDescriptorList->MappedSystemVa = MmGetMdlVirtualAddress(MemoryDescriptorList);
  MemoryDescriptorList->MdlFlags |= MDL_SOURCE_IS_NONPAGED_POOL;
}

PVOID NTAPI MmGetSystemAddressForMdlSafe(PMDL Mdl, MM_PAGE_PRIORITY Priority) {
  if (!Mdl) return nullptr;
  if (!Mdl->MappedSystemVa) {
    Mdl->MappedSystemVa = MmGetMdlVirtualAddress(Mdl);
    Mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
  }
  return Mdl->MappedSystemVa;
}

PVOID NTAPI MmMapLockedPagesSpecifyCache(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode,
                                         MEMORY_CACHING_TYPE CacheType, PVOID RequestedAddress,
                                         ULONG BugCheckOnFailure, ULONG Priority) {
  PMDL mdl = MemoryDescriptorList;
  if (!mdl) return nullptr;
  if (AccessMode == KernelMode) return MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority);
  ntos::Caller* caller = ntos::current_caller();
  if (!caller) {
    ntos::log("MmMapLockedPagesSpecifyCache: UserMode outside a user request's own thread; nothing mapped");
    return nullptr;
  }
  const uint8_t* start = static_cast<const uint8_t*>(mdl->StartVa);
  // Counts whole pages from the start of the first one: offset 0x678 plus 0x1000 bytes reaches
  // into a second page, so 0x1678 rounds up to 0x2000.
  size_t span = ROUND_TO_PAGES(mdl->ByteOffset + mdl->ByteCount);
  // A view needs a file descriptor to map, which sections have and blocks from the small-pool
  // arena do not.
  auto section = ntos::memory::find_section(start, span);
  if (!section) {
    ntos::log("MmMapLockedPagesSpecifyCache: only whole-page pool blocks and common buffers map into a process");
    return nullptr;
  }
  uint64_t offset = static_cast<uint64_t>(start - section->base);
  uint64_t address = caller->map_view(section->fd, offset, span);
  if (!address) return nullptr;
  {
    ntos::Process& p = caller->process();
    std::lock_guard lock(p.mutex);
    p.views[address] = span;
  }
  return reinterpret_cast<PVOID>(address + mdl->ByteOffset);
}

PVOID NTAPI MmMapLockedPages(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode) {
  return MmMapLockedPagesSpecifyCache(MemoryDescriptorList, AccessMode, MmCached, nullptr, FALSE,
                                      NormalPagePriority);
}

VOID NTAPI MmUnmapLockedPages(PVOID BaseAddress, PMDL MemoryDescriptorList) {
  if (!BaseAddress) return;
  uint64_t view = reinterpret_cast<uint64_t>(PAGE_ALIGN(BaseAddress));
  if (ntos::Caller* caller = ntos::current_caller()) {
    ntos::Process& p = caller->process();
    uint64_t length = 0;
    {
      // Lookup and erase share one lock, so when two threads unmap the same view only one of them
      // gets its length. The unmapping itself runs after the lock is released.
      std::lock_guard lock(p.mutex);
      auto it = p.views.find(view);
      if (it != p.views.end()) {
        length = it->second;
        p.views.erase(it);
      }
    }
    if (length) {
      caller->unmap_view(view, length);
      return;
    }
  }
  if (MemoryDescriptorList && BaseAddress == MemoryDescriptorList->MappedSystemVa) return;  // a system mapping
  ntos::logf("MmUnmapLockedPages: %p is no view of the calling process; nothing unmapped", BaseAddress);
}

PHYSICAL_ADDRESS NTAPI MmGetPhysicalAddress(PVOID BaseAddress) {
  PHYSICAL_ADDRESS pa;
  pa.QuadPart = 0;
  // With base 0x20000000 and bus address 0x1000000, the pointer 0x20000040 gives 0x1000040. A
  // section whose bus_address is 0 has none, and the result stays 0.
  auto section = ntos::memory::find_section(BaseAddress, 1);
  if (section && section->bus_address)
    pa.QuadPart = static_cast<LONGLONG>(section->bus_address +
                                        (static_cast<uint8_t*>(BaseAddress) - section->base));
  else
    ntos::logf("MmGetPhysicalAddress: %p is not in a common buffer; no bus address", BaseAddress);
  return pa;
}

}  // extern "C"
