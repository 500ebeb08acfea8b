// The machine's device tree as the device installer sees it: every device
// instance the Plug and Play manager (the kernel host) recorded under
// HKLM\SYSTEM\CurrentControlSet\Enum, present when the running kernel host
// has it on its bus now, else a phantom (a card taken out of machine.ini).
// The installed driver is what the installer wrote into the instance key:
// Service, ClassGUID, Class, Driver (the class key "{guid}\NNNN").
//
// Faults for tests come from machine.ini, read at each call:
//   [setup faults]
//   class_devs = fail        ; SetupDiGetClassDevs fails
//   enum_fails_at = K        ; SetupDiEnumDeviceInfo fails at index K (not with ERROR_NO_MORE_ITEMS)
//   property_fails = ID      ; reading a property of instance ID fails
//   remove_fails = ID        ; DIF_REMOVE fails for instance ID
//   copy_oem_inf = fail      ; SetupCopyOEMInf fails
//   update_driver = fail | reboot
#pragma once

#include <guiddef.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace setup {

inline constexpr const char* kEnumKey = "SYSTEM\\CurrentControlSet\\Enum";
inline constexpr const char* kClassKey = "SYSTEM\\CurrentControlSet\\Control\\Class";
inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";
inline constexpr const char* kInfFolder = "C:\\WINDOWS\\inf";

struct Device {
  std::string instance_id;  // "PCI\VEN_DF1C&DEV_0301&...\3&0&0&08"
  bool present = false;
  std::optional<unsigned> slot;  // the PCI slot of a present card
  std::optional<GUID> class_guid;
  std::optional<std::vector<std::string>> hardware_ids;  // nullopt: the instance has none
  std::vector<std::string> compatible_ids;
  std::string service;
  std::string driver;  // "{guid}\NNNN" under the class key
  std::string key() const { return std::string(kEnumKey) + "\\" + instance_id; }
};

// Every device instance of the tree, in the order of their instance ids.
std::vector<Device> devices();

struct Faults {
  bool class_devs = false;
  std::optional<unsigned> enum_fails_at;
  std::string property_fails;
  std::string remove_fails;
  bool copy_oem_inf = false;
  bool update_driver_fails = false;
  bool update_driver_reboot = false;
};
Faults faults();

std::string guid_text(const GUID& g);  // "{4D36E96C-E325-11CE-BFC1-08002BE10318}"
std::optional<GUID> parse_guid(const std::string& text);
bool same_guid(const GUID& a, const GUID& b);
extern const GUID kMediaClass;

// Removes a device as the class installer does: stops a present card (the
// kernel host removes its device), deletes its driver key under the class
// key and its instance key. False with the Windows error in *error.
bool remove_device(const Device& d, DWORD* error);

// Reads a REG_MULTI_SZ into its strings.
std::vector<std::string> split_multi_sz(const std::string& data);

}  // namespace setup
