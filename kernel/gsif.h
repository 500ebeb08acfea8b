// The GSIF interface inside QuenPhys: its registration on the first card's
// device, the period processing of the service's tick, and the objects'
// end at unload. What a host sees is quenphys/gsif.h.
#pragma once

#include <ntddk.h>

#include "quenphys/gsif.h"

namespace quenphys {

struct DeviceExtension;
class GsifInterface;

// The registration block, in the device extension of the first card's
// device; its address is published in the interface's registry key.
struct GsifRegistration {
  PDEVICE_OBJECT pdo;
  PDEVICE_OBJECT lower;
  GsifInterface* object;
  UNICODE_STRING link;  // the device interface's link name
  PVOID first;          // SetCallback's first value, kept
  gsif::PeriodCallback callback;
  PVOID context;
  bool registered;      // once per device, whatever its restarts
};

namespace gsif {

// At the start of the first card's device: registers the interface (once)
// and enables it.
void register_and_enable(DeviceExtension* ext);
// When that device goes: the interface is disabled, its values removed, and
// objects still held by hosts lose their callbacks.
void unregister(DeviceExtension* ext);
// IOCTL_GSIF_TICK: the period processing of every object.
void period_processing();
// Whether the period processing would call a host for any object.
bool periods_due();
// At unload: frees the objects that are left.
void free_all();

}  // namespace gsif
}  // namespace quenphys
