// A test driver linked beside QuenPhys into a test kernel host: a legacy
// device "\\.\QuenPhysRingProbe" whose control codes post requests through
// QuenPhys's kernel-side interface, as the GSIF interface will. Each request
// waits in the calling thread, so a test posts as many at once as it has
// threads.
#include <ntddk.h>

#include "ntos/control_device.h"
#include "ntos/driver_table.h"
#include "quenphys/service_requests.h"
#include "ring_probe.h"

namespace {

using ntos::complete_irp;

// Null whenever no device exists, which unload tests before deleting.
PDEVICE_OBJECT g_device = nullptr;
UNICODE_STRING g_name = RTL_CONSTANT_STRING(u"\\Device\\QuenPhysRingProbe");
UNICODE_STRING g_link = RTL_CONSTANT_STRING(u"\\DosDevices\\QuenPhysRingProbe");

NTSTATUS control(PDEVICE_OBJECT, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const auto& p = stack->Parameters.DeviceIoControl;
  auto* words = static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer);
  if (p.OutputBufferLength < sizeof(ULONG)) return complete_irp(irp, STATUS_BUFFER_TOO_SMALL);
  switch (p.IoControlCode) {
    case ring_probe::kPost:
      if (p.InputBufferLength < 4 * sizeof(ULONG)) return complete_irp(irp, STATUS_INVALID_PARAMETER);
      words[0] = quenphys::post_service_request(words[0], words[1], words[2], words[3]);
      return complete_irp(irp, STATUS_SUCCESS, sizeof(ULONG));
    case ring_probe::kSampleRate:
      if (p.InputBufferLength < 2 * sizeof(ULONG)) return complete_irp(irp, STATUS_INVALID_PARAMETER);
      words[0] = quenphys::request_sample_rate(words[0], words[1]) ? 1 : 0;
      return complete_irp(irp, STATUS_SUCCESS, sizeof(ULONG));
    default:
      return complete_irp(irp, STATUS_INVALID_PARAMETER);
  }
}

VOID unload(PDRIVER_OBJECT) {
  ntos::delete_control_device(&g_link, &g_device);
}

NTSTATUS RingProbeDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  return ntos::create_control_device(driver, &g_name, &g_link, &g_device, unload, control);
}

}  // namespace

NTOS_REGISTER_DRIVER("QuenPhysRingProbe", RingProbeDriverEntry);
