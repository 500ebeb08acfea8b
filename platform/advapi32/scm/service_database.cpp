/*
 * Turns service definitions into registry values and back, reading the registry afresh on each
 * call. Reads go through helpers that treat a value of the wrong type as absent, and read_service
 * then fills in defaults. Writes are checked as a complete configuration before the first value is
 * touched: create_service checks what it was given, change_service the stored configuration merged
 * with the change. Registry keys opened on the way are held in a Key, so early returns close them.
 */
#include "service_database.h"

#include <windows.h>
#include <winsvc.h>

#include <cstring>

#include "account.h"
#include "machine.h"

namespace scm {
namespace {

// Owns one open registry key and closes it when the scope ends, so functions can return from the
// middle. Copying is deleted because two owners would close the same handle twice.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &h_; }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

std::string key_path(const std::string& name) { return std::string(kServicesKey) + "\\" + name; }

std::optional<DWORD> read_dword(HKEY key, const char* value) {
  DWORD type = 0, data = 0, size = sizeof data;
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof data)
    return std::nullopt;
  return data;
}

// Asks for the length first, then fetches the bytes. A value that grew between the two calls fails
// the second and counts as absent; one that shrank is cut to size by the final resize. An empty
// value yields an empty string, not nullopt.
std::optional<std::string> read_bytes(HKEY key, const char* value, DWORD* type_out) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::string data(size, '\0');
  if (size && RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  data.resize(size);
  if (type_out) *type_out = type;
  return data;
}

std::string read_string(HKEY key, const char* value) {
  DWORD type = 0;
  auto data = read_bytes(key, value, &type);
  if (!data || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  // The stored length normally counts the terminator, but a value may lack one: the four bytes
  // "abc\0" and the three bytes "abc" both give "abc".
  size_t nul = data->find('\0');
  return nul == std::string::npos ? *data : data->substr(0, nul);
}

std::vector<std::string> read_multi(HKEY key, const char* value) {
  DWORD type = 0;
  auto data = read_bytes(key, value, &type);
  std::vector<std::string> out;
  if (!data || type != REG_MULTI_SZ) return out;
  // For "A\0B\0\0" the loop takes A at 0 and B at 2, then finds a NUL at 4 itself, the empty
  // string that ends the list. A missing final NUL is tolerated.
  size_t at = 0;
  while (at < data->size()) {
    size_t nul = data->find('\0', at);
    if (nul == std::string::npos) nul = data->size();
    if (nul == at) break;
    out.push_back(data->substr(at, nul - at));
    at = nul + 1;
  }
  return out;
}

LONG write_dword(HKEY key, const char* value, DWORD data) {
  return RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

LONG write_string(HKEY key, const char* value, const std::string& data, DWORD type = REG_SZ) {
  return RegSetValueExA(key, value, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>(data.size() + 1));
}

LONG write_multi(HKEY key, const char* value, const std::vector<std::string>& items) {
  std::string data;
  for (const auto& i : items) data += i + '\0';
  // The extra NUL closes the list: A and B become the five bytes A, NUL, B, NUL, NUL, and no items
  // become a single NUL.
  data += '\0';
  return RegSetValueExA(key, value, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size()));
}

bool is_win32(DWORD type) { return (type & SERVICE_WIN32) != 0; }

LONG delete_tree(HKEY parent, const std::string& sub) {
  Key key;
  LONG r = RegOpenKeyExA(parent, sub.c_str(), 0, KEY_ALL_ACCESS, key.out());
  if (r != ERROR_SUCCESS) return r;
  for (;;) {
    char child[256];
    DWORD size = sizeof child;
    // Index 0 each time, because deleting a child moves the next one down to it; counting up would
    // skip keys. Children go first, as RegDeleteKeyA refuses a key that still has subkeys.
    if (RegEnumKeyExA(key.get(), 0, child, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    r = delete_tree(key.get(), child);
    if (r != ERROR_SUCCESS) return r;
  }
  return RegDeleteKeyA(parent, sub.c_str());
}

}  // namespace

std::optional<ServiceConfig> read_service(const std::string& name, DWORD* error) {
  *error = ERROR_SERVICE_DOES_NOT_EXIST;
  // A separator would make the name reach into a subkey of some service instead of naming a key
  // directly under Services.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos) return std::nullopt;
  Key key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path(name).c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
    return std::nullopt;
  auto type = read_dword(key.get(), "Type");
  if (!type) return std::nullopt;
  ServiceConfig c;
  c.name = name;
  for (const auto& stored : service_names())  // the key's own spelling
    if (machine::iequals(stored, name)) c.name = stored;
  c.type = *type;
  c.start = read_dword(key.get(), "Start").value_or(SERVICE_DEMAND_START);
  c.error_control = read_dword(key.get(), "ErrorControl").value_or(SERVICE_ERROR_NORMAL);
  c.image_path = read_string(key.get(), "ImagePath");
  c.display_name = read_string(key.get(), "DisplayName");
  c.object_name = read_string(key.get(), "ObjectName");
  c.group = read_string(key.get(), "Group");
  c.dependencies = read_multi(key.get(), "DependOnService");
  *error = ERROR_SUCCESS;
  return c;
}

std::vector<std::string> service_names() {
  std::vector<std::string> names;
  Key key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

DWORD check_config(const ServiceConfig& c) {
  // The type is compared for equality once the interactive flag is removed, so exactly one kind
  // must be set: 0x110 becomes 0x10 and passes, while 0x30, own and shared process together, is
  // refused.
  DWORD base = c.type & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS);
  bool driver = base == SERVICE_KERNEL_DRIVER || base == SERVICE_FILE_SYSTEM_DRIVER;
  bool win32 = base == SERVICE_WIN32_OWN_PROCESS || base == SERVICE_WIN32_SHARE_PROCESS;
  if (!driver && !win32) return ERROR_INVALID_PARAMETER;
  if (driver && (c.type & SERVICE_INTERACTIVE_PROCESS)) return ERROR_INVALID_PARAMETER;
  // Start runs from 0 (boot) to 4 (disabled), but 0 and 1 are for drivers, so a Win32 service
  // needs at least 2.
  if (c.start > SERVICE_DISABLED || (win32 && c.start < SERVICE_AUTO_START)) return ERROR_INVALID_PARAMETER;
  if (c.error_control > SERVICE_ERROR_CRITICAL) return ERROR_INVALID_PARAMETER;
  if (c.image_path.empty()) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

DWORD create_service(const ServiceConfig& c) {
  if (DWORD e = check_config(c)) return e;
  DWORD error;
  if (read_service(c.name, &error)) return ERROR_SERVICE_EXISTS;
  Key key;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_path(c.name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(),
                      &disposition) != ERROR_SUCCESS)
    return ERROR_ACCESS_DENIED;
  // r carries the first failure forward: the later writes are skipped and its code is returned.
  LONG r = write_dword(key.get(), "Type", c.type);
  if (!r) r = write_dword(key.get(), "Start", c.start);
  if (!r) r = write_dword(key.get(), "ErrorControl", c.error_control);
  if (!r) r = write_string(key.get(), "ImagePath", c.image_path, REG_EXPAND_SZ);
  if (!r) r = write_string(key.get(), "DisplayName", c.display_name.empty() ? c.name : c.display_name);
  // Only Win32 services get an account here; an object_name given for a driver is not stored.
  if (!r && is_win32(c.type)) r = write_string(key.get(), "ObjectName", c.object_name.empty() ? "LocalSystem" : c.object_name);
  if (!r && !c.group.empty()) r = write_string(key.get(), "Group", c.group);
  if (!r && !c.dependencies.empty()) r = write_multi(key.get(), "DependOnService", c.dependencies);
  return r == ERROR_SUCCESS ? ERROR_SUCCESS : static_cast<DWORD>(r);
}

DWORD change_service(const std::string& name, const ConfigChange& change) {
  DWORD error;
  auto current = read_service(name, &error);
  if (!current) return error;
  ServiceConfig next = *current;
  if (change.type != SERVICE_NO_CHANGE) next.type = change.type;
  if (change.start != SERVICE_NO_CHANGE) next.start = change.start;
  if (change.error_control != SERVICE_NO_CHANGE) next.error_control = change.error_control;
  if (change.image_path) next.image_path = *change.image_path;
  // Judges the merged result, so a change that looks valid by itself can be refused: giving a
  // driver with start 0 the type 0x10 fails unless start is raised to 2 or more as well.
  if (DWORD e = check_config(next)) return e;
  Key key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path(name).c_str(), 0, KEY_ALL_ACCESS, key.out()) != ERROR_SUCCESS)
    return ERROR_SERVICE_DOES_NOT_EXIST;
  LONG r = ERROR_SUCCESS;
  // Writes just what was asked for, so defaults that read_service supplied for absent values are
  // not stored.
  if (change.type != SERVICE_NO_CHANGE) r = write_dword(key.get(), "Type", next.type);
  if (!r && change.start != SERVICE_NO_CHANGE) r = write_dword(key.get(), "Start", next.start);
  if (!r && change.error_control != SERVICE_NO_CHANGE) r = write_dword(key.get(), "ErrorControl", next.error_control);
  if (!r && change.image_path) r = write_string(key.get(), "ImagePath", *change.image_path, REG_EXPAND_SZ);
  if (!r && change.display_name) r = write_string(key.get(), "DisplayName", *change.display_name);
  if (!r && change.object_name) r = write_string(key.get(), "ObjectName", *change.object_name);
  if (!r && change.group) r = write_string(key.get(), "Group", *change.group);
  if (!r && change.dependencies) r = write_multi(key.get(), "DependOnService", *change.dependencies);
  return static_cast<DWORD>(r);
}

DWORD delete_service(const std::string& name) {
  LONG r = delete_tree(HKEY_LOCAL_MACHINE, key_path(name));
  return r == ERROR_FILE_NOT_FOUND ? ERROR_SERVICE_DOES_NOT_EXIST : static_cast<DWORD>(r);
}

std::string account_of(const ServiceConfig& c) {
  if (c.object_name.empty() || machine::iequals(c.object_name, "LocalSystem") ||
      machine::iequals(c.object_name, ".\\LocalSystem"))
    return machine::kSystemAccount;
  return c.object_name;
}

}  // namespace scm
