// The device a driver's device object is attached to, and the requests it
// sends down the stack.
#pragma once

#include <wdm.h>

#include "pool_object.h"

namespace kit {

class LowerDevice : public PoolObject {
 public:
  // Attaches `self` on top of `pdo`'s stack.
  NTSTATUS Initialize(PDEVICE_OBJECT self, PDEVICE_OBJECT pdo);
  VOID Detach();

  BOOLEAN IsValid() const { return lower_ != nullptr; }
  PDEVICE_OBJECT DeviceObject() const { return lower_; }
  PDEVICE_OBJECT Pdo() const { return pdo_; }

  // Passes the request down unchanged; the lower driver completes it.
  NTSTATUS PnpCall(PIRP irp);
  NTSTATUS PowerCall(PIRP irp);
  // Sends the request down and waits for the lower drivers to finish with it;
  // the caller completes it afterwards.
  NTSTATUS CallWaitComplete(PIRP irp);
  // The bus driver's configuration-space access (released with InterfaceDereference).
  NTSTATUS QueryBusInterface(PBUS_INTERFACE_STANDARD bus);

 private:
  PDEVICE_OBJECT lower_ = nullptr;
  PDEVICE_OBJECT pdo_ = nullptr;
};

}  // namespace kit
