// The I/O manager's own view of drivers, devices, names and requests.
#pragma once

#include <string>

#include "internal.h"

namespace ntos::pnp {
struct Node;
}

// The I/O manager's record of a device object (DEVICE_OBJECT.DeviceObjectExtension).
struct _DEVOBJ_EXTENSION {
  PDEVICE_OBJECT device = nullptr;
  std::string name;          // "\Device\..." as created; empty when unnamed
  bool deleted = false;      // IoDeleteDevice ran; freed with its last reference
  int references = 0;        // open files and object references
  ntos::pnp::Node* node = nullptr;  // the bus's record of a physical device object
};

namespace ntos::io {

// Creates a driver object "\Driver\<name>" whose dispatch table refuses everything.
PDRIVER_OBJECT create_driver_object(const std::string& name);
void free_driver_object(PDRIVER_OBJECT driver);

// Opens the device a DOS name links to ("QuenPhysDevice0" -> "\??\QuenPhysDevice0"
// -> "\Device\QuenPhysDevice0"), referencing it.
NTSTATUS reference_device_by_dos_name(const std::string& name, PDEVICE_OBJECT* device);
void reference_device(PDEVICE_OBJECT device);
// Drops a reference; a deleted device goes with its last one.
void release_device(PDEVICE_OBJECT device);
bool is_device(const void* object);
bool is_deleted(PDEVICE_OBJECT device);
// The top of the stack the device is part of.
PDEVICE_OBJECT attached_top(PDEVICE_OBJECT device);

// Requests the host issues itself and waits for: `completion` is notified
// once, at final completion; only then may the request be freed.
PIRP allocate_host_irp(CCHAR stack_size, Completion* completion);
// Calls the driver of `device` with `irp`, catching what a driver throws;
// an escaped exception completes the request with its status.
NTSTATUS call_driver(PDEVICE_OBJECT device, PIRP irp);
// Sends a request with one stack location set up by `prepare` to the top of
// `device`'s stack and waits for it: the final status (Information in *info).
template <class Prepare>
NTSTATUS send_and_wait(PDEVICE_OBJECT device, Prepare prepare, ULONG_PTR* info = nullptr);

}  // namespace ntos::io

template <class Prepare>
NTSTATUS ntos::io::send_and_wait(PDEVICE_OBJECT device, Prepare prepare, ULONG_PTR* info) {
  PDEVICE_OBJECT top = attached_top(device);
  Completion done;
  PIRP irp = allocate_host_irp(top->StackSize, &done);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  prepare(irp, stack);
  call_driver(top, irp);
  done.wait();  // exactly one notification, at the request's final completion
  NTSTATUS status = irp->IoStatus.Status;
  if (info) *info = irp->IoStatus.Information;
  IoFreeIrp(irp);
  return status;
}
