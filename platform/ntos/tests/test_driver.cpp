// The kernel host's test driver, written as a plain WDM driver: one device
// per fake card, buffered and neither-I/O control codes, a common buffer it
// maps into callers, pending requests with cancellation, a user event set by
// handle, and registry and interface use at entry and start.
#include <ntddk.h>

#include "ntos/driver_table.h"
#include "test_device.h"

namespace {

// {5E3B8E21-4F5A-4C2B-9D7E-2A1B3C4D5E6F}
const GUID kTestInterface = {0x5E3B8E21, 0x4F5A, 0x4C2B, {0x9D, 0x7E, 0x2A, 0x1B, 0x3C, 0x4D, 0x5E, 0x6F}};

// Per-device state, living in the device object's extension from add_device until IoDeleteDevice.
// `lock` guards the `pending` list; the LONG counters change through Interlocked operations
// instead. The window exists between start and stop, while the DMA adapter, common buffer, MDL and
// bus interface are acquired once and last until removal.
struct Extension {
  PDEVICE_OBJECT self;
  PDEVICE_OBJECT pdo;
  PDEVICE_OBJECT lower;
  ULONG unit;
  WCHAR link_buffer[32];
  UNICODE_STRING link;
  UNICODE_STRING interface_link;
  // Null whenever the card is not started; IOCTL_REGISTER and IOCTL_INFO rely on that.
  volatile ULONG* window;
  ULONG window_length;
  BUS_INTERFACE_STANDARD bus;
  BOOLEAN have_bus;
  ULONG config_vendor;
  PDMA_ADAPTER dma;
  PVOID common;
  PHYSICAL_ADDRESS common_bus;
  PMDL mdl;
  KSPIN_LOCK lock;
  LIST_ENTRY pending;
  // Set by each close and cleared by wait_for_closes before it looks at the counter.
  KEVENT closed;
  LONG creates, cleanups, closes, cancels, power;
};

// One bit per unit number: set when add_device succeeds, cleared on removal, so that a freed
// number can be given out again.
ULONG g_units_in_use = 0;
char g_greeting[32];
ULONG g_greeting_length = 0;

Extension* ext(PDEVICE_OBJECT d) { return static_cast<Extension*>(d->DeviceExtension); }

// A counter that other threads change with Interlocked operations.
uint32_t read(LONG volatile* counter) { return static_cast<uint32_t>(InterlockedCompareExchange(counter, 0, 0)); }

// Returns the `status` argument and not the IRP's field, because the IRP may be freed as soon as
// IoCompleteRequest is called. Callers must not touch it afterwards either.
NTSTATUS complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS pass_down(Extension* x, PIRP irp) {
  // Hands our own stack location to the lower driver, so no completion routine can be set on this
  // path; forward_and_wait copies the location for that reason.
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(x->lower, irp);
}

NTSTATUS on_forwarded(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  // The event is needed only if the lower driver returned STATUS_PENDING; otherwise
  // forward_and_wait does not wait at all.
  if (irp->PendingReturned) KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
  // Halts completion at this driver, so the IRP still belongs to start_device, which completes it
  // itself later.
  return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS forward_and_wait(Extension* x, PIRP irp) {
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  IoCopyCurrentIrpStackLocationToNext(irp);
  IoSetCompletionRoutine(irp, on_forwarded, &done, TRUE, TRUE, TRUE);
  NTSTATUS status = IoCallDriver(x->lower, irp);
  if (status == STATUS_PENDING) {
    // `done` lies on this stack, so the wait must last until the completion routine has run. A
    // KernelMode wait also keeps the stack from being paged out meanwhile.
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    status = irp->IoStatus.Status;
  }
  return status;
}

NTSTATUS query_bus_interface(Extension* x) {
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  IO_STATUS_BLOCK iosb{};
  // Sends the query to the top of the stack, so every driver attached above the bus driver sees
  // it. The reference taken here is dropped on both ways out.
  PDEVICE_OBJECT top = IoGetAttachedDeviceReference(x->pdo);
  PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_PNP, top, nullptr, 0, nullptr, &done, &iosb);
  if (!irp) {
    ObDereferenceObject(top);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // PnP requests must start out as STATUS_NOT_SUPPORTED; a driver that does not know the interface
  // leaves that value, and the caller sees a failure.
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  PIO_STACK_LOCATION s = IoGetNextIrpStackLocation(irp);
  s->MinorFunction = IRP_MN_QUERY_INTERFACE;
  s->Parameters.QueryInterface.InterfaceType = &GUID_BUS_INTERFACE_STANDARD;
  s->Parameters.QueryInterface.Size = sizeof(BUS_INTERFACE_STANDARD);
  s->Parameters.QueryInterface.Version = 1;
  s->Parameters.QueryInterface.Interface = reinterpret_cast<PINTERFACE>(&x->bus);
  NTSTATUS status = IoCallDriver(top, irp);
  if (status == STATUS_PENDING) {
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    // The I/O manager frees this IRP when it completes, so the final status comes from `iosb` and
    // not from the IRP.
    status = iosb.Status;
  }
  ObDereferenceObject(top);
  return status;
}

// Requests of `file` (all when null) that IOCTL_PEND left pending, taken
// from the list unless a cancel is already under way.
void take_pending(Extension* x, PFILE_OBJECT file, LIST_ENTRY* out) {
  InitializeListHead(out);
  KIRQL old;
  KeAcquireSpinLock(&x->lock, &old);
  for (PLIST_ENTRY e = x->pending.Flink; e != &x->pending;) {
    PIRP irp = CONTAINING_RECORD(e, IRP, Tail.Overlay.ListEntry);
    // Steps on before the entry can move to `out`, since InsertTailList overwrites its links.
    e = e->Flink;
    if (file && IoGetCurrentIrpStackLocation(irp)->FileObject != file) continue;
    // A null result means the cancel routine has already been claimed. cancel_pending will unlink
    // and complete this IRP, so it has to stay in the list; taking it here would complete it
    // twice.
    if (!IoSetCancelRoutine(irp, nullptr)) continue;
    RemoveEntryList(&irp->Tail.Overlay.ListEntry);
    InsertTailList(out, &irp->Tail.Overlay.ListEntry);
  }
  KeReleaseSpinLock(&x->lock, old);
}

// Runs without x->lock, on a list private to the caller, because completing an IRP can run other
// code that needs the lock.
ULONG complete_list(LIST_ENTRY* list, NTSTATUS status) {
  ULONG n = 0;
  while (!IsListEmpty(list)) {
    PIRP irp = CONTAINING_RECORD(RemoveHeadList(list), IRP, Tail.Overlay.ListEntry);
    complete(irp, status, 0);
    ++n;
  }
  return n;
}

VOID cancel_pending(PDEVICE_OBJECT device, PIRP irp) {
  // The I/O manager calls a cancel routine with the global cancel lock held. It is released first,
  // at the IRQL saved in the IRP, and the list is protected by x->lock instead.
  IoReleaseCancelSpinLock(irp->CancelIrql);
  Extension* x = ext(device);
  KIRQL old;
  KeAcquireSpinLock(&x->lock, &old);
  // The entry is sure to be linked: pend inserts it before releasing the lock, and take_pending
  // leaves alone any IRP whose cancel routine was already claimed.
  RemoveEntryList(&irp->Tail.Overlay.ListEntry);
  KeReleaseSpinLock(&x->lock, old);
  InterlockedIncrement(&x->cancels);
  complete(irp, STATUS_CANCELLED, 0);
}

// Queues the IRP so that exactly one party completes it: take_pending's caller, cancel_pending, or
// this function when the cancel came first. Setting the routine and inserting the entry under one
// hold of the lock makes a racing cancel_pending wait until the entry is there to remove.
NTSTATUS pend(Extension* x, PIRP irp) {
  KIRQL old;
  KeAcquireSpinLock(&x->lock, &old);
  IoSetCancelRoutine(irp, cancel_pending);
  // The IRP may have been cancelled before the routine was set. Getting the routine back means
  // nobody else will complete the IRP, so it is done here. If it is already gone, cancel_pending
  // is on its way, and the IRP must be queued for it as usual.
  if (irp->Cancel && IoSetCancelRoutine(irp, nullptr)) {
    KeReleaseSpinLock(&x->lock, old);
    return complete(irp, STATUS_CANCELLED, 0);
  }
  // Marked before the lock is released, since from then on another thread may complete the IRP.
  // After this the dispatch routine has to return STATUS_PENDING.
  IoMarkIrpPending(irp);
  InsertTailList(&x->pending, &irp->Tail.Overlay.ListEntry);
  KeReleaseSpinLock(&x->lock, old);
  return STATUS_PENDING;
}

uint32_t count_pending(Extension* x) {
  uint32_t n = 0;
  KIRQL old;
  KeAcquireSpinLock(&x->lock, &old);
  for (PLIST_ENTRY e = x->pending.Flink; e != &x->pending; e = e->Flink) ++n;
  KeReleaseSpinLock(&x->lock, old);
  return n;
}

ULONG count_interfaces() {
  PWSTR list = nullptr;
  if (!NT_SUCCESS(IoGetDeviceInterfaces(&kTestInterface, nullptr, 0, &list))) return 0;
  ULONG n = 0;
  // The list is a run of null-terminated strings ended by an empty one. The inner loop steps past
  // one string and its terminator, so "a\0b\0\0" counts 2 and an empty list 0.
  for (PWSTR p = list; *p; ++n)
    while (*p++) {
    }
  ExFreePool(list);
  return n;
}

NTSTATUS wait_for_closes(Extension* x, ULONG wanted, ULONG timeout_ms) {
  LARGE_INTEGER deadline;
  KeQuerySystemTime(&deadline);
  // System time runs in units of 100 ns, so 500 ms adds 5,000,000. A positive, absolute deadline
  // keeps the total wait bounded however often the loop wakes.
  deadline.QuadPart += static_cast<LONGLONG>(timeout_ms) * 10000;
  for (;;) {
    // Cleared before the counter is read: a close that comes after the read sets the event again
    // and ends the wait. In the other order that wake-up could be lost.
    KeClearEvent(&x->closed);
    if (read(&x->closes) >= wanted) return STATUS_SUCCESS;
    // A time-out also counts as success; the caller reports the real counters and leaves the
    // judgement to the test.
    if (KeWaitForSingleObject(&x->closed, Executive, KernelMode, FALSE, &deadline) == STATUS_TIMEOUT)
      return STATUS_SUCCESS;
  }
}

NTSTATUS device_control(PDEVICE_OBJECT device, PIRP irp) {
  Extension* x = ext(device);
  PIO_STACK_LOCATION s = IoGetCurrentIrpStackLocation(irp);
  ULONG in = s->Parameters.DeviceIoControl.InputBufferLength;
  ULONG out = s->Parameters.DeviceIoControl.OutputBufferLength;
  // For the buffered codes, input and output share this one buffer, so input has to be read before
  // output is written. The two neither-I/O codes use the caller's own pointers instead.
  auto* buffer = static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer);
  switch (s->Parameters.DeviceIoControl.IoControlCode) {
    case testdev::IOCTL_ECHO:
      if (out < in) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      // The input already lies in the shared buffer, so echoing it takes no more than reporting
      // `in` bytes to copy back.
      return complete(irp, STATUS_SUCCESS, in);
    case testdev::IOCTL_STATUS:
      // STATUS_PENDING is refused because an IRP must not be completed with it.
      if (in != 4 || buffer[0] == static_cast<ULONG>(STATUS_PENDING)) return complete(irp, STATUS_INVALID_PARAMETER, 0);
      return complete(irp, static_cast<NTSTATUS>(buffer[0]), 0);
    case testdev::IOCTL_PARTIAL:
      if (out) RtlFillMemory(buffer, out, 0xA5);
      // STATUS_BUFFER_OVERFLOW is a warning, not an error, so the filled bytes still reach the
      // caller along with the status.
      return complete(irp, STATUS_BUFFER_OVERFLOW, out);
    case testdev::IOCTL_SUM: {
      if (in % 4) return complete(irp, STATUS_INVALID_PARAMETER, 0);
      if (out < 4) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      auto* words = static_cast<const ULONG*>(s->Parameters.DeviceIoControl.Type3InputBuffer);
      // These are raw user addresses, valid because the request runs in the caller's context. Both
      // the probes and the accesses themselves can raise, so all of them stay inside the try, and
      // the exception's code becomes the request's status.
      try {
        ProbeForRead(words, in, 4);
        ProbeForWrite(irp->UserBuffer, 4, 4);
        ULONG sum = 0;
        for (ULONG i = 0; i < in / 4; ++i) sum += words[i];
        *static_cast<ULONG*>(irp->UserBuffer) = sum;
      } catch (const ntos::StructuredException& e) {
        return complete(irp, e.code, 0);
      }
      return complete(irp, STATUS_SUCCESS, 4);
    }
    case testdev::IOCTL_PROBE_PAST: {
      NTSTATUS status = STATUS_SUCCESS;
      try {
        // Alignment 1 leaves the range as the only thing tested: with a 16-byte buffer, 17 bytes
        // are probed.
        ProbeForWrite(irp->UserBuffer, out + 1, 1);
      } catch (const ntos::StructuredException& e) {
        status = e.code;
      }
      return complete(irp, status, 0);
    }
    case testdev::IOCTL_RAISE:
      // Does not return, so control never reaches the next case.
      ExRaiseStatus(STATUS_INVALID_BUFFER_SIZE);
    case testdev::IOCTL_MAP: {
      if (out < sizeof(testdev::MapInfo)) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      // The MDL is built by the first start that obtains a common buffer; without it there is
      // nothing to map.
      if (!x->mdl) return complete(irp, STATUS_DEVICE_NOT_READY, 0);
      PVOID user = MmMapLockedPagesSpecifyCache(x->mdl, UserMode, MmCached, nullptr, FALSE, NormalPagePriority);
      if (!user) return complete(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
      auto* info = reinterpret_cast<testdev::MapInfo*>(buffer);
      info->address = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(user));
      info->bus_address = x->common_bus.LowPart;
      info->length = testdev::kCommonBufferSize;
      return complete(irp, STATUS_SUCCESS, sizeof *info);
    }
    case testdev::IOCTL_UNMAP:
      if (in < 4) return complete(irp, STATUS_INVALID_PARAMETER, 0);
      MmUnmapLockedPages(reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(buffer[0])), x->mdl);
      return complete(irp, STATUS_SUCCESS, 0);
    case testdev::IOCTL_COUNTS: {
      if (out < sizeof(testdev::Counts)) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      // The wait is optional and comes first, so the counters below are read after it. It is
      // capped at a minute to keep a request from blocking for long.
      if (in >= 8) wait_for_closes(x, buffer[0], buffer[1] > 60000 ? 60000 : buffer[1]);
      // Gathered in a local copy, then written over the buffer that held the input.
      testdev::Counts c{read(&x->creates), read(&x->cleanups), read(&x->closes), read(&x->cancels),
                        count_pending(x)};
      RtlCopyMemory(buffer, &c, sizeof c);
      return complete(irp, STATUS_SUCCESS, sizeof c);
    }
    case testdev::IOCTL_PEND:
      if (in != 4 || buffer[0] != testdev::kPendMagic) return complete(irp, STATUS_INVALID_PARAMETER, 0);
      return pend(x, irp);
    case testdev::IOCTL_RELEASE: {
      LIST_ENTRY taken;
      // The IRPs are unlinked under the lock and completed after it is released. Those already
      // being cancelled are not in `taken`, so they do not count in the result.
      take_pending(x, nullptr, &taken);
      ULONG n = complete_list(&taken, STATUS_SUCCESS);
      if (out >= 4) {
        buffer[0] = n;
        return complete(irp, STATUS_SUCCESS, 4);
      }
      return complete(irp, STATUS_SUCCESS, 0);
    }
    case testdev::IOCTL_SIGNAL: {
      if (in < 4) return complete(irp, STATUS_INVALID_PARAMETER, 0);
      PVOID event = nullptr;
      // The handle belongs to the calling process. UserMode makes the object manager check its
      // access rights, and the type argument rejects handles of anything but an event.
      NTSTATUS status = ObReferenceObjectByHandle(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(buffer[0])),
                                                  EVENT_MODIFY_STATE, *ExEventObjectType, UserMode, &event, nullptr);
      if (NT_SUCCESS(status)) {
        KeSetEvent(static_cast<PKEVENT>(event), IO_NO_INCREMENT, FALSE);
        // Drops the reference taken by the lookup; without this the event object would never be
        // freed.
        ObDereferenceObject(event);
      }
      return complete(irp, status, 0);
    }
    case testdev::IOCTL_REGISTER: {
      if (!x->window) return complete(irp, STATUS_DEVICE_NOT_READY, 0);
      // The first word is a byte offset, which must be a multiple of 4 inside the window. With a
      // window of 0x20 bytes the last valid one is 0x1C.
      if ((in != 4 && in != 8) || buffer[0] % 4 || buffer[0] >= x->window_length)
        return complete(irp, STATUS_INVALID_PARAMETER, 0);
      // The pointer counts in 32-bit words, so offset 0x0C becomes index 3.
      volatile ULONG* reg = x->window + buffer[0] / 4;
      // The input length selects the direction: 8 bytes carry an offset and a value to write, 4
      // bytes an offset to read.
      if (in == 8) {
        WRITE_REGISTER_ULONG(reg, buffer[1]);
        return complete(irp, STATUS_SUCCESS, 0);
      }
      if (out < 4) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      buffer[0] = READ_REGISTER_ULONG(reg);
      return complete(irp, STATUS_SUCCESS, 4);
    }
    case testdev::IOCTL_INFO: {
      if (out < sizeof(testdev::Status)) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      testdev::Status st{};
      st.window_mapped = x->window != nullptr;
      st.config_vendor = x->config_vendor;
      st.interfaces = count_interfaces();
      st.power_requests = read(&x->power);
      st.greeting_length = g_greeting_length;
      RtlCopyMemory(st.greeting, g_greeting, sizeof st.greeting);
      RtlCopyMemory(buffer, &st, sizeof st);
      return complete(irp, STATUS_SUCCESS, sizeof st);
    }
    case testdev::IOCTL_PRIVILEGE:
      if (out < 4) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      // With UserMode the caller's token is really examined; a KernelMode check would succeed for
      // anyone.
      buffer[0] = SeSinglePrivilegeCheck(RtlConvertLongToLuid(SE_TCB_PRIVILEGE), UserMode);
      return complete(irp, STATUS_SUCCESS, 4);
    default:
      return complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

NTSTATUS create(PDEVICE_OBJECT device, PIRP irp) {
  InterlockedIncrement(&ext(device)->creates);
  return complete(irp, STATUS_SUCCESS, 0);
}

// Runs when the last handle to a file object is closed. Its pending requests must be completed
// here, since each holds a reference that would keep the close from arriving.
NTSTATUS cleanup(PDEVICE_OBJECT device, PIRP irp) {
  Extension* x = ext(device);
  LIST_ENTRY taken;
  take_pending(x, IoGetCurrentIrpStackLocation(irp)->FileObject, &taken);
  // Requests ended here count as cancels, just like those that go through cancel_pending.
  InterlockedExchangeAdd(&x->cancels, static_cast<LONG>(complete_list(&taken, STATUS_CANCELLED)));
  InterlockedIncrement(&x->cleanups);
  return complete(irp, STATUS_SUCCESS, 0);
}

NTSTATUS close(PDEVICE_OBJECT device, PIRP irp) {
  Extension* x = ext(device);
  InterlockedIncrement(&x->closes);
  // Set after the counter has gone up, so a thread woken in wait_for_closes sees the new value.
  KeSetEvent(&x->closed, IO_NO_INCREMENT, FALSE);
  return complete(irp, STATUS_SUCCESS, 0);
}

void write_interface_value(Extension* x) {
  HANDLE key;
  if (!NT_SUCCESS(IoOpenDeviceInterfaceRegistryKey(&x->interface_link, KEY_ALL_ACCESS, &key))) return;
  UNICODE_STRING name = RTL_CONSTANT_STRING(u"Unit");
  ZwSetValueKey(key, &name, 0, REG_DWORD, &x->unit, sizeof x->unit);
  ZwClose(key);
}

// Runs for the first start and again after each stop. The window is mapped every time, while the
// steps guarded by have_bus and dma are skipped once they have succeeded.
NTSTATUS start_device(Extension* x, PIRP irp) {
  // The lower drivers must start the card before its registers or configuration space can be
  // touched.
  NTSTATUS status = forward_and_wait(x, irp);
  if (!NT_SUCCESS(status)) return complete(irp, status, 0);
  PCM_RESOURCE_LIST resources = IoGetCurrentIrpStackLocation(irp)->Parameters.StartDevice.AllocatedResourcesTranslated;
  if (resources && resources->Count) {
    CM_PARTIAL_RESOURCE_LIST& list = resources->List[0].PartialResourceList;
    for (ULONG i = 0; i < list.Count; ++i) {
      CM_PARTIAL_RESOURCE_DESCRIPTOR& d = list.PartialDescriptors[i];
      // Takes the first memory range and ignores any further ones.
      if (d.Type != CmResourceTypeMemory || x->window) continue;
      x->window = static_cast<volatile ULONG*>(MmMapIoSpace(d.u.Memory.Start, d.u.Memory.Length, MmNonCached));
      x->window_length = d.u.Memory.Length;
    }
  }
  if (!x->window) return complete(irp, STATUS_UNSUCCESSFUL, 0);
  // A successful query holds a reference on the bus interface. have_bus stops a restart from
  // taking a second one and tells remove_device to release it.
  if (!x->have_bus && NT_SUCCESS(query_bus_interface(x))) x->have_bus = TRUE;
  if (x->have_bus) {
    // GetBusData returns the number of bytes read, so the vendor id is kept only after a full
    // header.
    PCI_COMMON_CONFIG config{};
    if (x->bus.GetBusData(x->bus.Context, PCI_WHICHSPACE_CONFIG, &config, 0, PCI_COMMON_HDR_LENGTH) ==
        PCI_COMMON_HDR_LENGTH)
      x->config_vendor = config.VendorID;
  }
  if (!x->dma) {
    DEVICE_DESCRIPTION d{};
    d.Version = DEVICE_DESCRIPTION_VERSION;
    d.Master = TRUE;
    d.Dma32BitAddresses = TRUE;
    d.InterfaceType = PCIBus;
    d.DmaWidth = Width32Bits;
    d.MaximumLength = 0xFFFFFFFF;
    ULONG map_registers = 0;
    x->dma = IoGetDmaAdapter(x->pdo, &d, &map_registers);
    if (x->dma) {
      x->common = x->dma->DmaOperations->AllocateCommonBuffer(x->dma, testdev::kCommonBufferSize, &x->common_bus, FALSE);
      if (x->common) {
        x->mdl = IoAllocateMdl(x->common, testdev::kCommonBufferSize, FALSE, FALSE, nullptr);
        // The common buffer is already resident, so the MDL needs just its page list filled in,
        // with no locking. IOCTL_MAP maps it into callers from there.
        if (x->mdl) MmBuildMdlForNonPagedPool(x->mdl);
      }
    }
  }
  // Enabled near the end, so that whoever reacts to the interface finds a device that is ready to
  // use.
  IoSetDeviceInterfaceState(&x->interface_link, TRUE);
  write_interface_value(x);
  return complete(irp, STATUS_SUCCESS, 0);
}

void unmap_window(Extension* x) {
  if (!x->window) return;
  MmUnmapIoSpace(const_cast<ULONG*>(x->window), x->window_length);
  // Marks the device as stopped and lets the next start map the window afresh.
  x->window = nullptr;
}

// Undoes start_device and add_device. Requests end first, then the resources go in reverse order
// of their making, and the extension must outlive every use of `x`.
NTSTATUS remove_device(Extension* x, PIRP irp) {
  LIST_ENTRY taken;
  take_pending(x, nullptr, &taken);
  complete_list(&taken, STATUS_DELETE_PENDING);
  IoSetDeviceInterfaceState(&x->interface_link, FALSE);
  unmap_window(x);
  // The MDL describes the common buffer, so it goes before it; the adapter goes last, because its
  // operations free the buffer.
  if (x->mdl) IoFreeMdl(x->mdl);
  if (x->common) x->dma->DmaOperations->FreeCommonBuffer(x->dma, testdev::kCommonBufferSize, x->common_bus, x->common, FALSE);
  if (x->dma) x->dma->DmaOperations->PutDmaAdapter(x->dma);
  if (x->have_bus) x->bus.InterfaceDereference(x->bus.Context);
  irp->IoStatus.Status = STATUS_SUCCESS;
  // The IRP is passed down while `lower` is still attached. Remove requests must not be failed,
  // hence the success set above.
  NTSTATUS status = pass_down(x, irp);
  IoDetachDevice(x->lower);
  IoDeleteSymbolicLink(&x->link);
  RtlFreeUnicodeString(&x->interface_link);
  // The unit is read from the extension, so this has to come before IoDeleteDevice.
  g_units_in_use &= ~(1u << x->unit);
  IoDeleteDevice(x->self);
  return status;
}

NTSTATUS pnp(PDEVICE_OBJECT device, PIRP irp) {
  Extension* x = ext(device);
  switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_START_DEVICE:
      return start_device(x, irp);
    case IRP_MN_STOP_DEVICE:
      // The resources may change before the next start, so the mapping is given up. The DMA
      // adapter and common buffer are kept.
      unmap_window(x);
      irp->IoStatus.Status = STATUS_SUCCESS;
      return pass_down(x, irp);
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
      irp->IoStatus.Status = STATUS_SUCCESS;
      return pass_down(x, irp);
    case IRP_MN_REMOVE_DEVICE:
      return remove_device(x, irp);
    default:
      // Requests this driver does not handle go down with their status untouched, so the lower
      // drivers' answer stands.
      return pass_down(x, irp);
  }
}

