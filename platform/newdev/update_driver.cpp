// UpdateDriverForPlugAndPlayDevicesW: installs the driver an INF names for a
// hardware id on every present device whose hardware or compatible ids hold
// it (ignoring case, as Windows does): the INF's files are copied, its
// services entered, a driver key made under the device class, and the
// device instance bound to the service. A card whose driver can be started
// now is started by the kernel host; otherwise a restart is needed.
#include <newdev.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "device_tree.h"
#include "found_new_hardware.h"
#include "handles.h"
#include "inf_file.h"
#include "inf_store.h"
#include "kernel_control.h"
#include "machine.h"
#include "paths.h"
#include "wide.h"

namespace {

using setup::InfFile;

// The size handed to the registry counts the terminating null, which string value types are
// expected to include.
LONG set_string(HKEY key, const std::string& name, const std::string& value, DWORD type = REG_SZ) {
  return RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
}

LONG set_dword(HKEY key, const std::string& name, DWORD value) {
  return RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Base 0 lets the prefix choose the radix: "0x10" gives 16, "010" gives 8 and "10" gives 10. Empty
// or non-numeric text makes stoul throw and reads as 0, so a field left out of the INF counts as
// 0.
DWORD number(const std::string& text) {
  try {
    return static_cast<DWORD>(std::stoul(text, nullptr, 0));
  } catch (const std::exception&) {
    return 0;
  }
}

// ServiceBinary names its folder by a directory id: "%12%\quenphys.sys".
std::string image_path_of(const std::string& binary) {
  // For "%12%\quenphys.sys" the cut is at 4, the id becomes "12" and the rest, "\quenphys.sys",
  // keeps its backslash, so it can be appended to the folder as it is. Text without a backslash,
  // or with an id that has no folder, comes back unchanged.
  size_t cut = binary.find('\\');
  if (cut != std::string::npos) {
    std::string dirid = binary.substr(0, cut);
    if (dirid.size() > 2 && dirid.front() == '%' && dirid.back() == '%') dirid = dirid.substr(1, dirid.size() - 2);
    if (auto folder = setup::directory_of_id(dirid, "")) return *folder + binary.substr(cut);
  }
  return binary;
}

// CopyFiles: each file of each named file list goes to the list's
// destination folder ([DestinationDirs], else DefaultDestDir).
bool copy_files(const InfFile& inf, const std::string& section, const std::string& source, DWORD* error) {
  // Stops at the first file that cannot be copied and leaves those already copied in place; *error
  // is set only when false is returned.
  for (const auto& line : inf.lines(section)) {
    if (!machine::iequals(line.key, "CopyFiles")) continue;
    for (const auto& list : line.fields) {
      std::string dirid = inf.value("DestinationDirs", list);
      std::vector<std::string> dest_fields;
      // A list without its own DestinationDirs entry falls back to DefaultDestDir. All lines are
      // walked, so if a key occurs twice the last one counts.
      for (const auto& d : inf.lines("DestinationDirs"))
        if (machine::iequals(d.key, dirid.empty() ? "DefaultDestDir" : list)) dest_fields = d.fields;
      if (dest_fields.empty()) {
        *error = ERROR_INVALID_DATA;
        return false;
      }
      auto folder = setup::directory_of_id(dest_fields[0], dest_fields.size() > 1 ? dest_fields[1] : "");
      if (!folder) {
        *error = ERROR_INVALID_DATA;
        return false;
      }
      for (const auto& file : inf.lines(list)) {
        if (file.fields.empty() || file.fields[0].empty()) continue;
        std::string target = *folder + "\\" + file.fields[0];
        // An entry is "target" or "target,source": "a.sys,b.sys" reads b.sys from the source
        // folder and writes it as a.sys, while "a.sys" alone uses one name for both.
        std::string from = source + "\\" + (file.fields.size() > 1 && !file.fields[1].empty() ? file.fields[1] : file.fields[0]);
        // FALSE lets the copy overwrite a file of the same name, so a driver can be installed
        // again. The error code is fetched before logging, which might change it.
        if (!CopyFileA(from.c_str(), target.c_str(), FALSE)) {
          *error = GetLastError();
          machine::log("setupapi", "cannot copy " + from + " to " + target);
          return false;
        }
      }
    }
  }
  return true;
}

// HKR stands for the driver key the caller has open and the others are predefined handles, so
// nothing is opened here that would need closing. An unknown root gives nullptr, and add_registry
// skips that entry.
HKEY open_root(const std::string& name, HKEY driver_key) {
  if (machine::iequals(name, "HKR")) return driver_key;
  if (machine::iequals(name, "HKLM")) return HKEY_LOCAL_MACHINE;
  if (machine::iequals(name, "HKCR")) return HKEY_CLASSES_ROOT;
  if (machine::iequals(name, "HKCU")) return HKEY_CURRENT_USER;
  return nullptr;
}

// AddReg lines: root, subkey, value name, flags, value.
bool add_registry(const InfFile& inf, const std::string& section, HKEY driver_key, DWORD* error) {
  for (const auto& line : inf.lines(section)) {
    if (!machine::iequals(line.key, "AddReg")) continue;
    for (const auto& list : line.fields)
      for (const auto& entry : inf.lines(list)) {
        std::vector<std::string> f = entry.fields;
        // If the parser split off a key, it goes back in front, so that f[0] is the root in either
        // case.
        if (!entry.key.empty()) f.insert(f.begin(), entry.key);
        // Padding to five fields makes f[1] to f[4] readable for short entries; longer entries
        // keep their extra fields, which the multi-string case needs.
        f.resize(std::max<size_t>(f.size(), 5));
        HKEY root = open_root(f[0], driver_key);
        if (!root) continue;
        HKEY key;
        LONG e = RegCreateKeyExA(root, f[1].empty() ? nullptr : f[1].c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr);
        if (e != ERROR_SUCCESS) {
          *error = static_cast<DWORD>(e);
          return false;
        }
        DWORD flags = number(f[3]);
        // An entry with neither value name nor data only creates its key. A name without data
        // still writes an empty value, and data without a name sets the key's default value.
        if (!f[2].empty() || !f[4].empty()) {
          // The two-bit test must come first: 0x00010001 also contains 0x00010000 and would
          // otherwise be written as a multi-string.
          if ((flags & 0x00010001) == 0x00010001)
            e = set_dword(key, f[2], number(f[4]));
          else if (flags & 0x00010000) {
            std::string multi;
            // Fields from the fifth on each become one null-terminated string, and one more null
            // ends the list: "a" and "b" make a, null, b, null, null, which is 5 bytes.
            for (size_t i = 4; i < f.size(); ++i) multi += f[i] + '\0';
            multi += '\0';
            e = RegSetValueExA(key, f[2].c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi.data()),
                               static_cast<DWORD>(multi.size()));
          } else {
            e = set_string(key, f[2], f[4], (flags & 0x00020000) ? REG_EXPAND_SZ : REG_SZ);
          }
        }
        // The driver key belongs to install_on, which closes it after this call, so a handle equal
        // to the root is left open. The result of the write is looked at only afterwards, so a
        // failure does not leak the key.
        if (key != root) RegCloseKey(key);
        if (e != ERROR_SUCCESS) {
          *error = static_cast<DWORD>(e);
          return false;
        }
      }
  }
  return true;
}

// The .Services section: AddService = name, flags, section. Returns the
// service that drives the device (flag 2), or the first one.
bool add_services(const InfFile& inf, const std::string& section, std::string* function_driver, DWORD* error) {
  for (const auto& line : inf.lines(section + ".Services")) {
    if (!machine::iequals(line.key, "AddService") || line.fields.size() < 3) continue;
    const std::string& name = line.fields[0];
    const std::string& detail = line.fields[2];
    HKEY key;
    // Creating a key that exists just opens it, so installing again overwrites the values of the
    // service already entered.
    LONG e = RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(setup::kServicesKey) + "\\" + name).c_str(), 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (e != ERROR_SUCCESS) {
      *error = static_cast<DWORD>(e);
      return false;
    }
    set_dword(key, "Type", number(inf.value(detail, "ServiceType")));
    set_dword(key, "Start", number(inf.value(detail, "StartType")));
    set_dword(key, "ErrorControl", number(inf.value(detail, "ErrorControl")));
    set_string(key, "ImagePath", image_path_of(inf.value(detail, "ServiceBinary")), REG_EXPAND_SZ);
    if (auto display = inf.value(detail, "DisplayName"); !display.empty()) set_string(key, "DisplayName", display);
    RegCloseKey(key);
    // The first service is taken provisionally and a later one with flag 2 replaces it: with flags
    // 0 then 2, the second name is returned. With no AddService line the name stays empty and the
    // call still succeeds.
    if ((number(line.fields[1]) & 2) || function_driver->empty()) *function_driver = name;
  }
  return true;
}

