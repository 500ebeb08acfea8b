#include "device_tree.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "kernel_control.h"
#include "machine.h"

namespace setup {

const GUID kMediaClass = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

namespace {

std::vector<std::string> subkeys(HKEY parent, const std::string& path) {
  std::vector<std::string> out;
  HKEY key;
  if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(name, length);
  }
  RegCloseKey(key);
  return out;
}

std::optional<std::string> query(HKEY key, const char* name, DWORD* type_out = nullptr) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::string data(size, '\0');
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  data.resize(size);
  if (type_out) *type_out = type;
  return data;
}

std::string text_value(HKEY key, const char* name) {
  auto v = query(key, name);
  if (!v) return {};
  return std::string(v->c_str());
}

// "slot N HWID SERVICE STATE" lines of the kernel host: the instance ids of the cards on its bus now.
std::vector<std::pair<std::string, unsigned>> present_instances() {
  std::vector<std::pair<std::string, unsigned>> out;
  auto answer = ntos::kernel_control("devices");
  if (!answer) return out;
  std::istringstream lines(answer->text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word, hardware_id;
    unsigned slot = 0;
    if (!(words >> word >> slot >> hardware_id) || word != "slot") continue;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "\\3&0&0&%02X", slot << 3);
    out.emplace_back(hardware_id + suffix, slot);
  }
  return out;
}

std::string setting(const machine::Ini& ini, const char* key) {
  return ini.get_or("setup faults", key, "");
}

}  // namespace

std::vector<std::string> split_multi_sz(const std::string& data) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < data.size()) {
    size_t end = data.find('\0', at);
    if (end == std::string::npos) end = data.size();
    if (end == at) break;
    out.push_back(data.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::string guid_text(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::optional<GUID> parse_guid(const std::string& text) {
  unsigned d1, d2, d3, b[8];
  if (text.size() != 38 ||
      std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                  &b[4], &b[5], &b[6], &b[7]) != 11)
    return std::nullopt;
  GUID g{d1, static_cast<WORD>(d2), static_cast<WORD>(d3), {}};
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(b[i]);
  return g;
}

bool same_guid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<Device> devices() {
  auto present = present_instances();
  std::vector<Device> out;
  for (const auto& enumerator : subkeys(HKEY_LOCAL_MACHINE, kEnumKey))
    for (const auto& device : subkeys(HKEY_LOCAL_MACHINE, std::string(kEnumKey) + "\\" + enumerator))
      for (const auto& instance :
           subkeys(HKEY_LOCAL_MACHINE, std::string(kEnumKey) + "\\" + enumerator + "\\" + device)) {
        Device d;
        d.instance_id = enumerator + "\\" + device + "\\" + instance;
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, d.key().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        DWORD type = 0;
        if (auto ids = query(key, "HardwareID", &type); ids && type == REG_MULTI_SZ) d.hardware_ids = split_multi_sz(*ids);
        if (auto ids = query(key, "CompatibleIDs", &type); ids && type == REG_MULTI_SZ) d.compatible_ids = split_multi_sz(*ids);
        d.class_guid = parse_guid(text_value(key, "ClassGUID"));
        d.service = text_value(key, "Service");
        d.driver = text_value(key, "Driver");
        RegCloseKey(key);
        for (const auto& [id, slot] : present)
          if (machine::iequals(id, d.instance_id)) {
            d.present = true;
            d.slot = slot;
          }
        out.push_back(std::move(d));
      }
  std::sort(out.begin(), out.end(),
            [](const Device& a, const Device& b) { return machine::lower(a.instance_id) < machine::lower(b.instance_id); });
  return out;
}

Faults faults() {
  Faults f;
  auto file = machine::root() / "machine.ini";
  machine::Ini ini;
  try {
    ini = machine::Ini::load(file);
  } catch (const std::exception&) {
    return f;
  }
  f.class_devs = machine::iequals(setting(ini, "class_devs"), "fail");
  if (auto k = setting(ini, "enum_fails_at"); !k.empty()) f.enum_fails_at = static_cast<unsigned>(std::stoul(k));
  f.property_fails = setting(ini, "property_fails");
  f.remove_fails = setting(ini, "remove_fails");
  f.copy_oem_inf = machine::iequals(setting(ini, "copy_oem_inf"), "fail");
  std::string update = setting(ini, "update_driver");
  f.update_driver_fails = machine::iequals(update, "fail");
  f.update_driver_reboot = machine::iequals(update, "reboot");
  return f;
}

bool remove_device(const Device& d, DWORD* error) {
  if (d.present && d.slot) {
    // The card stops now; the kernel host keeps it on its bus without a driver.
    auto answer = ntos::kernel_control("remove " + std::to_string(*d.slot));
    if (answer && answer->status < 0 && answer->text.find("removed") == std::string::npos &&
        answer->text.find("no driver") == std::string::npos) {
      machine::log("setupapi", "the kernel host did not remove " + d.instance_id + ": " + answer->text);
    }
  }
  if (!d.driver.empty()) SHDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kClassKey) + "\\" + d.driver).c_str());
  DWORD e = SHDeleteKeyA(HKEY_LOCAL_MACHINE, d.key().c_str());
  if (e != ERROR_SUCCESS) {
    *error = e;
    return false;
  }
  return true;
}

}  // namespace setup
