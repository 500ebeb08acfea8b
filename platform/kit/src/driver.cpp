/*
 * Connects the kernel's per-driver callbacks to C++ objects. Run makes the driver's object,
 * records it in a mutex-guarded map keyed by driver object, fills in the callbacks and calls
 * DriverEntry. AddDevice and unload find the object again through that map, while requests go
 * straight to the PnpDevice stored in the device extension. Unload and a failed DriverEntry both
 * tear down devices first, then the map entry, then the object.
 */
#include "kit/driver.h"

#include <map>
#include <mutex>

#include "kit/pnp_device.h"

namespace kit {
namespace {

struct Drivers {
  std::mutex mutex;
  std::map<PDRIVER_OBJECT, Driver*> by_object;
};
Drivers& drivers() {
  static Drivers* d = new Drivers;
  return *d;
}

// Deletes the devices still on the driver object.
void delete_devices(PDRIVER_OBJECT driver) {
  // Rereads the list head on each pass: deleting a device unlinks it from the driver object, so a
  // saved next pointer is not needed.
  while (PDEVICE_OBJECT device = driver->DeviceObject) {
    if (PnpDevice* d = PnpDevice::FromDeviceObject(device))
      delete d;  // detaches, deletes its link and device object
    else
      IoDeleteDevice(device);
  }
}

}  // namespace

Driver::~Driver() { RtlFreeUnicodeString(&registry_path_); }

VOID Driver::Unload() {}

Driver* Driver::of(PDRIVER_OBJECT driver) {
  std::lock_guard lock(drivers().mutex);
  auto it = drivers().by_object.find(driver);
  return it == drivers().by_object.end() ? nullptr : it->second;
}

NTSTATUS Driver::Run(Driver* (*make)(), PDRIVER_OBJECT driver, PUNICODE_STRING registry_path) {
  Driver* d = nullptr;
  try {
    d = make();
  } catch (...) {
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  d->driver_ = driver;
  // Keeps a private copy with room for a terminator: a 100-byte path gets a 102-byte buffer.
  if (registry_path && registry_path->Buffer) {
    d->registry_path_.Buffer =
        static_cast<PWSTR>(ExAllocatePoolWithTag(NonPagedPool, registry_path->Length + sizeof(WCHAR), 'geRK'));
    if (d->registry_path_.Buffer) {
      d->registry_path_.MaximumLength = static_cast<USHORT>(registry_path->Length + sizeof(WCHAR));
      RtlCopyUnicodeString(&d->registry_path_, registry_path);
    }
  }
  {
    // Registered before DriverEntry runs, so that of() already finds the object if add_device is
    // called from there.
    std::lock_guard lock(drivers().mutex);
    drivers().by_object[driver] = d;
  }
  for (UCHAR major : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_READ, IRP_MJ_WRITE, IRP_MJ_DEVICE_CONTROL,
                      IRP_MJ_INTERNAL_DEVICE_CONTROL, IRP_MJ_CLEANUP, IRP_MJ_SYSTEM_CONTROL, IRP_MJ_POWER, IRP_MJ_PNP})
    driver->MajorFunction[major] = dispatch;
  driver->DriverExtension->AddDevice = add_device;
  driver->DriverUnload = unload;
  NTSTATUS status = d->DriverEntry(&d->registry_path_);
  if (!NT_SUCCESS(status)) {
    delete_devices(driver);
    {
      std::lock_guard lock(drivers().mutex);
      drivers().by_object.erase(driver);
    }
    delete d;
  }
  return status;
}

NTSTATUS Driver::dispatch(PDEVICE_OBJECT device, PIRP irp) {
  PnpDevice* d = PnpDevice::FromDeviceObject(device);
  if (!d) return PnpDevice::Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
  bool removed = false;
  NTSTATUS status = d->dispatch(irp, &removed);
  // Deleted only here, after the member function has returned, because PnpDevice::dispatch still
  // touches active_ once the removal is handled.
  if (removed) delete d;
  return status;
}

NTSTATUS Driver::add_device(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) {
  Driver* d = of(driver);
  return d ? d->AddDevice(pdo) : STATUS_NO_SUCH_DEVICE;
}

VOID Driver::unload(PDRIVER_OBJECT driver) {
  Driver* d = of(driver);
  if (!d) return;
  d->Unload();
  delete_devices(driver);
  {
    std::lock_guard lock(drivers().mutex);
    drivers().by_object.erase(driver);
  }
  delete d;
}

}  // namespace kit