// The first free "NNNN" under the class key.
std::optional<std::string> new_driver_key(const std::string& class_guid) {
  std::string base = std::string(setup::kClassKey) + "\\" + class_guid;
  // A name that cannot be opened counts as free: with 0000 and 0001 there, the answer is "0002".
  // The key is not created here but by install_on, so two calls without a creation between them
  // give the same name.
  for (int n = 0; n < 10000; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "%04d", n);
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (base + "\\" + name).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      continue;
    }
    return std::string(name);
  }
  return std::nullopt;
}

// The driver key is filled first and the device instance bound last, so a failing AddReg entry
// leaves the device's own values as they were.
bool install_on(const setup::Device& device, const InfFile& inf, const setup::InfModel& model,
                const std::string& inf_path, const std::string& service, DWORD* error) {
  std::string class_guid = inf.value("Version", "ClassGuid");
  std::string class_name = inf.value("Version", "Class");
  // A device reinstalled keeps its driver key.
  std::string driver = device.driver;
  // rfind from position 0 is a prefix test. A driver value that begins with the INF's class GUID
  // is kept with its number; one under another class is replaced by a new key in the right class.
  if (driver.empty() || machine::lower(driver).rfind(machine::lower(class_guid), 0) != 0) {
    auto n = new_driver_key(class_guid);
    if (!n) {
      *error = ERROR_GEN_FAILURE;
      return false;
    }
    driver = class_guid + "\\" + *n;
  }
  HKEY key;
  LONG e = RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(setup::kClassKey) + "\\" + driver).c_str(), 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (e != ERROR_SUCCESS) {
    *error = static_cast<DWORD>(e);
    return false;
  }
  // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
  // taken as the name.
  std::string inf_name = inf_path.substr(inf_path.find_last_of('\\') + 1);
  set_string(key, "DriverDesc", model.description);
  set_string(key, "ProviderName", inf.value("Version", "Provider"));
  set_string(key, "InfPath", inf_name);
  set_string(key, "InfSection", model.install_section);
  set_string(key, "MatchingDeviceId", model.matching_id);
  bool ok = add_registry(inf, model.install_section, key, error);
  RegCloseKey(key);
  if (!ok) return false;

  // Opened, not created: the device instance must already be in the registry, or the installation
  // fails here.
  e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, device.key().c_str(), 0, KEY_ALL_ACCESS, &key);
  if (e != ERROR_SUCCESS) {
    *error = static_cast<DWORD>(e);
    return false;
  }
  set_string(key, "Service", service);
  set_string(key, "ClassGUID", class_guid);
  set_string(key, "Class", class_name);
  set_string(key, "Driver", driver);
  set_string(key, "DeviceDesc", model.description);
  set_string(key, "Mfg", model.manufacturer);
  RegCloseKey(key);
  return true;
}

