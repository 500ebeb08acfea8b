// QuenPhys: the driver-wide state, the card slots and the device extension
// its parts share.
//
// All card state is global: every device answers every control code for
// every card, and user mode reaches the cards through unit 0's device. Units
// (the device names "QuenPhysDevice<unit>") and card indices are separate:
// a device takes the lowest free unit when it is added, and a card index when
// it first passes the PCI check at start. Card indices are handed out in
// order, so the cards are always 0 to count - 1; a card keeps its index (and
// its common buffer) across stop, removal and a later add of the same device.
#pragma once

#include <ntddk.h>

#include <cstdint>

#include "quen/driver_ioctl.h"
#include "gsif.h"
#include "quen/mailbox.h"
#include "request_ring.h"
#include "serial_queue.h"

namespace quenphys {

inline constexpr ULONG kMaxUnits = quen::MAX_CARDS;
inline constexpr ULONG kPoolTag = 'nauQ';

// One card (CardSlot).
struct CardSlot {
  UCHAR config[PCI_COMMON_HDR_LENGTH];  // the configuration header as read at start

  // The register window: the card's first memory resource, mapped uncached.
  volatile ULONG* window;
  SIZE_T window_length;
  bool window_mapped;
  volatile ULONG* control;  // window + 0x10
  volatile ULONG* status;   // + 0x14
  volatile ULONG* command;  // + 0x18
  volatile ULONG* data;     // + 0x1C

  bool buffers_ready;  // the common buffer, its descriptor and bus addresses are set
  ULONG mib_size, mob_size, input_ring_size, output_ring_size;
  ULONG model;  // card type code from IOCTL_SET_CARD_INFO

  PVOID buffer;  // system address of the card buffer block
  PMDL buffer_mdl;
  PHYSICAL_ADDRESS buffer_bus;
  ULONG mib_physical, mob_physical;
  ULONG input_physical[quen::RING_PAIRS];
  ULONG output_physical[quen::RING_PAIRS];
  PDMA_ADAPTER adapter;

  // The configuration space access of the card's bus driver, while a device drives it.
  BUS_INTERFACE_STANDARD bus;
  bool bus_obtained;

  PDEVICE_OBJECT pdo;     // the card's physical device object
  PDEVICE_OBJECT device;  // the device that drives it now; null once removed
  bool counted;
};

// What a card's control codes may do with it now.
enum class CardAccess {
  BadIndex,  // no such card (7)
  Stopped,   // counted, but its register window is not mapped (17)
  Ready,
};

struct Driver {
  PDRIVER_OBJECT object;
  ULONG break_on_entry;

  PDEVICE_OBJECT units[kMaxUnits];
  CardSlot cards[quen::MAX_CARDS];
  quen::CardPciInfo pci[quen::MAX_CARDS];
  volatile ULONG card_count;  // cards that passed the PCI check; never goes down

  ULONG download_card;
  ULONG state_a;  // 1 at load and whenever state word B is set to 0
  ULONG state_b;  // the service's registration word

  // Card register sequences never interleave: every card request of every
  // device, and the start, stop and removal of a card, take this queue's turn.
  SerialQueue hardware_queue;
  RequestRing ring;
  FAST_MUTEX units_lock;
};

Driver& driver();

// The device extension of a QuenPhys device.
struct DeviceExtension {
  ULONG unit;
  PDEVICE_OBJECT self;
  PDEVICE_OBJECT pdo;
  PDEVICE_OBJECT lower;
  LONG card;  // its card index, or -1 while it has none
  bool started;
  SerialQueue service_queue;  // requests that wait for the service
  UNICODE_STRING interface_link;
  WCHAR name_buffer[32];
  WCHAR link_buffer[40];
  UNICODE_STRING name;
  UNICODE_STRING link;
  GsifRegistration gsif;  // on the first card's device
};

inline DeviceExtension* extension_of(PDEVICE_OBJECT device) {
  return static_cast<DeviceExtension*>(device->DeviceExtension);
}

// The slot of `card` and what may be done with it, as the control codes see it.
CardAccess card_access(ULONG card);
inline CardSlot& card_slot(ULONG card) { return driver().cards[card]; }

// The card's buffer map with system addresses (as IOCTL_MAP_BUFFERS_KERNEL
// answers it): 0, or 7 or 9 with only word 0 written.
ULONG build_kernel_buffer_map(ULONG card, ULONG* map);

// Trace output of the driver's channel.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Dispatch routines (one file each: lifetime, Plug and Play, control codes).
NTSTATUS dispatch_create(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS dispatch_close(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS dispatch_cleanup(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS dispatch_read_write(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS dispatch_internal_control(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS dispatch_device_control(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS dispatch_pnp(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS dispatch_power(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS dispatch_system_control(PDEVICE_OBJECT device, PIRP irp);

// Frees a removed device's unit, name and link, and deletes it.
void delete_device(PDEVICE_OBJECT device);

// Completes `irp` with `status` and `information` bytes.
NTSTATUS complete_request(PIRP irp, NTSTATUS status, ULONG_PTR information = 0);

}  // namespace quenphys
