// SetupDi calls over the machine's device tree, and the INF store.
#include <setupapi.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "device_tree.h"
#include "handles.h"
#include "machine.h"
#include "paths.h"
#include "wide.h"

namespace {

// A device information set: the devices the call chose, as they were then.
struct DeviceSet : k32::Object {
  std::vector<setup::Device> devices;
  setup::Faults faults;
  const char* type_name() const override { return "DeviceInfoSet"; }
};

std::shared_ptr<DeviceSet> set_of(HDEVINFO h) { return k32::lookup_as<DeviceSet>(static_cast<HANDLE>(h)); }

const setup::Device* device_of(const DeviceSet& set, PSP_DEVINFO_DATA data) {
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) return nullptr;
  if (data->Reserved >= set.devices.size()) return nullptr;
  return &set.devices[data->Reserved];
}

std::string multi_sz(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += i + '\0';
  return s + '\0';
}

// A string property as the W call returns it: REG_SZ or REG_MULTI_SZ in UTF-16.
std::u16string wide_data(const std::string& narrow_data) {
  std::u16string out;
  size_t at = 0;
  // Each NUL-ended piece on its own, so the NULs stay where they were.
  while (at < narrow_data.size()) {
    size_t end = narrow_data.find('\0', at);
    if (end == std::string::npos) end = narrow_data.size();
    out += k32::widen(std::string_view(narrow_data).substr(at, end - at));
    if (end < narrow_data.size()) out += u'\0';
    at = end + 1;
  }
  return out;
}

}  // namespace

using k32::fail;

extern "C" {

HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* class_guid, PCWSTR enumerator, HWND, DWORD flags) {
  if (!(flags & DIGCF_ALLCLASSES) && !class_guid) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (flags & DIGCF_DEVICEINTERFACE) return fail(ERROR_INVALID_FLAGS, INVALID_HANDLE_VALUE);
  auto set = std::make_shared<DeviceSet>();
  set->faults = setup::faults();
  if (set->faults.class_devs) return fail(ERROR_GEN_FAILURE, INVALID_HANDLE_VALUE);
  std::string prefix = enumerator ? k32::narrow(enumerator) + "\\" : "";
  for (auto& d : setup::devices()) {
    if ((flags & DIGCF_PRESENT) && !d.present) continue;
    if (!(flags & DIGCF_ALLCLASSES) && (!d.class_guid || !setup::same_guid(*d.class_guid, *class_guid))) continue;
    if (!prefix.empty() && !machine::iequals(d.instance_id.substr(0, prefix.size()), prefix)) continue;
    set->devices.push_back(std::move(d));
  }
  return k32::insert_handle(set);
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO h, DWORD index, PSP_DEVINFO_DATA data) {
  auto set = set_of(h);
  if (!set) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) return fail(ERROR_INVALID_USER_BUFFER, FALSE);
  if (set->faults.enum_fails_at && index >= *set->faults.enum_fails_at) return fail(ERROR_GEN_FAILURE, FALSE);
  if (index >= set->devices.size()) return fail(ERROR_NO_MORE_ITEMS, FALSE);
  const auto& d = set->devices[index];
  data->ClassGuid = d.class_guid.value_or(GUID{});
  data->DevInst = index + 1;
  data->Reserved = index;
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO h, PSP_DEVINFO_DATA data, DWORD property, PDWORD type,
                                              PBYTE buffer, DWORD size, PDWORD required) {
  auto set = set_of(h);
  if (!set) return fail(ERROR_INVALID_HANDLE, FALSE);
  const setup::Device* d = device_of(*set, data);
  if (!d) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!buffer && size) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!set->faults.property_fails.empty() && machine::iequals(set->faults.property_fails, d->instance_id))
    return fail(ERROR_GEN_FAILURE, FALSE);
  std::string narrow_data;
  DWORD kind = REG_SZ;
  switch (property) {
    case SPDRP_HARDWAREID:
      if (!d->hardware_ids) return fail(ERROR_INVALID_DATA, FALSE);
      narrow_data = multi_sz(*d->hardware_ids);
      kind = REG_MULTI_SZ;
      break;
    case SPDRP_COMPATIBLEIDS:
      if (d->compatible_ids.empty()) return fail(ERROR_INVALID_DATA, FALSE);
      narrow_data = multi_sz(d->compatible_ids);
      kind = REG_MULTI_SZ;
      break;
    case SPDRP_SERVICE:
      if (d->service.empty()) return fail(ERROR_INVALID_DATA, FALSE);
      narrow_data = d->service + '\0';
      break;
    case SPDRP_DRIVER:
      if (d->driver.empty()) return fail(ERROR_INVALID_DATA, FALSE);
      narrow_data = d->driver + '\0';
      break;
    case SPDRP_CLASSGUID:
      if (!d->class_guid) return fail(ERROR_INVALID_DATA, FALSE);
      narrow_data = setup::guid_text(*d->class_guid) + '\0';
      break;
    default:
      return fail(ERROR_INVALID_DATA, FALSE);
  }
  std::u16string wide = wide_data(narrow_data);
  DWORD bytes = static_cast<DWORD>(wide.size() * sizeof(char16_t));
  if (type) *type = kind;
  if (required) *required = bytes;
  if (!buffer || size < bytes) return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  std::memcpy(buffer, wide.data(), bytes);
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceInstanceIdA(HDEVINFO h, PSP_DEVINFO_DATA data, PSTR id, DWORD size, PDWORD required) {
  auto set = set_of(h);
  if (!set) return fail(ERROR_INVALID_HANDLE, FALSE);
  const setup::Device* d = device_of(*set, data);
  if (!d) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD need = static_cast<DWORD>(d->instance_id.size() + 1);
  if (required) *required = need;
  if (!id || size < need) return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  std::memcpy(id, d->instance_id.c_str(), need);
  return TRUE;
}

BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION function, HDEVINFO h, PSP_DEVINFO_DATA data) {
  auto set = set_of(h);
  if (!set) return fail(ERROR_INVALID_HANDLE, FALSE);
  if (function != DIF_REMOVE) return fail(ERROR_DI_DO_DEFAULT, FALSE);
  const setup::Device* d = device_of(*set, data);
  if (!d) return fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!set->faults.remove_fails.empty() && machine::iequals(set->faults.remove_fails, d->instance_id))
    return fail(ERROR_ACCESS_DENIED, FALSE);
  DWORD error = 0;
  if (!setup::remove_device(*d, &error)) return fail(error, FALSE);
  machine::log("setupapi", "removed device " + d->instance_id);
  return TRUE;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO h) {
  if (!set_of(h)) return fail(ERROR_INVALID_HANDLE, FALSE);
  k32::remove_handle(static_cast<HANDLE>(h));
  return TRUE;
}

}  // extern "C"
