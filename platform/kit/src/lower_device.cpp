/*
 * Attaches a device to a stack and forwards requests to the device below. A request is either
 * handed over for good (PnpCall, PowerCall) or borrowed back after the lower drivers finish
 * (CallWaitComplete). QueryBusInterface instead builds a request of its own and sends it to the
 * top of the stack.
 */
#include "kit/lower_device.h"

namespace kit {
namespace {

NTSTATUS on_lower_done(PDEVICE_OBJECT, PIRP irp, PVOID context) {
  // The event matters only if the lower driver returned pending; otherwise nobody waits on it.
  if (irp->PendingReturned) KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
  // Stops completion here, so the request still belongs to CallWaitComplete's caller, who must
  // complete it.
  return STATUS_MORE_PROCESSING_REQUIRED;
}

}  // namespace

NTSTATUS LowerDevice::Initialize(PDEVICE_OBJECT self, PDEVICE_OBJECT pdo) {
  lower_ = IoAttachDeviceToDeviceStack(self, pdo);
  pdo_ = pdo;
  return lower_ ? STATUS_SUCCESS : STATUS_NO_SUCH_DEVICE;
}

VOID LowerDevice::Detach() {
  if (lower_) IoDetachDevice(lower_);
  lower_ = nullptr;
}

NTSTATUS LowerDevice::PnpCall(PIRP irp) {
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(lower_, irp);
}

NTSTATUS LowerDevice::PowerCall(PIRP irp) {
  // Must come before the stack location is skipped, while the request still points at this
  // driver's location.
  PoStartNextPowerIrp(irp);
  IoSkipCurrentIrpStackLocation(irp);
  return PoCallDriver(lower_, irp);
}

NTSTATUS LowerDevice::CallWaitComplete(PIRP irp) {
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  IoCopyCurrentIrpStackLocationToNext(irp);
  IoSetCompletionRoutine(irp, on_lower_done, &done, TRUE, TRUE, TRUE);
  NTSTATUS status = IoCallDriver(lower_, irp);
  if (status == STATUS_PENDING) {
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    status = irp->IoStatus.Status;
  }
  return status;
}

NTSTATUS LowerDevice::QueryBusInterface(PBUS_INTERFACE_STANDARD bus) {
  if (!bus || !pdo_) return STATUS_INVALID_PARAMETER;
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  IO_STATUS_BLOCK iosb{};
  PDEVICE_OBJECT top = IoGetAttachedDeviceReference(pdo_);
  PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_PNP, top, nullptr, 0, nullptr, &done, &iosb);
  if (!irp) {
    ObDereferenceObject(top);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // Plug and Play requests start as not supported, so that status survives if no driver answers.
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  PIO_STACK_LOCATION s = IoGetNextIrpStackLocation(irp);
  s->MinorFunction = IRP_MN_QUERY_INTERFACE;
  s->Parameters.QueryInterface.InterfaceType = &GUID_BUS_INTERFACE_STANDARD;
  s->Parameters.QueryInterface.Size = sizeof(BUS_INTERFACE_STANDARD);
  s->Parameters.QueryInterface.Version = 1;
  s->Parameters.QueryInterface.Interface = reinterpret_cast<PINTERFACE>(bus);
  NTSTATUS status = IoCallDriver(top, irp);
  if (status == STATUS_PENDING) {
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    // The I/O manager frees this request on completion, so the result is read from iosb, not from
    // irp.
    status = iosb.Status;
  }
  ObDereferenceObject(top);
  return status;
}

}  // namespace kit
