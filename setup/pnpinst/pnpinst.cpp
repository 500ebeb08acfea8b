// pnpinst: installs, finds or removes the Plug and Play driver of a card by
// its hardware id, for the package's installer. The one export, fnInst,
// takes its parameters from the environment ("Temp", "InstSetupLogSuffix",
// "InstSetupDebugLog", "InstSetupInf", "InstSetupDevice") and, when
// "InstSetupDebugLog" is set, traces every step into the INI file
// <Temp>\Quenalto_Inst<suffix>.log, section "InstSetup".
//
// Where the steps could report a failure as success, they do not:
// a failed device search (-1, -2) is a search failure (-15) on every road;
// the debug switch has a buffer of its own, so it never becomes the
// hardware id; a value longer than its buffer counts as absent; a log-name
// suffix that would leave the Temp folder is not used, and without "Temp"
// nothing is logged; the INF must be an existing file, not a folder or a
// pattern; a compared id's log key is a running number of the call.
#include <newdev.h>
#include <setupapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr size_t kTempChars = 520;
constexpr size_t kSuffixChars = 30;
constexpr size_t kPathChars = MAX_PATH;

constexpr int kOpInstall = 0;
constexpr int kOpRemove = 1;
constexpr int kOpFind = 2;

const GUID kMediaClass = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

using wstring = std::u16string;

wstring W(const char* s) {
  wstring out;
  while (*s) out += static_cast<char16_t>(*s++);
  return out;
}

// One call's state: what the module-wide variables of the installer's
// library hold, kept per call.
struct Call {
  bool logging = false;
  wstring log_path;
  int result = 0;
  bool found = false;
  unsigned compared = 0;  // numbers the "Compare device ID" lines

  void log(const char* key, const wstring& value) const {
    if (logging) WritePrivateProfileStringW(W("InstSetup").c_str(), W(key).c_str(), value.c_str(), log_path.c_str());
  }
  void log(const char* key, const char* value) const { log(key, W(value)); }

  // Compares the device's ids in their order with the wanted one, exactly,
  // logging each comparison, up to the first that is equal.
  bool holds(const std::vector<wstring>& ids, const wstring& wanted) {
    for (const auto& id : ids) {
      ++compared;
      if (logging) {
        char key[16];
        std::snprintf(key, sizeof key, "%x", compared);
        log(key, W("Compare device ID: [") + id + W("] [") + wanted + W("]"));
      }
      if (id == wanted) return true;
    }
    return false;
  }
};

// The variable's value when it fits its buffer (the NUL included); absent otherwise.
std::optional<wstring> environment(const char* name, size_t chars) {
  std::vector<WCHAR> buffer(chars, 0);
  DWORD n = GetEnvironmentVariableW(W(name).c_str(), buffer.data(), static_cast<DWORD>(chars));
  if (n == 0 || n >= chars) return std::nullopt;
  return wstring(buffer.data(), n);
}

bool safe_suffix(const wstring& s) {
  for (char16_t c : s)
    if (c == u'\\' || c == u'/' || c == u':') return false;
  return s.find(u"..") == wstring::npos;
}

// The INF named must be an existing file: no folder, no wildcard pattern.
bool inf_exists(const wstring& path) {
  if (path.empty() || path.find_first_of(u"*?") != wstring::npos) return false;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(path.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

enum class Property { Read, Absent, Failed };

// A device's hardware-id list, read with the size protocol: no buffer at
// first, then one of the size asked for after each ERROR_INSUFFICIENT_BUFFER.
Property hardware_ids(HDEVINFO set, SP_DEVINFO_DATA* data, std::vector<wstring>* ids) {
  std::vector<BYTE> buffer;
  DWORD required = 0;
  while (!SetupDiGetDeviceRegistryPropertyW(set, data, SPDRP_HARDWAREID, nullptr, buffer.empty() ? nullptr : buffer.data(),
                                            static_cast<DWORD>(buffer.size()), &required)) {
    DWORD e = GetLastError();
    if (e == ERROR_INVALID_DATA) return Property::Absent;
    if (e != ERROR_INSUFFICIENT_BUFFER || required <= buffer.size()) return Property::Failed;
    buffer.assign(required, 0);
  }
  // The ids up to the empty string that ends the list, or the end of the data.
  ids->clear();
  size_t chars = std::min<size_t>(required, buffer.size()) / sizeof(WCHAR);
  const auto* text = reinterpret_cast<const char16_t*>(buffer.data());
  size_t at = 0;
  while (at < chars && text[at] != 0) {
    size_t end = at;
    while (end < chars && text[end] != 0) ++end;
    ids->emplace_back(text + at, end - at);
    at = end + 1;
  }
  return Property::Read;
}

// Each device of `set` with its hardware ids to `visit(data, ids)`, until it
// returns false; a device with no ids is passed over after `absent()`. False
// when the ids of a device cannot be read (the walk ends there).
template <class Absent, class Visit>
bool for_each_device(HDEVINFO set, Absent absent, Visit visit) {
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    std::vector<wstring> ids;
    Property p = hardware_ids(set, &data, &ids);
    if (p == Property::Absent) {
      absent();
      continue;
    }
    if (p == Property::Failed) return false;
    if (!visit(data, ids)) break;
  }
  return true;
}

void destroy_keeping_error(HDEVINFO set) {
  DWORD e = GetLastError();
  SetupDiDestroyDeviceInfoList(set);
  SetLastError(e);
}

int find_existing_device(Call& call, const wstring& wanted) {
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) {
    call.log("Error", "SetupDiGetClassDevs");
    return -1;
  }
  call.found = false;
  auto absent = [&] { call.log("Error", "SetupDiGetDeviceRegistryProperty May be a Legacy Device with no HardwareID."); };
  bool read = for_each_device(set, absent, [&](SP_DEVINFO_DATA&, const std::vector<wstring>& ids) {
    if (!call.holds(ids, wanted)) return true;
    call.log("Info", "Hardware ID Found");
    call.found = true;
    call.result = 1;
    return false;
  });
  if (!read) {
    call.log("Error", "SetupDiGetDeviceRegistryProperty unknown error");
    call.result = -2;
  }
  destroy_keeping_error(set);
  return call.result;
}

