/*
 * Wraps the kernel's DMA adapter and common-buffer calls in two owners that free what they hold. A
 * buffer keeps the raw adapter pointer and frees itself through it, so it must be released before
 * the DmaAdapter it came from. Initialize on either class first releases what an earlier call
 * obtained.
 */
#include "kit/dma.h"

namespace kit {

NTSTATUS DmaAdapter::Initialize(PDEVICE_DESCRIPTION description, PDEVICE_OBJECT pdo) {
  Release();
  adapter_ = IoGetDmaAdapter(pdo, description, &map_registers_);
  return adapter_ ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

NTSTATUS DmaAdapter::InitializeBusMaster32(PDEVICE_OBJECT pdo, ULONG maximum_length) {
  DEVICE_DESCRIPTION d{};
  d.Version = DEVICE_DESCRIPTION_VERSION;
  d.Master = TRUE;
  d.Dma32BitAddresses = TRUE;
  d.InterfaceType = PCIBus;
  d.DmaWidth = Width32Bits;
  d.MaximumLength = maximum_length;
  return Initialize(&d, pdo);
}

VOID DmaAdapter::Release() {
  if (adapter_) adapter_->DmaOperations->PutDmaAdapter(adapter_);
  adapter_ = nullptr;
  map_registers_ = 0;
}

NTSTATUS CommonBuffer::Initialize(DmaAdapter& adapter, ULONG size, BOOLEAN cached) {
  Release();
  if (!adapter.IsValid() || size == 0) return STATUS_INVALID_PARAMETER;
  PDMA_ADAPTER a = adapter.Adapter();
  virtual_ = a->DmaOperations->AllocateCommonBuffer(a, size, &logical_, cached);
  if (!virtual_) return STATUS_INSUFFICIENT_RESOURCES;
  adapter_ = a;
  size_ = size;
  cached_ = cached;
  return STATUS_SUCCESS;
}

VOID CommonBuffer::Release() {
  // Freeing needs the same size, addresses and cache flag as the allocation, hence the saved
  // copies.
  if (virtual_) adapter_->DmaOperations->FreeCommonBuffer(adapter_, size_, logical_, virtual_, cached_);
  virtual_ = nullptr;
  adapter_ = nullptr;
  size_ = 0;
}

}  // namespace kit
