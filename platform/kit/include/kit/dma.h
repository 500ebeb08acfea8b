// A device's DMA adapter and the common buffers allocated through it.
#pragma once

#include <wdm.h>

#include "pool_object.h"

namespace kit {

class DmaAdapter : public PoolObject {
 public:
  DmaAdapter() = default;
  ~DmaAdapter() { Release(); }
  DmaAdapter(const DmaAdapter&) = delete;
  DmaAdapter& operator=(const DmaAdapter&) = delete;

  NTSTATUS Initialize(PDEVICE_DESCRIPTION description, PDEVICE_OBJECT pdo);
  // A 32-bit bus-master PCI adapter (32-bit addresses and width).
  NTSTATUS InitializeBusMaster32(PDEVICE_OBJECT pdo, ULONG maximum_length = 0xFFFFFFFF);
  // Puts the adapter back; its common buffers must be released first.
  VOID Release();

  BOOLEAN IsValid() const { return adapter_ != nullptr; }
  PDMA_ADAPTER Adapter() const { return adapter_; }
  ULONG MapRegisters() const { return map_registers_; }

 private:
  PDMA_ADAPTER adapter_ = nullptr;
  ULONG map_registers_ = 0;
};

// Physically contiguous memory both the driver and its device reach: a
// system address for the driver and a logical (bus) address for the device.
class CommonBuffer : public PoolObject {
 public:
  CommonBuffer() = default;
  ~CommonBuffer() { Release(); }
  CommonBuffer(const CommonBuffer&) = delete;
  CommonBuffer& operator=(const CommonBuffer&) = delete;

  NTSTATUS Initialize(DmaAdapter& adapter, ULONG size, BOOLEAN cached = FALSE);
  VOID Release();

  BOOLEAN IsValid() const { return virtual_ != nullptr; }
  PVOID VirtualAddress() const { return virtual_; }
  PHYSICAL_ADDRESS LogicalAddress() const { return logical_; }
  ULONG Size() const { return size_; }

 private:
  PDMA_ADAPTER adapter_ = nullptr;
  PVOID virtual_ = nullptr;
  PHYSICAL_ADDRESS logical_{};
  ULONG size_ = 0;
  BOOLEAN cached_ = FALSE;
};

}  // namespace kit
