// The one device of a driver that serves no card: a named device with a
// symbolic link for programs to open, buffered I/O, and the driver's
// open/close and control dispatch.
#pragma once

#include <wdm.h>

namespace ntos {

// Creates `name` (\Device\...) and its link `link` (\DosDevices\...) into
// `*device`, and sets the driver's unload, open/close/cleanup and device
// control routines. On failure nothing is left behind and `*device` is null.
inline NTSTATUS create_control_device(PDRIVER_OBJECT driver, PUNICODE_STRING name, PUNICODE_STRING link,
                                      PDEVICE_OBJECT* device, PDRIVER_UNLOAD unload, PDRIVER_DISPATCH open_close,
                                      PDRIVER_DISPATCH control) {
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
  driver->MajorFunction[IRP_MJ_CREATE] = open_close;
  driver->MajorFunction[IRP_MJ_CLOSE] = open_close;
  driver->MajorFunction[IRP_MJ_CLEANUP] = open_close;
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
