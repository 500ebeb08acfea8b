// Plug and Play, power and WMI requests of a card's device: start (the PCI
// check, the register window, the common buffer, counting), stop, removal,
// and everything else passed down to the PCI bus driver.
#include <ntddk.h>

#include "dsp_port.h"
#include "quenphys.h"
#include "status_mirror.h"

namespace quenphys {
namespace {

constexpr UCHAR kLatencyTimer = 0xFF;

NTSTATUS on_forwarded(PDEVICE_OBJECT, PIRP, PVOID context) {
  KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// Sends the request down the stack and waits until the lower drivers are
// done with it; the caller completes it afterwards.
NTSTATUS forward_and_wait(DeviceExtension* ext, PIRP irp) {
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  IoCopyCurrentIrpStackLocationToNext(irp);
  IoSetCompletionRoutine(irp, on_forwarded, &done, TRUE, TRUE, TRUE);
  if (IoCallDriver(ext->lower, irp) == STATUS_PENDING)
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
  return irp->IoStatus.Status;
}

NTSTATUS pass_down(DeviceExtension* ext, PIRP irp) {
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(ext->lower, irp);
}

// The PCI bus driver's standard bus interface: configuration space access.
NTSTATUS query_bus_interface(DeviceExtension* ext, BUS_INTERFACE_STANDARD* bus) {
  KEVENT event;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  IO_STATUS_BLOCK status_block{};
  PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_PNP, ext->lower, nullptr, 0, nullptr, &event, &status_block);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MinorFunction = IRP_MN_QUERY_INTERFACE;
  stack->Parameters.QueryInterface.InterfaceType = &GUID_BUS_INTERFACE_STANDARD;
  stack->Parameters.QueryInterface.Size = sizeof(BUS_INTERFACE_STANDARD);
  stack->Parameters.QueryInterface.Version = 1;
  stack->Parameters.QueryInterface.Interface = reinterpret_cast<PINTERFACE>(bus);
  stack->Parameters.QueryInterface.InterfaceSpecificData = nullptr;
  NTSTATUS status = IoCallDriver(ext->lower, irp);
  if (status == STATUS_PENDING) {
    KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
    status = status_block.Status;
  }
  return status;
}

void release_bus_interface(CardSlot& card) {
  if (card.bus_obtained && card.bus.InterfaceDereference) card.bus.InterfaceDereference(card.bus.Context);
  card.bus_obtained = false;
}

// The first memory resource of the start request: the register window.
NTSTATUS map_register_window(PCM_RESOURCE_LIST resources, volatile ULONG** window, SIZE_T* length) {
  if (resources) {
    for (ULONG f = 0; f < resources->Count; ++f) {
      const CM_PARTIAL_RESOURCE_LIST& list = resources->List[f].PartialResourceList;
      for (ULONG i = 0; i < list.Count; ++i) {
        const CM_PARTIAL_RESOURCE_DESCRIPTOR& r = list.PartialDescriptors[i];
        if (r.Type != CmResourceTypeMemory) continue;
        PVOID base = MmMapIoSpace(r.u.Memory.Start, r.u.Memory.Length, MmNonCached);
        if (!base) return STATUS_INSUFFICIENT_RESOURCES;
        *window = static_cast<volatile ULONG*>(base);
        *length = r.u.Memory.Length;
        return STATUS_SUCCESS;
      }
    }
  }
  trace("start: the card has no memory resource");
  return STATUS_INSUFFICIENT_RESOURCES;
}

void attach_window(CardSlot& card, volatile ULONG* window, SIZE_T length) {
  status_mirror::WindowChange change;
  card.window = window;
  card.window_length = length;
  card.control = window + 0x10 / sizeof(ULONG);
  card.status = window + 0x14 / sizeof(ULONG);
  card.command = window + 0x18 / sizeof(ULONG);
  card.data = window + 0x1C / sizeof(ULONG);
  card.window_mapped = true;
}

void unmap_window(CardSlot& card) {
  if (!card.window_mapped) return;
  status_mirror::WindowChange change;
  card.window_mapped = false;
  MmUnmapIoSpace(const_cast<ULONG*>(card.window), card.window_length);
}

USHORT header_word(const UCHAR* header, ULONG offset) {
  return static_cast<USHORT>(header[offset] | header[offset + 1] << 8);
}
ULONG header_dword(const UCHAR* header, ULONG offset) {
  return header[offset] | header[offset + 1] << 8 | header[offset + 2] << 16 | static_cast<ULONG>(header[offset + 3]) << 24;
}

// The card buffer block: one common buffer of a 32-bit bus-master adapter,
// its descriptor, and the bus addresses of its parts.
void set_up_buffers(DeviceExtension* ext, CardSlot& card) {
  DEVICE_DESCRIPTION description{};
  description.Version = DEVICE_DESCRIPTION_VERSION;
  description.Master = TRUE;
  description.Dma32BitAddresses = TRUE;
  description.InterfaceType = PCIBus;
  description.DmaWidth = Width32Bits;
  description.MaximumLength = 0xFFFFFFFF;
  ULONG map_registers = 0;
  card.adapter = IoGetDmaAdapter(ext->pdo, &description, &map_registers);
  if (!card.adapter) {
    trace("card: no DMA adapter; its buffers are not ready");
    return;
  }
  card.mib_size = quen::MAILBOX_BYTES;
  card.mob_size = quen::MAILBOX_BYTES;
  card.input_ring_size = quen::RING_BYTES;
  card.output_ring_size = quen::RING_BYTES;
  const ULONG total = card.mib_size + card.mob_size + quen::RING_PAIRS * (card.input_ring_size + card.output_ring_size);
  card.buffer = card.adapter->DmaOperations->AllocateCommonBuffer(card.adapter, total, &card.buffer_bus, FALSE);
  if (!card.buffer) {
    trace("card: no common buffer; its buffers are not ready");
    return;
  }
  card.buffer_mdl = IoAllocateMdl(card.buffer, total, FALSE, FALSE, nullptr);
  if (!card.buffer_mdl) {
    card.adapter->DmaOperations->FreeCommonBuffer(card.adapter, total, card.buffer_bus, card.buffer, FALSE);
    card.buffer = nullptr;
    trace("card: no descriptor for the common buffer; its buffers are not ready");
    return;
  }
  MmBuildMdlForNonPagedPool(card.buffer_mdl);
  card.mib_physical = card.buffer_bus.LowPart;
  card.mob_physical = card.mib_physical + card.mib_size;
  ULONG next = card.mob_physical + card.mob_size;
  for (ULONG& p : card.input_physical) {
    p = next;
    next += card.input_ring_size;
  }
  for (ULONG& p : card.output_physical) {
    p = next;
    next += card.output_ring_size;
  }
  card.buffers_ready = true;
}

// A card seen for the first time: the PCI check and the card's slot. The
// card index, or -1 when the device is not to be driven.
LONG take_new_card(DeviceExtension* ext, volatile ULONG* window, SIZE_T window_length) {
  Driver& d = driver();
  BUS_INTERFACE_STANDARD bus{};
  UCHAR header[PCI_COMMON_HDR_LENGTH] = {};
  NTSTATUS status = query_bus_interface(ext, &bus);
  bool read = false;
  if (NT_SUCCESS(status)) {
    read = bus.GetBusData(bus.Context, PCI_WHICHSPACE_CONFIG, header, 0, PCI_COMMON_HDR_LENGTH) == PCI_COMMON_HDR_LENGTH;
    if (!read) trace("unit %u: the configuration header could not be read", ext->unit);
  } else {
    trace("unit %u: no bus interface (0x%08X)", ext->unit, static_cast<unsigned>(status));
  }
  auto drop = [&](const char* why) {
    trace("unit %u: %s; the device is not counted and not driven", ext->unit, why);
    if (NT_SUCCESS(status) && bus.InterfaceDereference) bus.InterfaceDereference(bus.Context);
    MmUnmapIoSpace(const_cast<ULONG*>(window), window_length);
    return -1;
  };
  if (!read) return drop("no configuration header");
  if (header_word(header, 0x2C) != quen::CARD_SUBSYSTEM_VENDOR) return drop("not a card of this family");
  header[0x0D] = kLatencyTimer;
  bus.SetBusData(bus.Context, PCI_WHICHSPACE_CONFIG, header, 0, PCI_COMMON_HDR_LENGTH);
  const USHORT subsystem = header_word(header, 0x2E);
  if (subsystem < quen::CARD_SUBSYSTEM_FIRST || subsystem > quen::CARD_SUBSYSTEM_LAST)
    return drop("a card model this driver does not know");
  const ULONG index = d.card_count;
  if (index >= quen::MAX_CARDS) return drop("four cards are counted already");

  CardSlot& card = d.cards[index];
  RtlCopyMemory(card.config, header, sizeof header);
  d.pci[index] = quen::CardPciInfo{header_dword(header, 0x10), header_dword(header, 0x30), subsystem, header[0x08],
                                   header_dword(header, 0x28)};
  card.bus = bus;
  card.bus_obtained = true;
  card.pdo = ext->pdo;
  attach_window(card, window, window_length);
  set_up_buffers(ext, card);
  card.counted = true;
  __atomic_store_n(&d.card_count, index + 1, __ATOMIC_RELEASE);  // counted even without buffers
  trace("card %u (unit %u): subsystem 0x%04X, buffers %s", index, ext->unit, subsystem,
        card.buffers_ready ? "ready" : "not ready");
  return static_cast<LONG>(index);
}

// The start of a device: a card seen before (a restart after a stop, or the
// same device added again) keeps its index, buffers and place in the count,
// and only gets its register window back.
NTSTATUS start_card(DeviceExtension* ext, PCM_RESOURCE_LIST translated) {
  volatile ULONG* window = nullptr;
  SIZE_T window_length = 0;
  NTSTATUS status = map_register_window(translated, &window, &window_length);
  if (!NT_SUCCESS(status)) return status;
  Driver& d = driver();
  d.hardware_queue.exclusive([&] {
    LONG index = ext->card;
    for (ULONG i = 0; index < 0 && i < d.card_count; ++i)
      if (d.cards[i].counted && d.cards[i].pdo == ext->pdo) index = static_cast<LONG>(i);
    if (index < 0) {
      index = take_new_card(ext, window, window_length);
    } else {
      CardSlot& card = d.cards[index];
      if (!card.bus_obtained && NT_SUCCESS(query_bus_interface(ext, &card.bus))) card.bus_obtained = true;
      unmap_window(card);
      attach_window(card, window, window_length);
      trace("card %u (unit %u) started again", index, ext->unit);
    }
    ext->card = index;
    if (index >= 0) d.cards[index].device = ext->self;
  });
  // The first card's device carries the GSIF interface (a device that is not
  // one of the cards carries nothing).
  if (ext->card == 0) gsif::register_and_enable(ext);
  if (ext->card >= 0 && ext->unit == 0) {
    trace("CAlling InitializeParallelPortProcessor\n");
    trace("\n");
    // The second link names the first again (names are case-insensitive); it
    // fails and that is of no consequence.
    UNICODE_STRING link = RTL_CONSTANT_STRING(u"\\DosDevices\\QuenphysDevice0");
    UNICODE_STRING target = RTL_CONSTANT_STRING(u"\\Device\\QuenphysDevice0");
    IoCreateSymbolicLink(&link, &target);
  }
  if (ext->interface_link.Buffer) IoSetDeviceInterfaceState(&ext->interface_link, TRUE);
  ext->started = true;
  return STATUS_SUCCESS;
}

// Stop and removal leave the card its index and buffers; its register
// window goes, between two card requests, so no handler is halfway through
// a register sequence on it.
void stop_card(DeviceExtension* ext, bool removing) {
  Driver& d = driver();
  d.hardware_queue.exclusive([&] {
    if (ext->card < 0) return;
    CardSlot& card = d.cards[ext->card];
    unmap_window(card);
    if (removing) {
      release_bus_interface(card);
      card.device = nullptr;
    }
  });
  ext->started = false;
}

}  // namespace

NTSTATUS dispatch_pnp(PDEVICE_OBJECT device, PIRP irp) {
  DeviceExtension* ext = extension_of(device);
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE: {
      NTSTATUS status = forward_and_wait(ext, irp);
      if (NT_SUCCESS(status)) status = start_card(ext, stack->Parameters.StartDevice.AllocatedResourcesTranslated);
      return complete_request(irp, status);
    }
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
      stop_card(ext, false);
      irp->IoStatus.Status = STATUS_SUCCESS;
      return pass_down(ext, irp);
    case IRP_MN_REMOVE_DEVICE: {
      stop_card(ext, true);
      ext->service_queue.cancel_file(nullptr);
      irp->IoStatus.Status = STATUS_SUCCESS;
      NTSTATUS status = pass_down(ext, irp);
      delete_device(device);
      return status;
    }
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
      irp->IoStatus.Status = STATUS_SUCCESS;
      return pass_down(ext, irp);
    case IRP_MN_QUERY_LEGACY_BUS_INFORMATION:
      return complete_request(irp, STATUS_NOT_IMPLEMENTED);
    default:
      return pass_down(ext, irp);
  }
}

NTSTATUS dispatch_power(PDEVICE_OBJECT device, PIRP irp) {
  PoStartNextPowerIrp(irp);
  IoCopyCurrentIrpStackLocationToNext(irp);
  return PoCallDriver(extension_of(device)->lower, irp);
}

NTSTATUS dispatch_system_control(PDEVICE_OBJECT device, PIRP irp) {
  return pass_down(extension_of(device), irp);
}

}  // namespace quenphys
