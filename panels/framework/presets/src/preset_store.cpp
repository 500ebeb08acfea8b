/*
 * Keeps presets in the Windows registry under HKEY_LOCAL_MACHINE, with one key per device and
 * preset type. Such a key holds a count and, for entries 0 to count - 1, a name value and a text
 * value whose value names are built here from the index. RegistryKey wraps one handle; when
 * opening fails it is empty, and its reads then give nullopt and its writes false. The searches go
 * by the count, so entries beyond it are not found.
 */
#include "preset_store.h"

namespace presets {

// The trailing blank of the first key belongs to it: ExpectedSeparators compares whole strings,
// and without the blank the device would match no row.
const std::vector<std::string> kDeviceKeys = {"Quen Alto ", "Mira",      "Quen Alto+", "Mira v2",
                                              "Vir Duo",    "Quen Sola", "Kappa",      "Nova_A"};
// ExpectedSeparators uses a type's position here as its column, so a change of order must be made
// in its rows too.
const std::vector<std::string> kTypeKeys = {"General Presets", "Routing Presets", "Compressor Presets",
                                            "EQ Presets",      "Reverb Presets",  "PatchBay Presets"};

std::string PresetNameKey(int i) { return "Presets" + std::to_string(i); }
std::string PresetValueKey(int i) { return PresetNameKey(i) + "Value"; }

std::string DeviceKeyPath(std::string_view device) { return std::string(kPresetsRoot) + std::string(device); }
std::string TypeKeyPath(std::string_view device, std::string_view type) {
  return DeviceKeyPath(device) + "\\" + std::string(type);
}

RegistryKey RegistryKey::Open(const std::string& path) {
  RegistryKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, key.key_.put()) != ERROR_SUCCESS) return {};
  return key;
}

RegistryKey RegistryKey::Create(const std::string& path) {
  RegistryKey key;
  // An existing key is opened with its values kept, so this also serves a store that is already
  // filled.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.key_.put(),
                      nullptr) != ERROR_SUCCESS)
    return {};
  return key;
}

std::optional<int> RegistryKey::ReadCount() const {
  if (!key_) return std::nullopt;
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExA(key_.get(), kCountValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    return std::nullopt;
  // A shorter value passes the query with a smaller size and is refused here; a longer one has
  // already failed with ERROR_MORE_DATA.
  if (size != sizeof value) return std::nullopt;
  return static_cast<int>(value);
}

bool RegistryKey::WriteCount(int n) const {
  if (!key_) return false;
  DWORD value = static_cast<DWORD>(n);
  return RegSetValueExA(key_.get(), kCountValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

std::optional<std::string> RegistryKey::ReadText(const std::string& name) const {
  if (!key_) return std::nullopt;
  // The value's size may change between the two calls; ask again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::string text(size, '\0');
    LONG e = RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    if (e == ERROR_MORE_DATA) continue;
    if (e != ERROR_SUCCESS) return std::nullopt;
    text.resize(size);
    // Text ends at its first terminating zero.
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
  }
  return std::nullopt;
}

bool RegistryKey::WriteText(const std::string& name, const std::string& text, DWORD type) const {
  if (!key_) return false;
  // The extra byte stores the terminating zero, so "A" takes two bytes; ReadText cuts it off
  // again.
  return RegSetValueExA(key_.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool RegistryKey::DeleteValue(const std::string& name) const {
  return key_ && RegDeleteValueA(key_.get(), name.c_str()) == ERROR_SUCCESS;
}

namespace {

// The index of the first of entries 0 .. n - 1 named `name`, or -1.
int FindEntry(const RegistryKey& key, const std::string& name, int n, const MessageSink& message) {
  for (int i = 0; i < n; ++i) {
    auto stored = key.ReadText(PresetNameKey(i));
    if (!stored) {
      // A gap is reported and passed over, so with n = 3 and entry 1 unreadable, entry 2 can still
      // match.
      if (message) message(kStructureFailed, kSearchCaption);
      continue;
    }
    if (*stored == name) return i;
  }
  return -1;
}

}  // namespace

bool FindPresetName(const RegistryKey& key, const std::string& name, int n, const MessageSink& message) {
  return FindEntry(key, name, n, message) >= 0;
}

// Gives -1 for a missing key as well as for an absent name; an unreadable count is taken as 0
// entries.
int FindPresetInRegistry(const std::string& name, const std::string& type_key_path, const MessageSink& message) {
  RegistryKey key = RegistryKey::Open(type_key_path);
  if (!key.is_open()) return -1;
  return FindEntry(key, name, key.ReadCount().value_or(0), message);
}

// Looks at entry 0 of each type only: a default name stored further down does not count. An empty
// list of defaults gives true.
bool HaveDefaultPresets(std::string_view device, const std::vector<DefaultPreset>& defaults) {
  for (const auto& d : defaults) {
    RegistryKey key = RegistryKey::Open(TypeKeyPath(device, d.type));
    if (!key.is_open()) return false;
    auto n = key.ReadCount();
    if (!n || *n == 0) return false;
    auto name = key.ReadText(PresetNameKey(0));
    if (!name || *name != d.name) return false;
  }
  return true;
}

}  // namespace presets
