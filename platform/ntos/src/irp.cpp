// I/O request packets: allocation, passing down the stack, completion with
// completion routines, cancellation, and the requests drivers build to wait on.
#include <atomic>
#include <cstring>
#include <new>

#include "io.h"

namespace ntos::io {
namespace {

// Each request is one pool block: a private header, the IRP, then its stack locations.
// IoCallDriver moves the current location down one driver at a time, and IoCompleteRequest moves
// it back up, running completion routines until one keeps the request or the top is passed. What
// happens then depends on the kind in the header: a host waiter is woken, a threaded request hands
// back its results, is freed and signals its event, and a driver's own packet is left allocated.
// The calls that take an existing packet check the header's magic before anything else.
constexpr uint32_t kIrpMagic = 0x21505249;  // "IRP!"

enum class Kind : uint32_t {
  Driver,    // IoAllocateIrp: its owner frees it from its completion routine
  Host,      // the I/O manager's own, waited for through a Completion
  Threaded,  // IoBuild*Request: freed at completion, its event set
};

// The 16-byte alignment makes the header's size a multiple of 16, so the IRP placed right behind
// it keeps the alignment of the pool block.
struct alignas(16) Header {
  uint32_t magic;
  Kind kind;
  Completion* completion;
  // Threaded buffered device-control requests copy their output back here.
  PVOID output_buffer;
  ULONG output_length;
  bool owns_system_buffer;
};

// Works only on a packet made by allocate, because it steps back over the header that allocate put
// in front of the IRP.
Header* header_of(PIRP irp) { return reinterpret_cast<Header*>(irp) - 1; }

KSPIN_LOCK g_cancel_lock = 0;

PIRP allocate(CCHAR stack_size, Kind kind) {
  if (stack_size < 1 || stack_size > 32) {
    logf("IoAllocateIrp: %d stack locations", stack_size);
    return nullptr;
  }
  size_t bytes = sizeof(Header) + sizeof(IRP) + stack_size * sizeof(IO_STACK_LOCATION);
  void* block = ExAllocatePoolWithTag(NonPagedPool, bytes, ' prI');
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  auto* h = new (block) Header{};
  h->magic = kIrpMagic;
  h->kind = kind;
  PIRP irp = reinterpret_cast<PIRP>(h + 1);
  auto* stacks = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1);
  irp->Type = IO_TYPE_IRP;
  irp->Size = static_cast<USHORT>(sizeof(IRP) + stack_size * sizeof(IO_STACK_LOCATION));
  irp->StackCount = stack_size;
  // No location is current yet: the count and the pointer both stand one past the last one. With 3
  // locations the count starts at 4, and three IoCallDriver calls bring it to 3, 2 and 1.
  irp->CurrentLocation = static_cast<CHAR>(stack_size + 1);
  irp->Tail.Overlay.CurrentStackLocation = stacks + stack_size;
  InitializeListHead(&irp->ThreadListEntry);
  return irp;
}

bool valid(PIRP irp) { return irp && header_of(irp)->magic == kIrpMagic; }

// The end of a request's completion, after every stack location's routine.
void finish(PIRP irp) {
  Header* h = header_of(irp);
  // With 3 locations a fresh request stands at 4 and a finished one at 5; IoCompleteRequest
  // refuses whatever is above 4.
  irp->CurrentLocation = static_cast<CHAR>(irp->StackCount + 2);  // a second completion is caught
  switch (h->kind) {
    case Kind::Host: {
      Completion* c = h->completion;
      c->notify();  // the waiter frees the request: nothing of it is touched after this
      return;
    }
    case Kind::Threaded: {
      NTSTATUS status = irp->IoStatus.Status;
      // Warnings still copy their output, since NT_ERROR is true for error codes alone. The length
      // is cut to the caller's buffer: Information 64 with room for 16 copies 16 bytes.
      if (h->output_buffer && !NT_ERROR(status) && irp->AssociatedIrp.SystemBuffer) {
        ULONG_PTR n = irp->IoStatus.Information;
        if (n > h->output_length) n = h->output_length;
        std::memcpy(h->output_buffer, irp->AssociatedIrp.SystemBuffer, n);
      }
      if (irp->UserIosb) *irp->UserIosb = irp->IoStatus;
      // The event pointer is taken out first because the packet is freed before the event is set.
      // Setting it comes last: the woken thread may at once drop the event, the status block and
      // the output buffer.
      PKEVENT event = irp->UserEvent;
      // Read and write requests carry the caller's own buffer here, so only a buffer made by
      // IoBuildDeviceIoControlRequest is freed.
      if (h->owns_system_buffer) ExFreePool(irp->AssociatedIrp.SystemBuffer);
      IoFreeIrp(irp);
      if (event) KeSetEvent(event, IO_NO_INCREMENT, FALSE);
      return;
    }
    // The owner's completion routine has to return STATUS_MORE_PROCESSING_REQUIRED to keep the
    // packet from getting here; nothing frees it at this point.
    case Kind::Driver:
      log("IoCompleteRequest: a request its driver allocated ran past its last completion routine");
      return;
  }
}

}  // namespace