int uninstall_driver(Call& call, const wstring& wanted) {
  call.result = 0;
  call.found = false;
  call.log("Uninstall", "Yes");
  HDEVINFO set = SetupDiGetClassDevsW(&kMediaClass, nullptr, nullptr, 0);
  if (set == INVALID_HANDLE_VALUE) {
    call.log("Uninstall Error", "SetupDiGetClassDevs");
    return -17;
  }
  auto absent = [&] {
    call.log("UninstallDriver", "SetupDiGetDeviceRegistryProperty May be a Legacy Device with no HardwareID.");
    call.log("UninstallDriver", "ERROR_INVALID_DATA.");
  };
  bool read = for_each_device(set, absent, [&](SP_DEVINFO_DATA& data, const std::vector<wstring>& ids) {
    if (!call.holds(ids, wanted)) return true;
    call.log("UninstallDriver", "Found");
    call.found = true;
    // The log's text for a failed removal, whatever the error was.
    if (!SetupDiCallClassInstaller(DIF_REMOVE, set, &data)) {
      call.log("UninstallDriver", "ERROR_INVALID_DATA.");
      call.result = -19;
    }
    return true;
  });
  if (!read) {
    call.result = -18;
    call.log("UninstallDriver", "Unknown Error");
  }
  destroy_keeping_error(set);
  return call.result;
}

const char* operation_name(int op) {
  switch (op) {
    case kOpInstall: return "Install";
    case kOpRemove: return "Remove";
    case kOpFind: return "Find";
    default: return "Unknown";
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

__attribute__((visibility("default"))) int fnInst(int operation) {
  Call call;
  auto temp = environment("Temp", kTempChars);
  auto suffix = environment("InstSetupLogSuffix", kSuffixChars);
  bool suffix_refused = suffix && !safe_suffix(*suffix);
  if (suffix_refused) suffix.reset();
  auto debug = environment("InstSetupDebugLog", kPathChars);
  wstring inf = environment("InstSetupInf", kPathChars).value_or(wstring());
  wstring device = environment("InstSetupDevice", kPathChars).value_or(wstring());
  if (temp) {
    call.log_path = *temp + u"\\Quenalto_Inst" + suffix.value_or(wstring()) + u".log";
    call.logging = debug.has_value() && call.log_path.size() < kPathChars;
  }

  call.log("InstallRemoveFind", operation_name(operation));
  if (suffix_refused) call.log("Env Suffix", "not used: it names a place outside Temp");
  call.log("Env Inf", inf);
  call.log("Env Device", device);

  if (operation == kOpRemove) {
    int r = uninstall_driver(call, device);
    if (r != 0) return r;
    return call.found ? 1 : -102;
  }

  if (!inf_exists(inf)) return -13;
  call.log("FindFirstFile", "Success");

  // An empty hardware id names no device.
  int found = device.empty() ? 0 : find_existing_device(call, device);
  if (device.empty()) SetLastError(ERROR_NO_MORE_ITEMS);
  if (found < 0) {
    call.log("FindExistingDevice", "Unknown failure");
    return -15;
  }
  if (found > 0) {
    if (operation == kOpFind) {
      call.log("FindExistingDevice", "Device found");
      return 2;
    }
    call.log("FindExistingDevice", "Success");
    WCHAR copied[kPathChars] = {};
    DWORD required = 0;
    if (!SetupCopyOEMInfW(inf.c_str(), nullptr, SPOST_PATH, 0, copied, kPathChars, &required, nullptr)) {
      call.log("fnInst", "SetupCopyOEMInf failed");
      return -16;
    }
    if (required != 0) inf = copied;
    BOOL reboot = FALSE;
    if (!UpdateDriverForPlugAndPlayDevicesW(nullptr, device.c_str(), inf.c_str(), INSTALLFLAG_FORCE, &reboot)) {
      call.log("fnInst", "UpdateDriverForPlugAndPlayDevices failed");
      return -14;
    }
    call.log("RebootRequired", reboot ? "Yes" : "No");
    return reboot ? 1 : 0;
  }
  if (GetLastError() == ERROR_NO_MORE_ITEMS) {
    if (operation == kOpFind) {
      call.log("FindExistingDevice", "Didn't find");
      return -100;
    }
    return -101;
  }
  call.log("FindExistingDevice", "Unknown failure");
  return -15;
}

}  // extern "C"