NTSTATUS power(PDEVICE_OBJECT device, PIRP irp) {
  Extension* x = ext(device);
  InterlockedIncrement(&x->power);
  // Has to be called while our stack location is still current, that is, before it is skipped.
  // Power requests then travel by PoCallDriver, not IoCallDriver.
  PoStartNextPowerIrp(irp);
  IoSkipCurrentIrpStackLocation(irp);
  return PoCallDriver(x->lower, irp);
}

NTSTATUS system_control(PDEVICE_OBJECT device, PIRP irp) { return pass_down(ext(device), irp); }

NTSTATUS add_device(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) {
  ULONG unit = 0;
  while (unit < 8 && (g_units_in_use & (1u << unit))) ++unit;
  // Takes the lowest free number from 0 to 7: with units 0 and 2 in use (mask 5) the new device is
  // unit 1. A ninth device is refused.
  if (unit == 8) return STATUS_INSUFFICIENT_RESOURCES;
  WCHAR name_buffer[32];
  // Starts as an empty string, with length 0 and the capacity in bytes, so the appends build
  // \Device\TestDev1 for unit 1.
  UNICODE_STRING name{0, sizeof name_buffer, name_buffer};
  RtlAppendUnicodeToString(&name, u"\\Device\\TestDev");
  WCHAR digits[4];
  UNICODE_STRING number{0, sizeof digits, digits};
  RtlIntegerToUnicodeString(unit, 10, &number);
  RtlAppendUnicodeStringToString(&name, &number);
  PDEVICE_OBJECT device = nullptr;
  NTSTATUS status = IoCreateDevice(driver, sizeof(Extension), &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;
  Extension* x = ext(device);
  RtlZeroMemory(x, sizeof *x);
  x->self = device;
  x->pdo = pdo;
  x->unit = unit;
  // The string points into the extension itself, so the link name is still there when
  // remove_device deletes it.
  x->link = UNICODE_STRING{0, sizeof x->link_buffer, x->link_buffer};
  RtlAppendUnicodeToString(&x->link, u"\\DosDevices\\TestDev");
  RtlAppendUnicodeStringToString(&x->link, &number);
  KeInitializeSpinLock(&x->lock);
  InitializeListHead(&x->pending);
  KeInitializeEvent(&x->closed, NotificationEvent, FALSE);
  status = IoCreateSymbolicLink(&x->link, &name);
  if (NT_SUCCESS(status)) status = IoRegisterDeviceInterface(pdo, &kTestInterface, nullptr, &x->interface_link);
  // `lower` ends up null both when an earlier step failed and when attaching failed; the return
  // below tells the two apart by `status`.
  x->lower = NT_SUCCESS(status) ? IoAttachDeviceToDeviceStack(device, pdo) : nullptr;
  if (!x->lower) {
    IoDeleteSymbolicLink(&x->link);
    IoDeleteDevice(device);
    return NT_SUCCESS(status) ? STATUS_NO_SUCH_DEVICE : status;
  }
  // The number is claimed only after everything has succeeded, so the failure path has no bit to
  // give back.
  g_units_in_use |= 1u << unit;
  device->Flags |= DO_DIRECT_IO | DO_POWER_PAGABLE;
  // The I/O manager clears this flag only for devices created during driver entry. One made in
  // AddDevice has to clear it itself, or it cannot be opened.
  device->Flags &= ~DO_DEVICE_INITIALIZING;
  return STATUS_SUCCESS;
}

VOID unload(PDRIVER_OBJECT) { DbgPrint("TestDrv: unloaded\n"); }

// Reads Parameters\Greeting and writes it back as Parameters\Echo, with Loaded = 1.
void use_parameters(PUNICODE_STRING registry_path) {
  WCHAR path_buffer[256];
  UNICODE_STRING path{0, sizeof path_buffer, path_buffer};
  RtlCopyUnicodeString(&path, registry_path);
  RtlAppendUnicodeToString(&path, u"\\Parameters");
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
  HANDLE key;
  ULONG disposition = 0;
  if (!NT_SUCCESS(ZwCreateKey(&key, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, &disposition))) return;
  UCHAR info[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + 64];
  ULONG length = 0;
  UNICODE_STRING greeting = RTL_CONSTANT_STRING(u"Greeting");
  // A value too large for `info` yields a warning status, which NT_SUCCESS rejects. Greeting and
  // Echo are then skipped, but Loaded is still written.
  if (NT_SUCCESS(ZwQueryValueKey(key, &greeting, KeyValuePartialInformation, info, sizeof info, &length))) {
    auto* v = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(info);
    if (v->Type == REG_SZ) {
      auto* text = reinterpret_cast<const WCHAR*>(v->Data);
      ULONG chars = v->DataLength / sizeof(WCHAR);
      // DataLength is in bytes and normally includes the terminator: "hi" gives 6 bytes, 3
      // characters, and stops at the null with length 2. At most 31 characters are kept, so the
      // zeroed global stays terminated.
      while (g_greeting_length < chars && g_greeting_length < sizeof g_greeting - 1 && text[g_greeting_length]) {
        g_greeting[g_greeting_length] = static_cast<char>(text[g_greeting_length]);
        ++g_greeting_length;
      }
      UNICODE_STRING echo = RTL_CONSTANT_STRING(u"Echo");
      // Writes back the raw value, so Echo is complete even where g_greeting was cut short.
      ZwSetValueKey(key, &echo, 0, REG_SZ, v->Data, v->DataLength);
    }
  }
  ULONG one = 1;
  UNICODE_STRING loaded = RTL_CONSTANT_STRING(u"Loaded");
  ZwSetValueKey(key, &loaded, 0, REG_DWORD, &one, sizeof one);
  ZwClose(key);
}

// Creates no devices itself: the dispatch table is filled in here, and add_device is called later
// for each card.
NTSTATUS entry(PDRIVER_OBJECT driver, PUNICODE_STRING registry_path) {
  driver->MajorFunction[IRP_MJ_CREATE] = create;
  driver->MajorFunction[IRP_MJ_CLOSE] = close;
  driver->MajorFunction[IRP_MJ_CLEANUP] = cleanup;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = device_control;
  driver->MajorFunction[IRP_MJ_PNP] = pnp;
  driver->MajorFunction[IRP_MJ_POWER] = power;
  driver->MajorFunction[IRP_MJ_SYSTEM_CONTROL] = system_control;
  driver->DriverExtension->AddDevice = add_device;
  driver->DriverUnload = unload;
  use_parameters(registry_path);
  return STATUS_SUCCESS;
}

}  // namespace

// Uses the constant from the shared header, so the tests and the driver agree on the service name.
NTOS_REGISTER_DRIVER(testdev::kService, entry);