// The completion is only pointed to, so it must outlive the request; send_and_wait keeps it on its
// stack until the wait is over.
PIRP allocate_host_irp(CCHAR stack_size, Completion* completion) {
  PIRP irp = allocate(stack_size, Kind::Host);
  if (irp) header_of(irp)->completion = completion;
  return irp;
}

NTSTATUS call_driver(PDEVICE_OBJECT device, PIRP irp) {
  try {
    return IoCallDriver(device, irp);
  } catch (const StructuredException& e) {
    logf("a driver raised 0x%08X while dispatching a request; the request completes with it",
         static_cast<unsigned>(e.code));
    irp->IoStatus.Status = e.code;
  } catch (...) {
    log("a driver threw while dispatching a request; the request completes with STATUS_UNSUCCESSFUL");
    irp->IoStatus.Status = STATUS_UNSUCCESSFUL;
  }
  // Reached only after an exception. Completing the request here gives the waiter its
  // notification, without which send_and_wait would never return.
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  // The packet can still be read after its completion because a host request is freed by its
  // waiter, which in send_and_wait is this same thread, later on.
  return irp->IoStatus.Status;
}

}  // namespace ntos::io

extern "C" {

PIRP NTAPI IoAllocateIrp(CCHAR StackSize, BOOLEAN ChargeQuota) {
  return ntos::io::allocate(StackSize, ntos::io::Kind::Driver);
}

VOID NTAPI IoFreeIrp(PIRP Irp) {
  if (!Irp) return;
  if (!ntos::io::valid(Irp)) {
    ntos::log("IoFreeIrp: not a request packet");
    return;
  }
  auto* h = ntos::io::header_of(Irp);
  // Clearing the magic before the block goes back to the pool takes away the mark that valid looks
  // for.
  h->magic = 0;
  ExFreePool(h);
}

NTSTATUS NTAPI IoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  if (!DeviceObject || !ntos::io::valid(Irp)) {
    ntos::log("IoCallDriver: no device or no request");
    return STATUS_INVALID_PARAMETER;
  }
  // At 1 the lowest location is already in use, so another step down would leave the array. The
  // request is completed, not just refused, so that the drivers above get their completion
  // routines called.
  if (Irp->CurrentLocation <= 1) {
    ntos::log("IoCallDriver: the request has no stack location left for the next driver");
    Irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    Irp->IoStatus.Information = 0;
    IoCompleteRequest(Irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
  }
  Irp->CurrentLocation--;
  PIO_STACK_LOCATION stack = --Irp->Tail.Overlay.CurrentStackLocation;
  // Completion passes this device to the routine of the driver that owns the location, and
  // IoCancelIrp passes it to the cancel routine.
  stack->DeviceObject = DeviceObject;
  PDRIVER_DISPATCH dispatch = nullptr;
  if (DeviceObject->DriverObject && stack->MajorFunction <= IRP_MJ_MAXIMUM_FUNCTION)
    dispatch = DeviceObject->DriverObject->MajorFunction[stack->MajorFunction];
  if (!dispatch) {
    Irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    Irp->IoStatus.Information = 0;
    IoCompleteRequest(Irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
  }
  return dispatch(DeviceObject, Irp);
}

VOID NTAPI IoCompleteRequest(PIRP Irp, CCHAR PriorityBoost) {
  if (!ntos::io::valid(Irp)) {
    ntos::log("IoCompleteRequest: not a request packet");
    return;
  }
  if (Irp->CurrentLocation > Irp->StackCount + 1) {
    ntos::log("IoCompleteRequest: the request was already completed");
    return;
  }
  if (Irp->CancelRoutine) {
    ntos::log("IoCompleteRequest: the request still has a cancel routine set");
    IoSetCancelRoutine(Irp, nullptr);
  }
  if (Irp->IoStatus.Status == STATUS_PENDING) ntos::log("IoCompleteRequest: completed with STATUS_PENDING");
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
  // Each pass takes the routine stored in the location being left, which the driver above put
  // there. With 2 locations and the lower driver completing, the first pass runs location 1's
  // routine with location 2's device, and the second runs location 2's routine with no device.
  while (Irp->CurrentLocation <= Irp->StackCount) {
    Irp->PendingReturned = (stack->Control & SL_PENDING_RETURNED) != 0;
    PIO_COMPLETION_ROUTINE routine = stack->CompletionRoutine;
    PVOID context = stack->Context;
    UCHAR control = stack->Control;
    // The location is emptied before the routine runs, so a packet that is sent down again does
    // not carry the old routine or control bits.
    stack->CompletionRoutine = nullptr;
    stack->Context = nullptr;
    stack->Control = 0;
    Irp->CurrentLocation++;
    stack = ++Irp->Tail.Overlay.CurrentStackLocation;
    // The status is read anew on each pass, since a routine further down may have changed it.
    NTSTATUS status = Irp->IoStatus.Status;
    bool invoke = routine && ((NT_SUCCESS(status) && (control & SL_INVOKE_ON_SUCCESS)) ||
                              (!NT_SUCCESS(status) && (control & SL_INVOKE_ON_ERROR)) ||
                              (Irp->Cancel && (control & SL_INVOKE_ON_CANCEL)));
    if (invoke) {
      PDEVICE_OBJECT upper = Irp->CurrentLocation <= Irp->StackCount ? stack->DeviceObject : nullptr;
      // The routine may have freed or resent the packet, so nothing of it is touched after this
      // return. Whoever kept it resumes the walk by completing it again.
      if (routine(upper, Irp, context) == STATUS_MORE_PROCESSING_REQUIRED) return;
    } else if (Irp->PendingReturned && Irp->CurrentLocation <= Irp->StackCount) {
      IoMarkIrpPending(Irp);
    }
  }
  ntos::io::finish(Irp);
}

VOID NTAPI IoAcquireCancelSpinLock(PKIRQL Irql) { KeAcquireSpinLock(&ntos::io::g_cancel_lock, Irql); }
VOID NTAPI IoReleaseCancelSpinLock(KIRQL Irql) { KeReleaseSpinLock(&ntos::io::g_cancel_lock, Irql); }

BOOLEAN NTAPI IoCancelIrp(PIRP Irp) {
  if (!ntos::io::valid(Irp)) return FALSE;
  KIRQL irql;
  IoAcquireCancelSpinLock(&irql);
  Irp->Cancel = TRUE;
  // Taking the routine out by exchange lets only one side have it: a driver that cleared it first
  // keeps the request, and the cancel call returns FALSE with just the Cancel flag set.
  PDRIVER_CANCEL routine = IoSetCancelRoutine(Irp, nullptr);
  if (!routine || Irp->CurrentLocation > Irp->StackCount) {
    IoReleaseCancelSpinLock(irql);
    return FALSE;
  }
  Irp->CancelIrql = irql;
  // The routine releases the cancel spin lock with Irp->CancelIrql.
  routine(IoGetCurrentIrpStackLocation(Irp)->DeviceObject, Irp);
  return TRUE;
}

namespace {

// A kernel-mode IRP for `device` whose completion signals `event` and fills `iosb`.
PIRP synchronous_irp(PDEVICE_OBJECT device, PKEVENT event, PIO_STATUS_BLOCK iosb) {
  // The event and the status block stay the caller's and must remain valid until the event is set.
  // The caller does not free a packet it has sent, since completion does.
  PIRP irp = ntos::io::allocate(device->StackSize, ntos::io::Kind::Threaded);
  if (!irp) return nullptr;
  irp->UserEvent = event;
  irp->UserIosb = iosb;
  irp->RequestorMode = KernelMode;
  return irp;
}

}  // namespace

PIRP NTAPI IoBuildSynchronousFsdRequest(ULONG MajorFunction, PDEVICE_OBJECT DeviceObject, PVOID Buffer, ULONG Length,
                                        PLARGE_INTEGER StartingOffset, PKEVENT Event,
                                        PIO_STATUS_BLOCK IoStatusBlock) {
  if (!DeviceObject || MajorFunction > IRP_MJ_MAXIMUM_FUNCTION) return nullptr;
  PIRP irp = synchronous_irp(DeviceObject, Event, IoStatusBlock);
  if (!irp) return nullptr;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MajorFunction = static_cast<UCHAR>(MajorFunction);
  if (MajorFunction == IRP_MJ_READ || MajorFunction == IRP_MJ_WRITE) {
    // The buffer is offered in both places without a copy, so it must stay valid until completion.
    // Writes use the Read parameters too, as both have the same layout.
    irp->AssociatedIrp.SystemBuffer = Buffer;
    irp->UserBuffer = Buffer;
    stack->Parameters.Read.Length = Length;
    if (StartingOffset) stack->Parameters.Read.ByteOffset = *StartingOffset;
  }
  return irp;
}

PIRP NTAPI IoBuildDeviceIoControlRequest(ULONG IoControlCode, PDEVICE_OBJECT DeviceObject, PVOID InputBuffer,
                                         ULONG InputBufferLength, PVOID OutputBuffer, ULONG OutputBufferLength,
                                         BOOLEAN InternalDeviceIoControl, PKEVENT Event,
                                         PIO_STATUS_BLOCK IoStatusBlock) {
  if (!DeviceObject) return nullptr;
  PIRP irp = synchronous_irp(DeviceObject, Event, IoStatusBlock);
  if (!irp) return nullptr;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MajorFunction = InternalDeviceIoControl ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
  stack->Parameters.DeviceIoControl.IoControlCode = IoControlCode;
  stack->Parameters.DeviceIoControl.InputBufferLength = InputBufferLength;
  stack->Parameters.DeviceIoControl.OutputBufferLength = OutputBufferLength;
  if (METHOD_FROM_CTL_CODE(IoControlCode) == METHOD_NEITHER) {
    stack->Parameters.DeviceIoControl.Type3InputBuffer = InputBuffer;
    irp->UserBuffer = OutputBuffer;
    return irp;
  }
  // One buffer serves both directions, so it takes the larger size: 8 bytes in and 64 out allocate
  // 64. If both are zero, the request has no system buffer.
  ULONG size = InputBufferLength > OutputBufferLength ? InputBufferLength : OutputBufferLength;
  if (size) {
    void* system = ExAllocatePoolWithTag(NonPagedPool, size, ' prI');
    if (!system) {
      IoFreeIrp(irp);
      return nullptr;
    }
    if (InputBuffer && InputBufferLength) std::memcpy(system, InputBuffer, InputBufferLength);
    irp->AssociatedIrp.SystemBuffer = system;
    auto* h = ntos::io::header_of(irp);
    h->owns_system_buffer = true;
    h->output_buffer = OutputBuffer;
    // A length without an output buffer counts as zero, and finish copies nothing back.
    h->output_length = OutputBuffer ? OutputBufferLength : 0;
  }
  return irp;
}

}  // extern "C"
