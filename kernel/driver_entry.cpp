// QuenPhys: driver entry and unload, adding a device per card, and the
// requests every device answers at once (create, close, cleanup, read,
// write, internal device control).
#include <ntddk.h>

#include <cstdarg>
#include <cstdio>
#include <new>

#include "caller_mappings.h"
#include "mib_hand_back.h"
#include "ntos/driver_table.h"
#include "quenphys.h"
#include "status_mirror.h"

namespace quenphys {
namespace {

// The one state block that the entry point, the dispatch routines and driver() share. Card slots
// live here and not in a device extension, so they outlast the removal of a device.
Driver g_driver;

// The per-card device interface; nothing in the system opens the cards through it.
const GUID kCardInterface = {0x3F6AC650, 0x03B7, 0x4A9F, {0xBC, 0xB8, 0x68, 0x90, 0xF3, 0xDD, 0xE0, 0x07}};

// Fills `buffer` with `prefix` and the unit in decimal, as a counted string.
void unit_name(UNICODE_STRING* name, WCHAR* buffer, size_t capacity, const char* prefix, ULONG unit) {
  char text[48];
  int n = std::snprintf(text, sizeof text, "%s%u", prefix, unit);
  size_t length = 0;
  // Cuts the text off at capacity - 1 characters so the terminator fits. Length counts bytes
  // without the terminator and MaximumLength counts it: \Device\QuenPhysDevice0 has 23 characters,
  // giving 46 and 48. The string points into `buffer`, which must live as long as `name` is used.
  for (; length < static_cast<size_t>(n) && length + 1 < capacity; ++length) buffer[length] = static_cast<WCHAR>(text[length]);
  buffer[length] = 0;
  name->Buffer = buffer;
  name->Length = static_cast<USHORT>(length * sizeof(WCHAR));
  name->MaximumLength = static_cast<USHORT>((length + 1) * sizeof(WCHAR));
}

// Looks up BreakOnEntry under the Parameters subkey of the driver's registry path. A path that
// does not fit, a missing key or value, or a value of another type or size all give 0, so start-up
// never fails because of this setting.
ULONG read_break_on_entry(PUNICODE_STRING registry_path) {
  UNICODE_STRING path{};
  WCHAR buffer[512];
  path.Buffer = buffer;
  path.MaximumLength = sizeof buffer;
  RtlCopyUnicodeString(&path, registry_path);
  if (!NT_SUCCESS(RtlAppendUnicodeToString(&path, u"\\Parameters"))) return 0;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
  HANDLE key = nullptr;
  if (!NT_SUCCESS(ZwOpenKey(&key, KEY_READ, &attributes))) return 0;
  UNICODE_STRING value = RTL_CONSTANT_STRING(u"BreakOnEntry");
  union {
    KEY_VALUE_PARTIAL_INFORMATION info;
    // Room for the fixed header with a four-byte value behind it; the union also gives the bytes
    // the alignment the structure needs.
    UCHAR bytes[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + sizeof(ULONG)];
  } answer{};
  ULONG length = 0;
  ULONG setting = 0;
  if (NT_SUCCESS(ZwQueryValueKey(key, &value, KeyValuePartialInformation, &answer, sizeof answer, &length)) &&
      answer.info.Type == REG_DWORD && answer.info.DataLength == sizeof(ULONG))
    RtlCopyMemory(&setting, answer.info.Data, sizeof setting);
  ZwClose(key);
  return setting;
}

// Frees what start-up set up for each card: its window, buffer descriptor,
// common buffer and DMA adapter.
void release_cards() {
  for (CardSlot& card : g_driver.cards) {
    if (card.window_mapped) MmUnmapIoSpace(const_cast<ULONG*>(card.window), card.window_length);
    card.window_mapped = false;
    // The descriptor describes the common buffer, so it goes before the buffer does.
    if (card.buffer_mdl) IoFreeMdl(card.buffer_mdl);
    card.buffer_mdl = nullptr;
    if (card.adapter) {
      // set_up_buffers can leave an adapter without a buffer, so the two are tested separately.
      // The buffer is freed through the adapter's own operations and therefore before the adapter
      // is given up.
      if (card.buffer)
        card.adapter->DmaOperations->FreeCommonBuffer(card.adapter, quen::CARD_BUFFER_BYTES, card.buffer_bus,
                                                      card.buffer, FALSE);
      card.adapter->DmaOperations->PutDmaAdapter(card.adapter);
    }
    card.buffer = nullptr;
    card.adapter = nullptr;
    card.buffers_ready = false;
  }
}

VOID unload(PDRIVER_OBJECT driver_object) {
  trace("QuenPhys::Unload\n");
  mib_hand_back::stop();
  status_mirror::stop();
  while (PDEVICE_OBJECT device = driver_object->DeviceObject) delete_device(device);
  gsif::free_all();
  release_cards();
  g_driver.ring.destroy();
}

// Claims the lowest free unit, creates the named device, links it and attaches it above the PDO.
// The card itself is not touched until the start request reaches start_card. With units 0 and 2 in
// use, the next device becomes unit 1.
NTSTATUS add_device(PDRIVER_OBJECT driver_object, PDEVICE_OBJECT pdo) {
  trace("AddDevice.");
  Driver& d = g_driver;
  ExAcquireFastMutex(&d.units_lock);
  ULONG unit = 0;
  while (unit < kMaxUnits && d.units[unit]) ++unit;
  if (unit == kMaxUnits) {
    ExReleaseFastMutex(&d.units_lock);
    trace("AddDevice: four cards are driven already; this one is not");
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  UNICODE_STRING name;
  WCHAR name_buffer[32];
  unit_name(&name, name_buffer, 32, "\\Device\\QuenPhysDevice", unit);
  PDEVICE_OBJECT device = nullptr;
  NTSTATUS status =
      IoCreateDevice(driver_object, sizeof(DeviceExtension), &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) {
    ExReleaseFastMutex(&d.units_lock);
    return status;
  }
  // The slot is filled before the lock is released, so two devices added at once cannot pick the
  // same unit.
  d.units[unit] = device;
  ExReleaseFastMutex(&d.units_lock);

  // The I/O manager supplies the extension as raw storage, so the object is constructed in place
  // before its members are used.
  auto* ext = new (device->DeviceExtension) DeviceExtension{};
  ext->unit = unit;
  ext->self = device;
  ext->pdo = pdo;
  // A negative index means no card is bound yet; start_card then searches the counted slots by PDO
  // before it takes a new one.
  ext->card = -1;
  ext->service_queue.initialize();
  // The name is built a second time because ext->name must point at storage that lives as long as
  // the device; name_buffer is gone when this function returns.
  unit_name(&ext->name, ext->name_buffer, 32, "\\Device\\QuenPhysDevice", unit);
  unit_name(&ext->link, ext->link_buffer, 40, "\\DosDevices\\QuenPhysDevice", unit);

  status = IoCreateSymbolicLink(&ext->link, &ext->name);
  if (NT_SUCCESS(status)) {
    ext->lower = IoAttachDeviceToDeviceStack(device, pdo);
    if (!ext->lower) {
      IoDeleteSymbolicLink(&ext->link);
      status = STATUS_NO_SUCH_DEVICE;
    }
  }
  // Gives the unit back before deleting the device, so the table does not keep a pointer to a
  // deleted object. The symbolic link is already gone or was never made.
  if (!NT_SUCCESS(status)) {
    ExAcquireFastMutex(&d.units_lock);
    d.units[unit] = nullptr;
    ExReleaseFastMutex(&d.units_lock);
    IoDeleteDevice(device);
    return status;
  }
  // Failure here is tolerated: an empty link has a null Buffer, which start_card and delete_device
  // test before they use the interface.
  if (!NT_SUCCESS(IoRegisterDeviceInterface(pdo, &kCardInterface, nullptr, &ext->interface_link)))
    ext->interface_link = UNICODE_STRING{};

  device->Flags |= DO_DIRECT_IO | DO_POWER_PAGABLE;
  // A device created outside the entry routine keeps this flag until its driver clears it, and
  // cannot be opened while it is set. It is cleared last, once the extension and the stack are set
  // up.
  device->Flags &= ~DO_DEVICE_INITIALIZING;
  POWER_STATE d0;
  d0.DeviceState = PowerDeviceD0;
  PoSetPowerState(device, DevicePowerState, d0);
  trace("device QuenPhysDevice%u added", unit);
  return STATUS_SUCCESS;
}

}  // namespace

Driver& driver() { return g_driver; }

void trace(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes in as an argument and not as the format, so a percent sign in it is not
  // interpreted again. Longer messages are cut to 511 characters.
  DbgPrint("QuenPhys: %s", text);
}

NTSTATUS complete_request(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  // The request may be freed as soon as it is completed, so the status returned comes from the
  // parameter and not from the IRP.
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

CardAccess card_access(ULONG card) {
  // The acquire load pairs with the release store in take_new_card: whoever sees a count of 2 also
  // sees slots 0 and 1 filled in. Index 2 is then BadIndex, while a counted card whose window is
  // unmapped is Stopped.
  if (card >= quen::MAX_CARDS || card >= __atomic_load_n(&g_driver.card_count, __ATOMIC_ACQUIRE))
    return CardAccess::BadIndex;
  return g_driver.cards[card].window_mapped ? CardAccess::Ready : CardAccess::Stopped;
}

void delete_device(PDEVICE_OBJECT device) {
  DeviceExtension* ext = extension_of(device);
  gsif::unregister(ext);
  if (ext->interface_link.Buffer) {
    IoSetDeviceInterfaceState(&ext->interface_link, FALSE);
    RtlFreeUnicodeString(&ext->interface_link);
  }
  IoDeleteSymbolicLink(&ext->link);
  if (ext->lower) IoDetachDevice(ext->lower);
  ExAcquireFastMutex(&g_driver.units_lock);
  if (ext->unit < kMaxUnits && g_driver.units[ext->unit] == device) g_driver.units[ext->unit] = nullptr;
  ExReleaseFastMutex(&g_driver.units_lock);
  trace("device QuenPhysDevice%u deleted", ext->unit);
  IoDeleteDevice(device);
}

NTSTATUS dispatch_create(PDEVICE_OBJECT, PIRP irp) {
  return complete_request(irp, create_file_context(IoGetCurrentIrpStackLocation(irp)->FileObject));
}

NTSTATUS dispatch_close(PDEVICE_OBJECT, PIRP irp) {
  free_file_context(IoGetCurrentIrpStackLocation(irp)->FileObject);
  return complete_request(irp, STATUS_SUCCESS);
}

// Runs when the last handle to the file is closed. Waiting requests keep the file object
// referenced and would hold back the close, so they are cancelled here, in the driver-wide
// hardware queue and in this device's service queue.
NTSTATUS dispatch_cleanup(PDEVICE_OBJECT device, PIRP irp) {
  PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
  if (file) {
    g_driver.hardware_queue.cancel_file(file);
    extension_of(device)->service_queue.cancel_file(file);
    unmap_all(file);
  }
  return complete_request(irp, STATUS_SUCCESS);
}

// Moves no data: a request of length zero succeeds at once, and others are handed to the hardware
// queue with a handler that only completes them with success.
NTSTATUS dispatch_read_write(PDEVICE_OBJECT, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  ULONG length = stack->MajorFunction == IRP_MJ_READ ? stack->Parameters.Read.Length : stack->Parameters.Write.Length;
  if (length == 0) return complete_request(irp, STATUS_SUCCESS);
  return g_driver.hardware_queue.run(irp, [](PIRP i) { return complete_request(i, STATUS_SUCCESS); });
}

NTSTATUS dispatch_internal_control(PDEVICE_OBJECT, PIRP irp) {
  return complete_request(irp, STATUS_INVALID_PARAMETER);
}

}  // namespace quenphys

extern "C" NTSTATUS QuenPhysDriverEntry(PDRIVER_OBJECT driver_object, PUNICODE_STRING registry_path) {
  using namespace quenphys;
  trace("driver entry");
  Driver& d = g_driver;
  d.object = driver_object;
  d.break_on_entry = read_break_on_entry(registry_path);
  d.state_a = 1;
  d.state_b = 0;
  d.download_card = 0;
  d.card_count = 0;
  for (auto& unit : d.units) unit = nullptr;
  for (CardSlot& card : d.cards) RtlZeroMemory(&card, sizeof card);
  RtlZeroMemory(d.pci, sizeof d.pci);
  ExInitializeFastMutex(&d.units_lock);
  d.hardware_queue.initialize();
  if (d.ring.create()) {
    mib_hand_back::start(static_cast<volatile ULONG*>(d.ring.address()));
    status_mirror::start(static_cast<volatile ULONG*>(d.ring.address()));
  } else
    trace("no driver request ring: requests for the service will fail");

  driver_object->DriverUnload = unload;
  driver_object->DriverExtension->AddDevice = add_device;
  driver_object->MajorFunction[IRP_MJ_CREATE] = dispatch_create;
  driver_object->MajorFunction[IRP_MJ_CLOSE] = dispatch_close;
  driver_object->MajorFunction[IRP_MJ_CLEANUP] = dispatch_cleanup;
  driver_object->MajorFunction[IRP_MJ_READ] = dispatch_read_write;
  driver_object->MajorFunction[IRP_MJ_WRITE] = dispatch_read_write;
  driver_object->MajorFunction[IRP_MJ_DEVICE_CONTROL] = dispatch_device_control;
  driver_object->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = dispatch_internal_control;
  driver_object->MajorFunction[IRP_MJ_PNP] = dispatch_pnp;
  driver_object->MajorFunction[IRP_MJ_POWER] = dispatch_power;
  driver_object->MajorFunction[IRP_MJ_SYSTEM_CONTROL] = dispatch_system_control;
  return STATUS_SUCCESS;
}

NTOS_REGISTER_DRIVER("QuenPhys", QuenPhysDriverEntry);
