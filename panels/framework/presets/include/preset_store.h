// The panels' preset store: named presets of mixer settings kept in the
// registry under HKLM "SOFTWARE\Quenalto\Presets\<device>\<type>", and the
// value strings that capture a card's controls and panel states and write
// them back. What differs between panels (device keys, types, the groups of
// a value, default names) is data the panel passes in.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "unique_key.h"

namespace presets {

inline constexpr char kPresetsRoot[] = "SOFTWARE\\Quenalto\\Presets\\";
inline constexpr char kCountValue[] = "NOFPresets";
inline constexpr int kMaxPresets = 100;      // per type, in the dialog
inline constexpr int kMaxTypedName = 17;     // characters typed into the dialog's edit
inline constexpr size_t kMaxValueText = 999; // characters of one value string

// Every device key of the store, in the order the export writes them.
extern const std::vector<std::string> kDeviceKeys;
// Every type key, in the order the export writes them.
extern const std::vector<std::string> kTypeKeys;

// "Presets" + i and "Presets" + i + "Value".
std::string PresetNameKey(int i);
std::string PresetValueKey(int i);

// "SOFTWARE\Quenalto\Presets\" + device (+ "\" + type).
std::string DeviceKeyPath(std::string_view device);
std::string TypeKeyPath(std::string_view device, std::string_view type);

// Where the store's messages go: a text and its caption.
using MessageSink = std::function<void(const std::string& text, const std::string& caption)>;

inline constexpr char kSearchCaption[] = "Seaching of Presets records";
inline constexpr char kStructureFailed[] = "The structure of registry is failed";

// One open key of HKEY_LOCAL_MACHINE, closed with the object.
class RegistryKey {
 public:
  RegistryKey() = default;

  static RegistryKey Open(const std::string& path);    // an existing key, or a closed object
  static RegistryKey Create(const std::string& path);  // opened or made

  bool is_open() const { return static_cast<bool>(key_); }
  HKEY handle() const { return key_.get(); }
  void Close() { key_.reset(); }

  // "NOFPresets", as stored (no clamping); nullopt when it cannot be read.
  std::optional<int> ReadCount() const;
  bool WriteCount(int n) const;
  // A value as text, whatever its registry type, without terminating zeros.
  std::optional<std::string> ReadText(const std::string& name) const;
  // A string written with its terminating zero, as REG_SZ or REG_EXPAND_SZ.
  bool WriteText(const std::string& name, const std::string& text, DWORD type = REG_SZ) const;
  bool DeleteValue(const std::string& name) const;

 private:
  advapi::UniqueKey key_;
};

// True when one of "Presets0" .. "Presets" + (n - 1) of the key equals the
// name. An entry that cannot be read shows kStructureFailed and does not match.
bool FindPresetName(const RegistryKey& key, const std::string& name, int n, const MessageSink& message);

// The index of the first entry of the type key whose name equals the name,
// or -1 (also when the key is missing).
int FindPresetInRegistry(const std::string& name, const std::string& type_key_path, const MessageSink& message);

// A type key and the name its entry 0 must have.
struct DefaultPreset {
  std::string type;
  std::string name;
};
// True when, for every pair, the type key under the device opens, its
// "NOFPresets" is not zero and its "Presets0" equals the default name.
bool HaveDefaultPresets(std::string_view device, const std::vector<DefaultPreset>& defaults);

}  // namespace presets
