// A device's register window: its memory resource mapped uncached, reached
// with 32-bit register accesses. Accesses on an unmapped window or outside
// it read all ones and write nothing.
#pragma once

#include <wdm.h>

#include "pool_object.h"

namespace kit {

class MemoryRange : public PoolObject {
 public:
  MemoryRange() = default;
  ~MemoryRange() { Invalidate(); }
  MemoryRange(const MemoryRange&) = delete;
  MemoryRange& operator=(const MemoryRange&) = delete;

  // Maps the `ordinal`-th memory resource of a start request's translated resources.
  NTSTATUS Initialize(PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST raw, ULONG ordinal = 0);
  NTSTATUS Initialize(PHYSICAL_ADDRESS physical, ULONG length);
  // Unmaps the window (it may be mapped again).
  VOID Invalidate();

  BOOLEAN IsValid() const { return base_ != nullptr; }
  PVOID Base() const { return const_cast<ULONG*>(base_); }
  ULONG Length() const { return length_; }
  PHYSICAL_ADDRESS Physical() const { return physical_; }

  ULONG Read32(ULONG offset) const;
  VOID Write32(ULONG offset, ULONG value);

 private:
  bool in_range(ULONG offset) const { return base_ && offset % 4 == 0 && offset < length_ && length_ - offset >= 4; }
  volatile ULONG* base_ = nullptr;
  ULONG length_ = 0;
  PHYSICAL_ADDRESS physical_{};
};

}  // namespace kit
