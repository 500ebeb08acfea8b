// The one device of a driver that serves no card: a named device with a
// symbolic link for programs to open, buffered I/O, and the driver's control
// dispatch.
#pragma once

#include <wdm.h>

namespace ntos {

// Completes `irp` with `status` and `information` bytes; returns the status.
inline NTSTATUS complete_irp(PIRP irp, NTSTATUS status, ULONG_PTR information = 0) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// The open, close and cleanup of a control device: nothing to do.
inline NTSTATUS open_close_control_device(PDEVICE_OBJECT, PIRP irp) { return complete_irp(irp, STATUS_SUCCESS); }

// Creates `name` (\Device\...) and its link `link` (\DosDevices\...) into
// `*device`, and sets the driver's unload and device control routines (opens,
// closes and cleanups just succeed). On failure nothing is left behind and
// `*device` is null.
inline NTSTATUS create_control_device(PDRIVER_OBJECT driver, PUNICODE_STRING name, PUNICODE_STRING link,
                                      PDEVICE_OBJECT* device, PDRIVER_UNLOAD unload, PDRIVER_DISPATCH control) {
  NTSTATUS status = IoCreateDevice(driver, 0, name, FILE_DEVICE_UNKNOWN, 0, FALSE, device);
  if (!NT_SUCCESS(status)) return status;
  status = IoCreateSymbolicLink(link, name);
  if (!NT_SUCCESS(status)) {
    IoDeleteDevice(*device);
    *device = nullptr;
    return status;
  }
  (*device)->Flags |= DO_BUFFERED_IO;
  (*device)->Flags &= ~DO_DEVICE_INITIALIZING;
  driver->DriverUnload = unload;
  driver->MajorFunction[IRP_MJ_CREATE] = open_close_control_device;
  driver->MajorFunction[IRP_MJ_CLOSE] = open_close_control_device;
  driver->MajorFunction[IRP_MJ_CLEANUP] = open_close_control_device;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = control;
  return STATUS_SUCCESS;
}

// Its undoing, at unload: the link and the device; `*device` is cleared.
inline void delete_control_device(PUNICODE_STRING link, PDEVICE_OBJECT* device) {
  IoDeleteSymbolicLink(link);
  if (*device) IoDeleteDevice(*device);
  *device = nullptr;
}

}  // namespace ntos
