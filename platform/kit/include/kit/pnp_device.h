// A Plug and Play device of a kit driver. The kit creates the device object
// (named, with its DOS link), attaches it to the physical device's stack and
// dispatches every request to the handlers below.
//
// Plug and Play: start is sent down first and OnStartDevice runs once the
// lower drivers started (its status completes the request); stop and remove
// run their hook and pass the request down; after remove the kit detaches
// the device, deletes its link and device object and deletes this object.
// Every other Plug and Play request goes to DefaultPnp, every power request
// to DefaultPower; both pass the request down unless overridden.
#pragma once

#include <wdm.h>

#include <atomic>

#include "lower_device.h"
#include "pool_object.h"

namespace kit {

class Driver;

class PnpDevice : public PoolObject {
 public:
  PnpDevice() = default;
  virtual ~PnpDevice();
  PnpDevice(const PnpDevice&) = delete;
  PnpDevice& operator=(const PnpDevice&) = delete;

  // Creates "\Device\<name>" (with "\DosDevices\<link>" when a link is given)
  // and attaches it above `pdo` (when given).
  NTSTATUS Initialize(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo, PCWSTR name, DEVICE_TYPE type,
                      PCWSTR link = nullptr, ULONG characteristics = 0,
                      ULONG flags = DO_DIRECT_IO | DO_POWER_PAGABLE);

  PDEVICE_OBJECT DeviceObject() const { return device_; }
  PDEVICE_OBJECT Pdo() const { return lower_.Pdo(); }
  LowerDevice& Lower() { return lower_; }
  static PnpDevice* FromDeviceObject(PDEVICE_OBJECT device);

  static NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information = 0);
  // Passes the request to the lower device (completes it as it is without one).
  NTSTATUS PassDown(PIRP irp);

  // Handlers. Create, Close and CleanUp succeed; Read, Write and the device
  // controls are refused; SystemControl passes down.
  virtual NTSTATUS Create(PIRP irp);
  virtual NTSTATUS Close(PIRP irp);
  virtual NTSTATUS CleanUp(PIRP irp);
  virtual NTSTATUS Read(PIRP irp);
  virtual NTSTATUS Write(PIRP irp);
  virtual NTSTATUS DeviceControl(PIRP irp);
  virtual NTSTATUS InternalDeviceControl(PIRP irp);
  virtual NTSTATUS SystemControl(PIRP irp);
  virtual NTSTATUS OnStartDevice(PIRP irp);
  virtual NTSTATUS OnStopDevice(PIRP irp);
  virtual NTSTATUS OnRemoveDevice(PIRP irp);
  virtual NTSTATUS DefaultPnp(PIRP irp);
  virtual NTSTATUS DefaultPower(PIRP irp);

 private:
  friend class Driver;
  // Runs one request's handler; *removed when it was the device's removal.
  NTSTATUS dispatch(PIRP irp, bool* removed);
  NTSTATUS pnp(PIRP irp, bool* removed);
  void destroy();

  PDEVICE_OBJECT device_ = nullptr;
  UNICODE_STRING link_{};
  LowerDevice lower_;
  std::atomic<int> active_{0};  // dispatches under way
};

}  // namespace kit
