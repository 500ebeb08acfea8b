/*
 * Creates a device object that leads back to its PnpDevice and routes requests to the virtual
 * handlers. The link back is an extension holding a magic value and the object pointer. Initialize
 * builds the device, its link and its stack attachment in that order, and destroy undoes whatever
 * part of that exists. A removal tears the device down inside pnp, then reports through *removed
 * that the caller should delete the object.
 */
#include "kit/pnp_device.h"

#include <cstring>

namespace kit {
namespace {

constexpr ULONG kExtensionMagic = 0x44746B4B;  // "KktD"

struct Extension {
  ULONG magic;
  PnpDevice* device;
};

}  // namespace

PnpDevice::~PnpDevice() { destroy(); }

PnpDevice* PnpDevice::FromDeviceObject(PDEVICE_OBJECT device) {
  if (!device || !device->DeviceExtension) return nullptr;
  auto* e = static_cast<Extension*>(device->DeviceExtension);
  // The magic tells a live kit device from others; destroy clears it, so later lookups give null.
  return e->magic == kExtensionMagic ? e->device : nullptr;
}

NTSTATUS PnpDevice::Initialize(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo, PCWSTR name, DEVICE_TYPE type,
                               PCWSTR link, ULONG characteristics, ULONG flags) {
  if (device_) return STATUS_INVALID_DEVICE_STATE;
  UNICODE_STRING device_name;
  RtlInitUnicodeString(&device_name, name);
  NTSTATUS status = IoCreateDevice(driver, sizeof(Extension), name ? &device_name : nullptr, type, characteristics,
                                   FALSE, &device_);
  if (!NT_SUCCESS(status)) return status;
  *static_cast<Extension*>(device_->DeviceExtension) = Extension{kExtensionMagic, this};
  if (link) {
    UNICODE_STRING l;
    RtlInitUnicodeString(&l, link);
    link_.Buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(NonPagedPool, l.Length + sizeof(WCHAR), 'kniL'));
    if (!link_.Buffer) status = STATUS_INSUFFICIENT_RESOURCES;
    if (NT_SUCCESS(status)) {
      link_.MaximumLength = static_cast<USHORT>(l.Length + sizeof(WCHAR));
      RtlCopyUnicodeString(&link_, &l);
      status = IoCreateSymbolicLink(&link_, &device_name);
      // Freeing also clears Buffer, so destroy will not delete a symbolic link that this device
      // failed to create.
      if (!NT_SUCCESS(status)) RtlFreeUnicodeString(&link_);
    }
  }
  if (NT_SUCCESS(status) && pdo) status = lower_.Initialize(device_, pdo);
  if (!NT_SUCCESS(status)) {
    // Works on a half-built device because each step in destroy checks whether its resource
    // exists.
    destroy();
    return status;
  }
  device_->Flags |= flags;
  // IoCreateDevice sets this flag, and the device cannot be opened or attached to until it is
  // cleared, so this comes last.
  device_->Flags &= ~DO_DEVICE_INITIALIZING;
  return STATUS_SUCCESS;
}

// Runs twice for a removed device, once from pnp and again from the destructor. The second run
// does nothing because each resource is reset as it is released.
void PnpDevice::destroy() {
  lower_.Detach();
  if (link_.Buffer) {
    IoDeleteSymbolicLink(&link_);
    RtlFreeUnicodeString(&link_);
  }
  if (device_) {
    // The device object can outlive IoDeleteDevice while references remain, so it must stop
    // pointing at this object first.
    static_cast<Extension*>(device_->DeviceExtension)->magic = 0;
    IoDeleteDevice(device_);
    device_ = nullptr;
  }
}

NTSTATUS PnpDevice::Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  // Returns the argument because irp may already be freed once it is completed.
  return status;
}

NTSTATUS PnpDevice::PassDown(PIRP irp) {
  // Without a lower device the request keeps the status and information already in it, so a Plug
  // and Play request nobody handled does not turn into a success.
  if (!lower_.IsValid()) return Complete(irp, irp->IoStatus.Status, irp->IoStatus.Information);
  return lower_.PnpCall(irp);
}

