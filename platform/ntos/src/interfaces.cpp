// Device interfaces: a class GUID and a link name per device, enabled while
// the device runs, with a registry key of its own under
// HKLM\SYSTEM\CurrentControlSet\Control\DeviceClasses.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "io.h"
#include "machine.h"
#include "pnp.h"
#include "registry.h"

namespace ntos::interfaces {
namespace {

// Keeps a list of device interfaces, each identified by its link name, and publishes the enabled
// ones as symbolic links to their device. Registering builds the link name, creates the registry
// key and adds a record that starts out disabled; the link itself appears only when
// IoSetDeviceInterfaceState enables it. disable_all withdraws the links of one device but keeps
// the records, so they can be enabled again under the same names. One mutex guards the list and is
// held while links are created or deleted, which keeps the enabled flag in step with them.
struct Interface {
  GUID guid;
  PDEVICE_OBJECT pdo;
  std::string reference;
  std::string link;      // "\??\PCI#VEN_...#3&0&0&08#{guid}[\reference]"
  std::string key_path;  // its "Device Parameters" key under HKLM
  bool enabled = false;
};

struct Registry {
  std::mutex mutex;
  std::vector<Interface> list;
};
Registry& interfaces() {
  static Registry* r = new Registry;
  return *r;
}

// The caller must hold the mutex and keep it while using the result: the pointer leads into the
// vector, and a later push_back may move the records. Case is ignored in the comparison.
Interface* find(const std::string& link) {
  for (Interface& i : interfaces().list)
    if (machine::iequals(i.link, link)) return &i;
  return nullptr;
}

std::string link_target_of(PDEVICE_OBJECT pdo) { return pdo->DeviceObjectExtension->name; }

}  // namespace

// Interfaces that are already disabled are skipped, so calling this again for the same device does
// nothing.
void disable_all(PDEVICE_OBJECT pdo) {
  std::lock_guard lock(interfaces().mutex);
  for (Interface& i : interfaces().list) {
    if (i.pdo != pdo || !i.enabled) continue;
    i.enabled = false;
    UNICODE_STRING link{};
    if (make_unicode_string(i.link, &link)) {
      IoDeleteSymbolicLink(&link);
      RtlFreeUnicodeString(&link);
    }
  }
}

}  // namespace ntos::interfaces

