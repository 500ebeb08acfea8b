// A kit driver: one object of the driver's class per loaded driver.
//
//   class QuenPhys : public kit::Driver { ... };
//   KIT_DRIVER(QuenPhys, "QuenPhys")
//
// registers the class under its service name; at load the kit makes the
// object, fills the driver object's dispatch table and calls DriverEntry. At
// unload it calls Unload, deletes the devices still there and deletes the
// object.
#pragma once

#include <wdm.h>

#include "ntos/driver_table.h"
#include "pool_object.h"

namespace kit {

class PnpDevice;

class Driver : public PoolObject {
 public:
  virtual ~Driver();
  virtual NTSTATUS DriverEntry(PUNICODE_STRING registry_path) = 0;
  virtual VOID Unload();
  virtual NTSTATUS AddDevice(PDEVICE_OBJECT pdo) = 0;

  PDRIVER_OBJECT DriverObject() const { return driver_; }
  // The driver's service key, "\Registry\Machine\SYSTEM\CurrentControlSet\Services\<name>".
  PUNICODE_STRING RegistryPath() { return &registry_path_; }

  // The kit's entry point for a driver class (used by KIT_DRIVER).
  static NTSTATUS Run(Driver* (*make)(), PDRIVER_OBJECT driver, PUNICODE_STRING registry_path);

 private:
  static NTSTATUS dispatch(PDEVICE_OBJECT device, PIRP irp);
  static NTSTATUS add_device(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo);
  static VOID unload(PDRIVER_OBJECT driver);
  static Driver* of(PDRIVER_OBJECT driver);

  PDRIVER_OBJECT driver_ = nullptr;
  UNICODE_STRING registry_path_{};
};

}  // namespace kit

#define KIT_DRIVER(Class, service_name)                                                             \
  static ::kit::Driver* kit_make_##Class() { return new Class; }                                   \
  static NTSTATUS kit_entry_##Class(PDRIVER_OBJECT driver, PUNICODE_STRING path) {                 \
    return ::kit::Driver::Run(kit_make_##Class, driver, path);                                      \
  }                                                                                                 \
  NTOS_REGISTER_DRIVER(service_name, kit_entry_##Class);
