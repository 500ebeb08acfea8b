// The Plug and Play manager and the PCI bus driver that owns the physical
// device objects.
#include "pnp.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

#include "io.h"
#include "found_new_hardware.h"
#include "machine.h"
#include "paths.h"
#include "ntos/driver_table.h"
#include "registry.h"

// At boot each PCI slot becomes a node with a physical device object, gets a service bound to it,
// and has its driver loaded, attached and started. Requests sent from here enter at the top of the
// device stack, and what the drivers pass down ends in the bus routines, which reach the card
// through the slot. Later commands change one node at a time, and shutdown takes down power,
// devices, drivers and physical device objects in that order. The manager's lock is held
// throughout each of these operations. The slots must exist before boot and outlive shutdown.
extern "C" const GUID GUID_BUS_INTERFACE_STANDARD = {0x496B8280, 0x6F25, 0x11D0, {0xBE, 0xAF, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

namespace ntos::pnp {

// add_node leads from NoDriver or Removed to Added and on to Started. Stopped can be started
// again, while a failed start ends in Removed, from where the device can only be added anew.
enum class State { NoDriver, Added, Started, Stopped, Removed };

const char* state_name(State s) {
  switch (s) {
    case State::NoDriver: return "no driver";
    case State::Added: return "added";
    case State::Started: return "started";
    case State::Stopped: return "stopped";
    case State::Removed: return "removed";
  }
  return "?";
}

// Made by load_driver once DriverEntry has succeeded and deleted by unload_driver. The image stays
// null when the driver's file could not be found or mapped, which does not keep the driver from
// running.
struct LoadedDriver {
  std::string service;
  PDRIVER_OBJECT object = nullptr;
  void* image = nullptr;  // the driver's file mapped, as a loaded image is: it cannot be deleted meanwhile
  size_t image_size = 0;
};

// Lives from boot to shutdown, whatever happens to the driver above it, so drivers can hold it as
// the context of the bus interface. It owns the two resource lists but not the slot.
struct Node {
  pci::Slot* slot = nullptr;
  PDEVICE_OBJECT pdo = nullptr;
  std::string service;
  LoadedDriver* driver = nullptr;
  State state = State::NoDriver;
  PCM_RESOURCE_LIST raw = nullptr;
  PCM_RESOURCE_LIST translated = nullptr;
  LONG interface_references = 0;
};

namespace {

const char* kEnum = "SYSTEM\\CurrentControlSet\\Enum\\";
const char* kCriticalDevices = "SYSTEM\\CurrentControlSet\\Control\\CriticalDeviceDatabase\\";

struct Manager {
  // Recursive, so driver code that runs inside an operation can come back into the manager on the
  // same thread without deadlock.
  std::recursive_mutex mutex;  // one Plug and Play operation at a time
  PDRIVER_OBJECT bus_driver = nullptr;
  std::vector<Node*> nodes;
  std::vector<LoadedDriver*> drivers;  // in load order
};
Manager& manager() {
  static Manager* m = new Manager;
  return *m;
}

Node* node_of(PDEVICE_OBJECT pdo) {
  // The pointer is checked to be a device object before its extension is read; the order of the
  // tests matters.
  if (!pdo || !io::is_device(pdo) || !pdo->DeviceObjectExtension) return nullptr;
  return pdo->DeviceObjectExtension->node;
}

// --- The PCI bus driver ------------------------------------------------------

VOID bus_reference(PVOID context) { InterlockedIncrement(&static_cast<Node*>(context)->interface_references); }
VOID bus_dereference(PVOID context) { InterlockedDecrement(&static_cast<Node*>(context)->interface_references); }

ULONG bus_get_data(PVOID context, ULONG data_type, PVOID buffer, ULONG offset, ULONG length) {
  // Zero means that no bytes were moved, the answer for every space but configuration space.
  // Otherwise the result is the slot's count, which is shorter than asked when the range runs past
  // byte 256.
  if (!context || !buffer || data_type != PCI_WHICHSPACE_CONFIG) return 0;
  return static_cast<Node*>(context)->slot->read_config(buffer, offset, length);
}

ULONG bus_set_data(PVOID context, ULONG data_type, PVOID buffer, ULONG offset, ULONG length) {
  if (!context || !buffer || data_type != PCI_WHICHSPACE_CONFIG) return 0;
  return static_cast<Node*>(context)->slot->write_config(buffer, offset, length);
}

BOOLEAN bus_translate(PVOID context, PHYSICAL_ADDRESS bus_address, ULONG length, PULONG address_space,
                      PPHYSICAL_ADDRESS translated) {
  if (!translated) return FALSE;
  // Bus addresses and processor addresses are the same on this bus, so the address passes through
  // unchanged and address space 0 says memory.
  if (address_space) *address_space = 0;
  *translated = bus_address;
  return TRUE;
}

PDMA_ADAPTER bus_get_dma_adapter(PVOID context, PDEVICE_DESCRIPTION description, PULONG map_registers) {
  return IoGetDmaAdapter(static_cast<Node*>(context)->pdo, description, map_registers);
}

NTSTATUS complete(PIRP irp, NTSTATUS status) {
  // The status must be in the packet before completion, and the result comes from the argument
  // because the packet may be gone afterwards.
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS bus_pnp(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  Node* node = node_of(device);
  if (!node) return complete(irp, STATUS_NO_SUCH_DEVICE);
  switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE: {
      // Memory decoding and bus mastering on, as the PCI driver does at start.
      uint32_t command = node->slot->config_read(0x04, 2);
      // Sets bits 1 and 2 and keeps the rest: a command register of 0x0100 becomes 0x0106.
      node->slot->config_write(0x04, 2, command | 0x6);
      return complete(irp, STATUS_SUCCESS);
    }
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
    case IRP_MN_REMOVE_DEVICE:
      // The bus has nothing to do for these and agrees, so a refusal of a stop or removal can come
      // only from a driver above it.
      return complete(irp, STATUS_SUCCESS);
    case IRP_MN_QUERY_INTERFACE: {
      auto& q = stack->Parameters.QueryInterface;
      // A caller with too small a structure gets no partial answer: the request falls through to
      // the end and keeps its status.
      if (q.InterfaceType && IsEqualGUID(q.InterfaceType, &GUID_BUS_INTERFACE_STANDARD) && q.Interface &&
          q.Size >= sizeof(BUS_INTERFACE_STANDARD) && q.Version >= 1) {
        auto* bus = reinterpret_cast<PBUS_INTERFACE_STANDARD>(q.Interface);
        bus->Size = sizeof(BUS_INTERFACE_STANDARD);
        bus->Version = 1;
        bus->Context = node;
        bus->InterfaceReference = bus_reference;
        bus->InterfaceDereference = bus_dereference;
        bus->TranslateBusAddress = bus_translate;
        bus->GetDmaAdapter = bus_get_dma_adapter;
        bus->SetBusData = bus_set_data;
        bus->GetBusData = bus_get_data;
        // This reference is taken for the caller, who gives it back through InterfaceDereference.
        bus_reference(node);
        return complete(irp, STATUS_SUCCESS);
      }
      break;
    }
    default:
      break;
  }
  // send_and_wait presets STATUS_NOT_SUPPORTED, so that is what the host sees when no driver
  // handled the request. The status is copied out first because completion may free the packet.
  NTSTATUS status = irp->IoStatus.Status;  // requests the bus does not handle keep their status
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS bus_power(PDEVICE_OBJECT device, PIRP irp) {
  // Called before completion, while the packet is still certain to exist.
  PoStartNextPowerIrp(irp);
  UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
  if (minor == IRP_MN_SET_POWER || minor == IRP_MN_QUERY_POWER) return complete(irp, STATUS_SUCCESS);
  NTSTATUS status = irp->IoStatus.Status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS bus_system_control(PDEVICE_OBJECT device, PIRP irp) {
  NTSTATUS status = irp->IoStatus.Status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// --- Registry ------------------------------------------------------------------

std::string query_string(HKEY root, const std::string& path, const char* value) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char buf[256] = {};
  // One byte is held back so that the text always ends in a zero, even if the stored value has
  // none. A value longer than 255 bytes fails the query and reads as empty, like a missing one.
  DWORD type = 0, size = sizeof buf - 1;
  LONG e = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  if (e != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  // The size may count the stored terminator; strnlen leaves it out of the result.
  return std::string(buf, strnlen(buf, size));
}

bool query_dword(HKEY key, const char* value, DWORD* out) {
  DWORD type = 0, size = sizeof(DWORD), v = 0;
  // On failure the output is left alone, so a default the caller put there stays in force.
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(DWORD))
    return false;
  *out = v;
  return true;
}

std::string multi_sz(const std::vector<std::string>& items) {
  std::string s;
  // Each item ends in a zero byte and one more closes the list: "A" and "BC" become the six bytes
  // A, 0, B, C, 0, 0.
  for (const auto& i : items) s += i + '\0';
  return s + '\0';
}

// Records the device under Enum (as the PnP manager does when it finds a
// device) and finds the service that drives it.
std::string bind_service(Node* node) {
  const pci::Slot& slot = *node->slot;
  std::string path = kEnum + slot.instance_path();
  HKEY key;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      &disposition) != ERROR_SUCCESS) {
    logf("PnP: cannot record %s in the registry", path.c_str());
    return {};
  }
  // Both strings contain zero bytes inside, so their sizes come from the string objects and not
  // from a search for the terminator.
  std::string hw = multi_sz(slot.hardware_ids()), compat = multi_sz(slot.compatible_ids());
  char location[64];
  std::snprintf(location, sizeof location, "PCI bus 0, device %u, function 0", slot.number);
  RegSetValueExA(key, "HardwareID", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(hw.data()),
                 static_cast<DWORD>(hw.size()));
  RegSetValueExA(key, "CompatibleIDs", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(compat.data()),
                 static_cast<DWORD>(compat.size()));
  RegSetValueExA(key, "LocationInformation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location),
                 static_cast<DWORD>(std::strlen(location) + 1));
  RegCloseKey(key);

  // A service recorded earlier wins over every lookup below, so the ids are matched only for a
  // device that has none.
  std::string service = query_string(HKEY_LOCAL_MACHINE, path, "Service");
  if (!service.empty()) return service;
  std::vector<std::string> ids = slot.hardware_ids();
  // Compatible ids go behind the hardware ids, so a general match is used only when no closer one
  // exists.
  for (const auto& c : slot.compatible_ids()) ids.push_back(c);
  for (std::string id : ids) {
    // A backslash would divide the registry path into further keys: PCI\VEN_DF1C&DEV_0301 is
    // looked up as PCI#VEN_DF1C&DEV_0301.
    std::replace(id.begin(), id.end(), '\\', '#');
    service = query_string(HKEY_LOCAL_MACHINE, kCriticalDevices + id, "Service");
    if (service.empty()) continue;
    // The match is written back to the device's key, and the next call finds it there at once. If
    // the write fails, the service is still used this time.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegSetValueExA(key, "Service", 0, REG_SZ, reinterpret_cast<const BYTE*>(service.c_str()),
                     static_cast<DWORD>(service.size() + 1));
      RegCloseKey(key);
    }
    return service;
  }
  // A card without a driver gets the one the INF store has for it.
  service = newdev::install_from_store(slot.instance_path(), ids);
  if (!service.empty()) logf("PnP: slot %u: installed the driver %s from the INF store", slot.number, service.c_str());
  return service;
}

struct ServiceEntry {
  std::string name;
  DWORD start = 3;
};

// The kernel drivers the registry lists (Type 1), not disabled.
std::vector<ServiceEntry> kernel_services() {
  std::vector<ServiceEntry> out;
  HKEY services;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, registry::kServices, 0, KEY_READ, &services) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(services, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY key;
    if (RegOpenKeyExA(services, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    DWORD type = 0, start = 3;
    bool kernel = query_dword(key, "Type", &type) && type == 1;
    // A missing Start value leaves 3, so such a driver is loaded only when a device needs it. A
    // missing Type value leaves the service out.
    query_dword(key, "Start", &start);
    RegCloseKey(key);
    if (kernel && start != 4) out.push_back({name, start});
  }
  RegCloseKey(services);
  return out;
}

// --- Drivers -----------------------------------------------------------------------

LoadedDriver* find_loaded(const std::string& service) {
  for (LoadedDriver* d : manager().drivers)
    if (machine::iequals(d->service, service)) return d;
  return nullptr;
}

// The driver's file (its ImagePath, relative to the Windows folder unless
// full) mapped for as long as the driver is loaded, when the file is there.
void map_image(LoadedDriver* d) {
  std::string image = query_string(HKEY_LOCAL_MACHINE, std::string(registry::kServices) + "\\" + d->service, "ImagePath");
  if (image.empty()) return;
  const std::string system_root = "\\SystemRoot\\";
  // Three forms end up in the Windows folder or unchanged: \SystemRoot\system32\a.sys and
  // system32\a.sys both become C:\WINDOWS\system32\a.sys, while a path with a colon or another
  // leading backslash is kept.
  if (image.size() > system_root.size() && machine::iequals(image.substr(0, system_root.size()), system_root))
    image = "C:\\WINDOWS\\" + image.substr(system_root.size());
  else if (image.find(':') == std::string::npos && image[0] != '\\')
    image = "C:\\WINDOWS\\" + image;
  auto host = k32::host_path(image);
  if (!host) return;
  int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  // An empty file is passed over because a mapping of length zero fails. The mapping outlives the
  // descriptor, which is closed either way.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      d->image = p;
      d->image_size = static_cast<size_t>(st.st_size);
    }
  }
  ::close(fd);
}

LoadedDriver* load_driver(const std::string& service) {
  // A driver serving several slots is loaded once; later calls get the same record and DriverEntry
  // does not run again.
  if (LoadedDriver* d = find_loaded(service)) return d;
  const DriverRegistration* reg = nullptr;
  for (const auto& r : registered_drivers())
    if (machine::iequals(r.service_name, service)) reg = &r;
  if (!reg) {
    logf("service %s is a kernel driver, but no driver of that name is linked into the kernel host; skipped",
         service.c_str());
    return nullptr;
  }
  PDRIVER_OBJECT object = io::create_driver_object(service);
  if (!object) return nullptr;
  // Drivers are linked into the host, so the entry point comes from the registration table and not
  // from the file that map_image maps.
  object->DriverInit = reg->entry;
  UNICODE_STRING registry_path{};
  make_unicode_string(std::string("\\Registry\\Machine\\") + registry::kServices + "\\" + service, &registry_path);
  NTSTATUS status;
  try {
    status = reg->entry(object, &registry_path);
  } catch (...) {
    status = STATUS_UNSUCCESSFUL;
    logf("driver %s threw from DriverEntry", service.c_str());
  }
  // The path buffer lives only for the duration of DriverEntry, so a driver that needs the path
  // later has to copy it.
  RtlFreeUnicodeString(&registry_path);
  if (!NT_SUCCESS(status)) {
    logf("driver %s: DriverEntry failed with 0x%08X", service.c_str(), static_cast<unsigned>(status));
    // Devices a failed driver leaves behind still point to its driver object, so the object is
    // freed only when there are none.
    if (!object->DeviceObject) io::free_driver_object(object);
    return nullptr;
  }
  auto* d = new LoadedDriver{service, object};
  map_image(d);
  manager().drivers.push_back(d);
  logf("driver %s loaded", service.c_str());
  return d;
}

void unload_driver(LoadedDriver* d) {
  // The nodes' pointers are cleared first, since the record they point to is deleted below.
  for (Node* n : manager().nodes)
    if (n->driver == d) n->driver = nullptr;
  if (d->object->DriverUnload) {
    try {
      d->object->DriverUnload(d->object);
    } catch (...) {
      logf("driver %s threw from its unload routine", d->service.c_str());
    }
  }
  // As after a failed DriverEntry, leftover devices keep the driver object alive.
  if (d->object->DeviceObject) {
    logf("driver %s left device objects behind at unload", d->service.c_str());
  } else {
    io::free_driver_object(d->object);
  }
  logf("driver %s unloaded", d->service.c_str());
  auto& list = manager().drivers;
  list.erase(std::remove(list.begin(), list.end(), d), list.end());
  if (d->image) ::munmap(d->image, d->image_size);
  delete d;
}

// --- Device life cycle ---------------------------------------------------------

NTSTATUS send_pnp(Node* n, UCHAR minor) {
  // The lambda is called inside send_and_wait before the request goes out, so capturing locals by
  // reference holds. The call returns only when the request is finally complete, even if a driver
  // pended it.
  return io::send_and_wait(n->pdo, [&](PIRP, PIO_STACK_LOCATION s) {
    s->MajorFunction = IRP_MJ_PNP;
    s->MinorFunction = minor;
    if (minor == IRP_MN_START_DEVICE) {
      s->Parameters.StartDevice.AllocatedResources = n->raw;
      s->Parameters.StartDevice.AllocatedResourcesTranslated = n->translated;
    }
  });
}

// The system power state, told to a started device stack (working after a
// start, shutdown before the machine stops).
void set_system_power(Node* n, SYSTEM_POWER_STATE state, POWER_ACTION action) {
  // The result is dropped: a stack that fails the power request is started or removed all the
  // same.
  io::send_and_wait(n->pdo, [&](PIRP, PIO_STACK_LOCATION s) {
    s->MajorFunction = IRP_MJ_POWER;
    s->MinorFunction = IRP_MN_SET_POWER;
    s->Parameters.Power.Type = SystemPowerState;
    s->Parameters.Power.State.SystemState = state;
    s->Parameters.Power.ShutdownType = action;
  });
}

PCM_RESOURCE_LIST make_resources(const pci::Slot& slot) {
  // The structure already has room for one full descriptor with one partial descriptor, exactly
  // what a card with a single register window needs.
  auto* list = static_cast<PCM_RESOURCE_LIST>(ExAllocatePoolWithTag(NonPagedPool, sizeof(CM_RESOURCE_LIST), 'serP'));
  if (!list) return nullptr;
  std::memset(list, 0, sizeof *list);
  list->Count = 1;
  CM_FULL_RESOURCE_DESCRIPTOR& full = list->List[0];
  full.InterfaceType = PCIBus;
  full.BusNumber = 0;
  full.PartialResourceList.Version = 1;
  full.PartialResourceList.Revision = 1;
  full.PartialResourceList.Count = 1;
  CM_PARTIAL_RESOURCE_DESCRIPTOR& memory = full.PartialResourceList.PartialDescriptors[0];
  memory.Type = CmResourceTypeMemory;
  memory.ShareDisposition = CmResourceShareDeviceExclusive;
  memory.Flags = CM_RESOURCE_MEMORY_READ_WRITE;
  memory.u.Memory.Start.QuadPart = static_cast<LONGLONG>(slot.window_base);
  memory.u.Memory.Length = slot.window_length;
  return list;
}

NTSTATUS start_node(Node* n) {
  NTSTATUS status = send_pnp(n, IRP_MN_START_DEVICE);
  if (NT_SUCCESS(status)) {
    n->state = State::Started;
    // Power is announced only after the start has succeeded, so the stack hears of the working
    // state with its resources in hand.
    set_system_power(n, PowerSystemWorking, PowerActionNone);
    logf("PnP: slot %u started (%s)", n->slot->number, n->service.c_str());
  } else {
    logf("PnP: slot %u failed to start: 0x%08X; removing its driver's device", n->slot->number,
         static_cast<unsigned>(status));
    // A driver whose start failed still has its device attached, and the remove request is its
    // chance to detach and delete it. The physical device object stays, so the slot can be added
    // again.
    send_pnp(n, IRP_MN_REMOVE_DEVICE);
    interfaces::disable_all(n->pdo);
    n->state = State::Removed;
  }
  return status;
}

NTSTATUS add_node(Node* n) {
  if (n->service.empty()) return STATUS_NO_SUCH_DEVICE;
  LoadedDriver* d = load_driver(n->service);
  if (!d) return STATUS_NO_SUCH_DEVICE;
  PDRIVER_ADD_DEVICE add = d->object->DriverExtension->AddDevice;
  if (!add) {
    logf("PnP: driver %s has no AddDevice routine; slot %u left without a driver", d->service.c_str(),
         n->slot->number);
    return STATUS_INVALID_DEVICE_REQUEST;
  }
  NTSTATUS status;
  try {
    status = add(d->object, n->pdo);
  } catch (...) {
    status = STATUS_UNSUCCESSFUL;
  }
  if (!NT_SUCCESS(status)) {
    logf("PnP: %s's AddDevice failed for slot %u: 0x%08X", d->service.c_str(), n->slot->number,
         static_cast<unsigned>(status));
    return status;
  }
  // Only logged: without an attached device the start request goes straight to the bus driver,
  // which accepts it.
  if (!n->pdo->AttachedDevice) logf("PnP: %s's AddDevice attached no device to slot %u", d->service.c_str(), n->slot->number);
  n->driver = d;
  n->state = State::Added;
  // The caller gets the result of the start, so an error here can also mean that AddDevice worked
  // and the device was removed again.
  return start_node(n);
}

NTSTATUS stop_node(Node* n) {
  if (n->state != State::Started) return STATUS_INVALID_DEVICE_STATE;
  NTSTATUS status = send_pnp(n, IRP_MN_QUERY_STOP_DEVICE);
  if (!NT_SUCCESS(status)) {
    // Drivers that had already agreed to stop must be told that the stop is off; the node stays
    // Started.
    send_pnp(n, IRP_MN_CANCEL_STOP_DEVICE);
    return status;
  }
  send_pnp(n, IRP_MN_STOP_DEVICE);
  n->state = State::Stopped;
  logf("PnP: slot %u stopped", n->slot->number);
  return STATUS_SUCCESS;
}

NTSTATUS remove_node(Node* n, bool query) {
  if (n->state != State::Started && n->state != State::Stopped && n->state != State::Added)
    return STATUS_INVALID_DEVICE_STATE;
  // Only an orderly removal asks first. Shutdown passes false, so no driver can hold it up with a
  // refusal.
  if (query) {
    NTSTATUS status = send_pnp(n, IRP_MN_QUERY_REMOVE_DEVICE);
    if (!NT_SUCCESS(status)) {
      send_pnp(n, IRP_MN_CANCEL_REMOVE_DEVICE);
      return status;
    }
  }
  send_pnp(n, IRP_MN_REMOVE_DEVICE);
  // Interfaces are disabled after the remove request, which catches those the driver left enabled.
  interfaces::disable_all(n->pdo);
  if (n->pdo->AttachedDevice) logf("PnP: a device is still attached to slot %u after its removal", n->slot->number);
  n->state = State::Removed;
  logf("PnP: slot %u removed", n->slot->number);
  return STATUS_SUCCESS;
}


Node* node_in_slot(unsigned slot) {
  for (Node* n : manager().nodes)
    if (n->slot->number == slot) return n;
  return nullptr;
}

}  // namespace