extern "C" {

NTSTATUS NTAPI IoRegisterDeviceInterface(PDEVICE_OBJECT PhysicalDeviceObject, const GUID* InterfaceClassGuid,
                                         PUNICODE_STRING ReferenceString, PUNICODE_STRING SymbolicLinkName) {
  using namespace ntos::interfaces;
  if (!InterfaceClassGuid || !SymbolicLinkName) return STATUS_INVALID_PARAMETER;
  std::string instance = ntos::pnp::instance_path_of_pdo(PhysicalDeviceObject);
  if (instance.empty()) return STATUS_INVALID_DEVICE_REQUEST;
  std::string reference = ntos::narrow(ReferenceString);
  // A backslash separates the reference from the rest of the link, so one inside the reference
  // would make the name ambiguous.
  if (reference.find('\\') != std::string::npos) return STATUS_INVALID_DEVICE_REQUEST;
  std::string guid = ntos::lower(ntos::guid_string(*InterfaceClassGuid));
  std::string flat = instance;
  // The instance path becomes a single name component: "PCI\VEN_1234\3&0" turns into
  // "PCI#VEN_1234#3&0".
  std::replace(flat.begin(), flat.end(), '\\', '#');
  std::string link = "\\??\\" + flat + "#" + guid + (reference.empty() ? "" : "\\" + reference);

  std::lock_guard lock(interfaces().mutex);
  // Registering the same class, device and reference again finds the earlier record and returns
  // the same link, leaving its state and key alone.
  Interface* existing = find(link);
  if (!existing) {
    Interface i;
    i.guid = *InterfaceClassGuid;
    i.pdo = PhysicalDeviceObject;
    i.reference = reference;
    i.link = link;
    // The key name follows the link, with "##?#" in place of its prefix and a "#" subkey for the
    // reference. That subkey is just "#" when there is no reference.
    i.key_path = std::string("SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\") + guid + "\\##?#" + flat + "#" +
                 guid + "\\#" + reference + "\\Device Parameters";
    HKEY key;
    // The key is created before the record is added, so a failure here leaves no half-registered
    // interface in the list.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, i.key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return STATUS_UNSUCCESSFUL;
    RegCloseKey(key);
    interfaces().list.push_back(i);
  }
  return ntos::make_unicode_string(link, SymbolicLinkName) ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

NTSTATUS NTAPI IoSetDeviceInterfaceState(PUNICODE_STRING SymbolicLinkName, BOOLEAN Enable) {
  using namespace ntos::interfaces;
  std::lock_guard lock(interfaces().mutex);
  Interface* i = find(ntos::narrow(SymbolicLinkName));
  if (!i) return STATUS_OBJECT_NAME_NOT_FOUND;
  // "!!" reduces any nonzero BOOLEAN to true before comparing it with the flag. Enabling twice
  // yields STATUS_OBJECT_NAME_EXISTS, which NT_SUCCESS still accepts; disabling twice is plain
  // success.
  if (!!Enable == i->enabled) return Enable ? STATUS_OBJECT_NAME_EXISTS : STATUS_SUCCESS;
  UNICODE_STRING link{}, target{};
  if (!ntos::make_unicode_string(i->link, &link)) return STATUS_INSUFFICIENT_RESOURCES;
  if (Enable) {
    ntos::make_unicode_string(link_target_of(i->pdo), &target);
    IoCreateSymbolicLink(&link, &target);
    RtlFreeUnicodeString(&target);
  } else {
    IoDeleteSymbolicLink(&link);
  }
  RtlFreeUnicodeString(&link);
  i->enabled = Enable;
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI IoOpenDeviceInterfaceRegistryKey(PUNICODE_STRING SymbolicLinkName, ACCESS_MASK DesiredAccess,
                                                PHANDLE DeviceInterfaceKey) {
  using namespace ntos::interfaces;
  if (!DeviceInterfaceKey) return STATUS_INVALID_PARAMETER;
  std::string path;
  {
    std::lock_guard lock(interfaces().mutex);
    Interface* i = find(ntos::narrow(SymbolicLinkName));
    if (!i) return STATUS_OBJECT_NAME_NOT_FOUND;
    // Copied so that the registry call below runs without the mutex and without a pointer into the
    // list.
    path = i->key_path;
  }
  HKEY key;
  // Opens the key, or creates it again if it has gone. A DesiredAccess of 0 is taken as full
  // access.
  LONG e = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, DesiredAccess ? DesiredAccess : KEY_ALL_ACCESS,
                           nullptr, &key, nullptr);
  if (e != ERROR_SUCCESS) return ntos::registry::status_of(e);
  *DeviceInterfaceKey = ntos::registry::insert_key(key);
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI IoGetDeviceInterfaces(const GUID* InterfaceClassGuid, PDEVICE_OBJECT PhysicalDeviceObject, ULONG Flags,
                                     PWSTR* SymbolicLinkList) {
  using namespace ntos::interfaces;
  if (!InterfaceClassGuid || !SymbolicLinkList) return STATUS_INVALID_PARAMETER;
  std::u16string all;
  {
    std::lock_guard lock(interfaces().mutex);
    for (const Interface& i : interfaces().list) {
      if (!IsEqualGUID(&i.guid, InterfaceClassGuid)) continue;
      if (PhysicalDeviceObject && i.pdo != PhysicalDeviceObject) continue;
      // Disabled interfaces are listed only if the caller asks for them by flag.
      if (!i.enabled && !(Flags & DEVICE_INTERFACE_INCLUDE_NONACTIVE)) continue;
      all += ntos::widen(i.link);
      all += u'\0';
    }
  }
  // An extra zero ends the list: links A and B become "A\0B\0\0". With no match the list is a
  // single zero and the call still succeeds.
  all += u'\0';
  // Allocated after the mutex is released. The caller owns the list and returns it to the pool.
  auto* list = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, all.size() * sizeof(WCHAR), 'fnIP'));
  if (!list) return STATUS_INSUFFICIENT_RESOURCES;
  std::memcpy(list, all.data(), all.size() * sizeof(WCHAR));
  *SymbolicLinkList = list;
  return STATUS_SUCCESS;
}

}  // extern "C"