// Starts the card with its new driver now; false when that needs a restart.
bool start_now(const setup::Device& device) {
  if (!device.slot) return false;
  std::string slot = std::to_string(*device.slot);
  auto devices = ntos::kernel_control("devices");
  if (!devices) return false;
  bool running = false;
  std::istringstream lines(devices->text);
  // The space after the number keeps slot 1 from matching the line of slot 12. A slot that is not
  // listed counts as not running, and goes straight to "add".
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("slot " + slot + " ", 0) == 0) running = line.find(" started") != std::string::npos;
  if (running) {
    // The card's old driver must let go first; one that is in use keeps it until the restart.
    auto removed = ntos::kernel_control("remove " + slot);
    if (!removed || removed->status < 0) return false;
  }
  auto added = ntos::kernel_control("add " + slot);
  return added && added->status >= 0;
}

}  // namespace

using k32::fail;

extern "C" {

BOOL WINAPI UpdateDriverForPlugAndPlayDevicesW(HWND, LPCWSTR hardware_id, LPCWSTR inf_path, DWORD flags,
                                               PBOOL reboot) {
  if (!hardware_id || !*hardware_id || !inf_path) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (flags & ~(INSTALLFLAG_FORCE | INSTALLFLAG_READONLY | INSTALLFLAG_NONINTERACTIVE))
    return fail(ERROR_INVALID_FLAGS, FALSE);
  // Cleared early, so that the failures below leave the caller with FALSE and not an old value.
  if (reboot) *reboot = FALSE;
  std::string id = k32::narrow(hardware_id), path = k32::narrow(inf_path);
  DWORD error = 0;
  auto resolved = k32::resolve(path, &error);
  if (!resolved) return fail(error, FALSE);
  if (!resolved->exists) return fail(ERROR_FILE_NOT_FOUND, FALSE);
  auto inf = InfFile::load(resolved->host);
  if (!inf) return fail(ERROR_INVALID_DATA, FALSE);
  auto model = setup::find_model(*inf, {id});
  if (!model) return fail(ERROR_NO_DRIVER_SELECTED, FALSE);
  auto class_guid = setup::parse_guid(inf->value("Version", "ClassGuid"));
  if (!class_guid) return fail(ERROR_INVALID_CLASS, FALSE);

  std::vector<setup::Device> matching;
  for (auto& d : setup::devices()) {
    if (!d.present) continue;
    auto has = [&](const std::vector<std::string>& ids) {
      return std::any_of(ids.begin(), ids.end(), [&](const std::string& i) { return machine::iequals(i, id); });
    };
    if ((d.hardware_ids && has(*d.hardware_ids)) || has(d.compatible_ids)) matching.push_back(std::move(d));
  }
  if (matching.empty()) return fail(ERROR_NO_SUCH_DEVINST, FALSE);
  auto faults = setup::faults();
  // Up to here nothing on the machine has changed. From copy_files on, a failure returns at once
  // and undoes nothing, so devices handled earlier in the loop keep their new driver.
  if (faults.update_driver_fails) return fail(ERROR_GEN_FAILURE, FALSE);

  std::string source = setup::source_folder(resolved->windows);
  if (!copy_files(*inf, model->install_section, source, &error)) return fail(error, FALSE);
  std::string service;
  if (!add_services(*inf, model->install_section, &service, &error)) return fail(error, FALSE);
  bool restart = faults.update_driver_reboot;
  for (const auto& d : matching) {
    if (!install_on(d, *inf, *model, resolved->windows, service, &error)) return fail(error, FALSE);
    machine::log("setupapi", "installed " + service + " from " + resolved->windows + " on " + d.instance_id);
    // Once one device needs a restart, the remaining ones are still installed but no longer
    // started, since the restart will bring them up as well.
    if (!restart && !start_now(d)) restart = true;
  }
  if (reboot) *reboot = restart;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // extern "C"

namespace newdev {

std::string install_from_store(const std::string& instance_id, const std::vector<std::string>& device_ids) {
  std::vector<std::string> infs;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((std::string(setup::kInfFolder) + "\\oem*.inf").c_str(), &data);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        infs.push_back(std::string(setup::kInfFolder) + "\\" + data.cFileName);
    } while (FindNextFileA(h, &data));
    FindClose(h);
  }
  // Only the instance id is filled in. The empty driver value makes install_on take a new driver
  // key.
  setup::Device device;
  device.instance_id = instance_id;
  for (const auto& path : infs) {
    auto host = k32::host_path(path);
    auto inf = host ? InfFile::load(*host) : std::nullopt;
    auto model = inf ? setup::find_model(*inf, device_ids) : std::nullopt;
    // An INF that cannot be loaded, has no model for the ids or has no valid class GUID is passed
    // over, and the search goes on.
    if (!model || !setup::parse_guid(inf->value("Version", "ClassGuid"))) continue;
    DWORD error = 0;
    std::string service;
    // The order matters: add_services fills in the service name that install_on writes to the
    // device. The first failing step skips the rest and ends the whole search, so later INFs are
    // not tried.
    if (!copy_files(*inf, model->install_section, setup::source_folder(path), &error) ||
        !add_services(*inf, model->install_section, &service, &error) ||
        !install_on(device, *inf, *model, path, service, &error)) {
      machine::log("setupapi", "found new hardware " + instance_id + ": the driver of " + path +
                                   " could not be installed (error " + std::to_string(error) + ")");
      return {};
    }
    machine::log("setupapi", "found new hardware " + instance_id + ": installed " + service + " from " + path);
    return service;
  }
  return {};
}

}  // namespace newdev