void boot() {
  Manager& m = manager();
  std::lock_guard lock(m.mutex);
  m.bus_driver = io::create_driver_object("PCI");
  m.bus_driver->MajorFunction[IRP_MJ_PNP] = bus_pnp;
  m.bus_driver->MajorFunction[IRP_MJ_POWER] = bus_power;
  m.bus_driver->MajorFunction[IRP_MJ_SYSTEM_CONTROL] = bus_system_control;

  unsigned index = 0;
  for (pci::Slot* slot : pci::slots()) {
    auto* n = new Node;
    n->slot = slot;
    char name[48];
    // The number counts slots in list order and is not the slot number: cards in slots 3 and 7
    // become NTPNP_PCI0000 and NTPNP_PCI0001.
    std::snprintf(name, sizeof name, "\\Device\\NTPNP_PCI%04u", index++);
    UNICODE_STRING device_name{};
    make_unicode_string(name, &device_name);
    NTSTATUS status = IoCreateDevice(m.bus_driver, 0, &device_name, FILE_DEVICE_BUS_EXTENDER, 0, FALSE, &n->pdo);
    RtlFreeUnicodeString(&device_name);
    if (!NT_SUCCESS(status)) {
      logf("PnP: no physical device object for slot %u", slot->number);
      delete n;
      continue;
    }
    n->pdo->Flags &= ~DO_DEVICE_INITIALIZING;
    // The link must be in place before a request reaches the device, because bus_pnp finds the
    // node through it and otherwise answers STATUS_NO_SUCH_DEVICE.
    n->pdo->DeviceObjectExtension->node = n;
    n->raw = make_resources(*slot);
    // The contents equal the raw list, as bus addresses are not translated, but it is a separate
    // block because shutdown frees each one.
    n->translated = make_resources(*slot);
    n->service = bind_service(n);
    if (n->service.empty()) logf("PnP: slot %u (%s) has no driver installed", slot->number, slot->hardware_id().c_str());
    m.nodes.push_back(n);
  }

  std::vector<ServiceEntry> services = kernel_services();
  // Stable, so drivers with the same start value load in the order the registry lists them.
  std::stable_sort(services.begin(), services.end(),
                   [](const ServiceEntry& a, const ServiceEntry& b) { return a.start < b.start; });
  for (const ServiceEntry& s : services)
    if (s.start <= 1) load_driver(s.name);
  for (Node* n : m.nodes) {
    if (n->service.empty()) continue;
    auto it = std::find_if(services.begin(), services.end(),
                           [&](const ServiceEntry& s) { return machine::iequals(s.name, n->service); });
    if (it == services.end()) {
      logf("PnP: slot %u's service %s is not an enabled kernel driver", n->slot->number, n->service.c_str());
      continue;
    }
    add_node(n);
  }
  for (const ServiceEntry& s : services)
    if (s.start == 2) load_driver(s.name);
}

