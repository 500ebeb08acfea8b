/*
 * Maps a device's memory resource and guards each register access with in_range, which also fails
 * while nothing is mapped.
 */
#include "kit/memory_range.h"

namespace kit {

NTSTATUS MemoryRange::Initialize(PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST raw, ULONG ordinal) {
  if (!translated || translated->Count == 0) return STATUS_DEVICE_CONFIGURATION_ERROR;
  // A PCI device's resources come in one full descriptor.
  CM_PARTIAL_RESOURCE_LIST& list = translated->List[0].PartialResourceList;
  ULONG seen = 0;
  for (ULONG i = 0; i < list.Count; ++i) {
    CM_PARTIAL_RESOURCE_DESCRIPTOR& d = list.PartialDescriptors[i];
    // Only memory descriptors advance seen, since the type test short-circuits. With port, memory,
    // memory and ordinal 1, the match is index 2.
    if (d.Type == CmResourceTypeMemory && seen++ == ordinal) return Initialize(d.u.Memory.Start, d.u.Memory.Length);
  }
  return STATUS_DEVICE_CONFIGURATION_ERROR;
}

NTSTATUS MemoryRange::Initialize(PHYSICAL_ADDRESS physical, ULONG length) {
  Invalidate();
  base_ = static_cast<volatile ULONG*>(MmMapIoSpace(physical, length, MmNonCached));
  if (!base_) return STATUS_INSUFFICIENT_RESOURCES;
  length_ = length;
  physical_ = physical;
  return STATUS_SUCCESS;
}

VOID MemoryRange::Invalidate() {
  if (base_) MmUnmapIoSpace(const_cast<ULONG*>(base_), length_);
  base_ = nullptr;
  length_ = 0;
}

ULONG MemoryRange::Read32(ULONG offset) const {
  // base_ counts in ULONGs, so byte offset 0x10 is element 4. With a length of 0x100 the last
  // readable offset is 0xFC.
  return in_range(offset) ? READ_REGISTER_ULONG(base_ + offset / 4) : 0xFFFFFFFFu;
}

VOID MemoryRange::Write32(ULONG offset, ULONG value) {
  if (in_range(offset)) WRITE_REGISTER_ULONG(base_ + offset / 4, value);
}

}  // namespace kit
