// The MME driver's registrations, written by the package's installer
// (`simpc install`): the multimedia system's driver lists and the
// media-class driver keys. The uninstaller removes exactly these.
#include <windows.h>
#include <winreg.h>

#include <stdexcept>
#include <cstdio>
#include <string>

#include "commands.h"
#include "unique_key.h"

namespace {

constexpr const char* kDriver = "quenlink.dll";
constexpr const char* kDrivers32 = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
constexpr const char* kUserInstallable = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Userinstallable.drivers";
constexpr const char* kMediaClass =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96C-E325-11CE-BFC1-08002BE10318}";
constexpr int kMediaKeys = 50;  // 0000 to 0049

advapi::UniqueKey create(const std::string& path) {
  advapi::UniqueKey key;
  LONG e = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
  if (e != ERROR_SUCCESS) throw std::runtime_error("cannot create HKLM\\" + path + " (error " + std::to_string(e) + ")");
  return key;
}

void set_text(HKEY key, const std::string& name, const std::string& value) {
  LONG e = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  if (e != ERROR_SUCCESS) throw std::runtime_error("cannot set " + name + " (error " + std::to_string(e) + ")");
}

bool has_value(HKEY key, const std::string& name, std::string* data = nullptr) {
  char buffer[256] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return false;
  if (data) *data = buffer;
  return true;
}

// "wave" when free, else the first numbered value ("wave1", "wave2", ...)
// that does not exist; nothing when one already names the driver.
void register_in(HKEY key, const std::string& base) {
  for (int n = 0;; ++n) {
    std::string name = n == 0 ? base : base + std::to_string(n);
    std::string data;
    if (!has_value(key, name, &data)) {
      set_text(key, name, kDriver);
      return;
    }
    if (data == kDriver) return;
  }
}

}  // namespace

namespace simpc {

std::string install_mme_driver_registrations() {
  {
    advapi::UniqueKey drivers = create(kDrivers32);
    register_in(drivers.get(), "wave");
    register_in(drivers.get(), "midi");
  }
  register_in(create(kUserInstallable).get(), "wave");

  // The media class's first free driver key holds the driver's wave and MIDI entries.
  int slot = 0;
  {
    advapi::UniqueKey media = create(kMediaClass);
    for (; slot < kMediaKeys; ++slot) {
      char name[8];
      std::snprintf(name, sizeof name, "%04d", slot);
      advapi::UniqueKey existing;
      if (RegOpenKeyExA(media.get(), name, 0, KEY_READ, existing.put()) != ERROR_SUCCESS) break;
    }
  }
  if (slot == kMediaKeys) throw std::runtime_error("no free media-class key for the audio driver");
  char instance[8];
  std::snprintf(instance, sizeof instance, "%04d", slot);
  for (const char* kind : {"wave", "midi"}) {
    advapi::UniqueKey key = create(std::string(kMediaClass) + "\\" + instance + "\\Drivers\\" + kind + "\\" + kDriver);
    set_text(key.get(), "Driver", kDriver);
    set_text(key.get(), "Description", "Quenalto Audio");
  }
  return std::string(kMediaClass) + "\\" + instance;
}

}  // namespace simpc