void shutdown() {
  Manager& m = manager();
  std::lock_guard lock(m.mutex);
  // All stacks hear of the shutdown before the first is removed, so a driver with several cards
  // still has every device when the power request comes.
  for (Node* n : m.nodes)
    if (n->state == State::Started) set_system_power(n, PowerSystemShutdown, PowerActionShutdown);
  for (Node* n : m.nodes)
    if (n->state == State::Started || n->state == State::Stopped || n->state == State::Added) remove_node(n, false);
  while (!m.drivers.empty()) unload_driver(m.drivers.back());
  for (Node* n : m.nodes) {
    // The physical device objects go after the drivers that were attached to them and before the
    // bus driver they belong to.
    IoDeleteDevice(n->pdo);
    ExFreePool(n->raw);
    ExFreePool(n->translated);
    delete n;
  }
  m.nodes.clear();
  io::free_driver_object(m.bus_driver);
  m.bus_driver = nullptr;
}

std::string control(const std::string& command, NTSTATUS* status) {
  Manager& m = manager();
  std::lock_guard lock(m.mutex);
  std::istringstream in(command);
  std::string verb;
  in >> verb;
  // Verbs are matched in lower case, so "Stop 3" works like "stop 3".
  verb = lower(verb);
  *status = STATUS_SUCCESS;
  if (verb == "devices") {
    std::ostringstream out;
    for (Node* n : m.nodes)
      out << "slot " << n->slot->number << ' ' << n->slot->hardware_id() << ' '
          << (n->service.empty() ? "-" : n->service) << ' ' << state_name(n->state) << '\n';
    return out.str();
  }
  unsigned slot = 0;
  // The number is read before the verb is checked, so an unknown word without one gets the usage
  // text, and with a valid slot it gets "unknown command".
  if (!(in >> slot)) {
    *status = STATUS_INVALID_PARAMETER;
    return "usage: devices | stop N | start N | remove N | add N\n";
  }
  Node* n = node_in_slot(slot);
  if (!n) {
    *status = STATUS_NO_SUCH_DEVICE;
    return "no card in that slot\n";
  }
  if (verb == "stop") {
    *status = stop_node(n);
  } else if (verb == "start") {
    *status = n->state == State::Stopped ? start_node(n) : STATUS_INVALID_DEVICE_STATE;
  } else if (verb == "remove") {
    *status = remove_node(n, true);
  } else if (verb == "add") {
    // The lookup is repeated for a card that had no service, so a driver installed since boot is
    // found without a restart.
    if (n->service.empty()) n->service = bind_service(n);
    *status = (n->state == State::Removed || n->state == State::NoDriver) ? add_node(n) : STATUS_INVALID_DEVICE_STATE;
  } else {
    *status = STATUS_INVALID_PARAMETER;
    return "unknown command\n";
  }
  char text[64];
  // The state is read after the operation, so the reply shows where the node ended up even when
  // the status is an error.
  std::snprintf(text, sizeof text, "slot %u: %s (0x%08X)\n", slot, state_name(n->state), static_cast<unsigned>(*status));
  return text;
}

pci::Slot* slot_of_pdo(PDEVICE_OBJECT pdo) {
  // Device objects that do not stand for a card, such as those drivers create themselves, have no
  // node and give nullptr.
  Node* n = node_of(pdo);
  return n ? n->slot : nullptr;
}

std::string instance_path_of_pdo(PDEVICE_OBJECT pdo) {
  Node* n = node_of(pdo);
  return n ? n->slot->instance_path() : std::string();
}

}  // namespace ntos::pnp
