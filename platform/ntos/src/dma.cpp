// DMA adapters and common buffers. A common buffer is a section of its own,
// given a bus address on the card's side (0x80000000 upwards, so the top
// byte is never 0) and attached to the card, which reaches it through that.
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "memory.h"
#include "pci_bus.h"
#include "pnp.h"

namespace ntos::dma {
namespace {

// Gives a driver a DMA adapter for its PCI card and, through the adapter's operation table, memory
// that driver and card share. IoGetDmaAdapter ties the adapter to the card's slot; allocating
// creates a section, assigns it a range of bus addresses and records it in the adapter. The card
// is attached to one buffer at a time, the newest still in the list, so allocating and freeing
// both end up in attach_latest. One mutex guards the buffer lists and the bus address counter, and
// it is taken before the card's own lock.
constexpr uint64_t kBusBase = 0x80000000ull;
constexpr uint64_t kBusEnd = 0x100000000ull;
constexpr uint64_t kBusGranule = 0x10000;

struct Adapter {
  DMA_ADAPTER adapter;  // first: drivers hold a PDMA_ADAPTER
  pci::Slot* slot;
  std::vector<std::shared_ptr<memory::Section>> buffers;
};

// Allocated once and never destroyed, so it stays usable however late in the process a thread
// calls in.
std::mutex& dma_mutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
// Guarded by dma_mutex. It moves only upwards, so the addresses of a freed buffer are not handed
// out again.
uint64_t g_next_bus = kBusBase;

Adapter* adapter_of(PDMA_ADAPTER a) { return reinterpret_cast<Adapter*>(a); }

// With the lock held: attaches the newest live buffer (or none) to the card.
void attach_latest(Adapter* a) {
  const void* want = a->buffers.empty() ? nullptr : a->buffers.back()->base;
  pci::Slot* s = a->slot;
  std::lock_guard card(s->lock);
  // Skipping an unchanged attachment means that freeing an older buffer leaves the card
  // undisturbed.
  if (s->attached_memory == want) return;
  if (want) {
    const memory::Section& b = *a->buffers.back();
    s->card->attach_host_memory(b.base, b.bus_address, b.length);
  } else {
    s->card->detach_host_memory();
  }
  s->attached_memory = want;
}

PVOID allocate_common_buffer(PDMA_ADAPTER DmaAdapter, ULONG Length, PPHYSICAL_ADDRESS LogicalAddress,
                             BOOLEAN CacheEnabled) {
  if (!DmaAdapter || !LogicalAddress || Length == 0) return nullptr;
  Adapter* a = adapter_of(DmaAdapter);
  std::lock_guard lock(dma_mutex());
  // Rounds up to whole 64 KiB granules: a Length of 0x12345 takes 0x20000 of bus space. The sum is
  // done in 64 bits, so even the largest ULONG cannot wrap.
  uint64_t span = (uint64_t{Length} + kBusGranule - 1) & ~(kBusGranule - 1);
  if (g_next_bus + span > kBusEnd) {
    log("AllocateCommonBuffer: the bus address space for common buffers is used up");
    return nullptr;
  }
  auto section = memory::create_section(Length, "common-buffer");
  if (!section) return nullptr;
  section->bus_address = g_next_bus;
  // Advanced only once the section exists, so a failed creation uses up no bus addresses.
  g_next_bus += span;
  a->buffers.push_back(section);
  attach_latest(a);
  LogicalAddress->QuadPart = static_cast<LONGLONG>(section->bus_address);
  return section->base;
}

VOID free_common_buffer(PDMA_ADAPTER DmaAdapter, ULONG Length, PHYSICAL_ADDRESS LogicalAddress, PVOID VirtualAddress,
                        BOOLEAN CacheEnabled) {
  if (!DmaAdapter) return;
  Adapter* a = adapter_of(DmaAdapter);
  std::lock_guard lock(dma_mutex());
  for (auto it = a->buffers.begin(); it != a->buffers.end(); ++it) {
    if ((*it)->base == VirtualAddress) {
      a->buffers.erase(it);
      // The card is moved to the next newest buffer, or detached, before the section is destroyed,
      // so that it does not keep reaching into released memory.
      attach_latest(a);
      memory::destroy_section(VirtualAddress);
      return;
    }
  }
  logf("FreeCommonBuffer: %p is not a common buffer of this adapter", VirtualAddress);
}

VOID put_dma_adapter(PDMA_ADAPTER DmaAdapter) {
  if (!DmaAdapter) return;
  Adapter* a = adapter_of(DmaAdapter);
  {
    std::lock_guard lock(dma_mutex());
    if (!a->buffers.empty()) {
      logf("PutDmaAdapter: %zu common buffers were never freed; freeing them", a->buffers.size());
      for (auto& b : a->buffers) memory::destroy_section(b->base);
      a->buffers.clear();
      attach_latest(a);
    }
  }
  // The adapter was built by placement new in a pool block, so its destructor is run by hand to
  // release the vector before the block goes back to the pool.
  a->~Adapter();
  ExFreePool(a);
}

DMA_OPERATIONS g_operations = {
    sizeof(DMA_OPERATIONS), put_dma_adapter, allocate_common_buffer, free_common_buffer,
};

}  // namespace
}  // namespace ntos::dma

extern "C" PDMA_ADAPTER NTAPI IoGetDmaAdapter(PDEVICE_OBJECT PhysicalDeviceObject,
                                              PDEVICE_DESCRIPTION DeviceDescription, PULONG NumberOfMapRegisters) {
  ntos::pci::Slot* slot = ntos::pnp::slot_of_pdo(PhysicalDeviceObject);
  if (!slot || !DeviceDescription) {
    ntos::log("IoGetDmaAdapter: not a PCI device's physical device object");
    return nullptr;
  }
  if (!DeviceDescription->Master || DeviceDescription->InterfaceType != PCIBus) {
    ntos::log("IoGetDmaAdapter: only bus-master PCI devices have DMA adapters here");
    return nullptr;
  }
  void* block = ExAllocatePoolWithTag(NonPagedPool, sizeof(ntos::dma::Adapter), ' amD');
  if (!block) return nullptr;
  // Pool memory is raw; placement new constructs the vector inside it. put_dma_adapter undoes both
  // steps.
  auto* a = new (block) ntos::dma::Adapter{};
  a->adapter.Version = 1;
  a->adapter.Size = sizeof(DMA_ADAPTER);
  a->adapter.DmaOperations = &ntos::dma::g_operations;
  a->slot = slot;
  if (NumberOfMapRegisters) *NumberOfMapRegisters = 16;
  return &a->adapter;
}