NTSTATUS PnpDevice::dispatch(PIRP irp, bool* removed) {
  // Counts handlers now running, not requests outstanding: one that a handler left pending stops
  // counting when that handler returns.
  ++active_;
  NTSTATUS status;
  switch (IoGetCurrentIrpStackLocation(irp)->MajorFunction) {
    case IRP_MJ_CREATE: status = Create(irp); break;
    case IRP_MJ_CLOSE: status = Close(irp); break;
    case IRP_MJ_READ: status = Read(irp); break;
    case IRP_MJ_WRITE: status = Write(irp); break;
    case IRP_MJ_DEVICE_CONTROL: status = DeviceControl(irp); break;
    case IRP_MJ_INTERNAL_DEVICE_CONTROL: status = InternalDeviceControl(irp); break;
    case IRP_MJ_CLEANUP: status = CleanUp(irp); break;
    case IRP_MJ_SYSTEM_CONTROL: status = SystemControl(irp); break;
    case IRP_MJ_POWER: status = DefaultPower(irp); break;
    case IRP_MJ_PNP: status = pnp(irp, removed); break;
    default: status = Complete(irp, STATUS_INVALID_DEVICE_REQUEST); break;
  }
  --active_;
  active_.notify_all();
  return status;
}

NTSTATUS PnpDevice::pnp(PIRP irp, bool* removed) {
  switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_START_DEVICE: {
      // CallWaitComplete leaves the request uncompleted, so OnStartDevice may touch the hardware
      // with the lower drivers started and the request is completed once, below.
      NTSTATUS status = lower_.IsValid() ? lower_.CallWaitComplete(irp) : STATUS_SUCCESS;
      if (NT_SUCCESS(status)) status = OnStartDevice(irp);
      return Complete(irp, status, 0);
    }
    case IRP_MN_STOP_DEVICE:
      OnStopDevice(irp);
      // The hook's return value is ignored; the request travels down marked as successful.
      irp->IoStatus.Status = STATUS_SUCCESS;
      return PassDown(irp);
    case IRP_MN_REMOVE_DEVICE: {
      OnRemoveDevice(irp);
      irp->IoStatus.Status = STATUS_SUCCESS;
      // The request is no longer ours after this call. The wait below stops at 1, not 0, because
      // this removal's own dispatch is counted: with one read still in its handler the count is 2.
      NTSTATUS status = PassDown(irp);
      // Wait for the other requests still in this device's handlers.
      for (int n = active_.load(); n > 1; n = active_.load()) active_.wait(n);
      destroy();
      *removed = true;
      return status;
    }
    default:
      return DefaultPnp(irp);
  }
}

NTSTATUS PnpDevice::Create(PIRP irp) { return Complete(irp, STATUS_SUCCESS); }
NTSTATUS PnpDevice::Close(PIRP irp) { return Complete(irp, STATUS_SUCCESS); }
NTSTATUS PnpDevice::CleanUp(PIRP irp) { return Complete(irp, STATUS_SUCCESS); }
NTSTATUS PnpDevice::Read(PIRP irp) { return Complete(irp, STATUS_INVALID_DEVICE_REQUEST); }
NTSTATUS PnpDevice::Write(PIRP irp) { return Complete(irp, STATUS_INVALID_DEVICE_REQUEST); }
NTSTATUS PnpDevice::DeviceControl(PIRP irp) { return Complete(irp, STATUS_INVALID_DEVICE_REQUEST); }
NTSTATUS PnpDevice::InternalDeviceControl(PIRP irp) { return Complete(irp, STATUS_INVALID_DEVICE_REQUEST); }
NTSTATUS PnpDevice::SystemControl(PIRP irp) { return PassDown(irp); }
// The start, stop and remove hooks must not complete the request, since pnp still uses it after
// they return.
NTSTATUS PnpDevice::OnStartDevice(PIRP) { return STATUS_SUCCESS; }
NTSTATUS PnpDevice::OnStopDevice(PIRP) { return STATUS_SUCCESS; }
NTSTATUS PnpDevice::OnRemoveDevice(PIRP) { return STATUS_SUCCESS; }
NTSTATUS PnpDevice::DefaultPnp(PIRP irp) { return PassDown(irp); }

NTSTATUS PnpDevice::DefaultPower(PIRP irp) {
  if (!lower_.IsValid()) {
    // The power manager must be told even when there is no lower device; PowerCall does this on
    // the other path.
    PoStartNextPowerIrp(irp);
    return Complete(irp, STATUS_SUCCESS);
  }
  return lower_.PowerCall(irp);
}

}  // namespace kit
