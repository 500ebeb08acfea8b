// Owning registry keys and service handles (see k32::Owned): closed with
// RegCloseKey and CloseServiceHandle when their holder goes.
//
//   advapi::UniqueKey key;
//   if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
#pragma once

#include <windows.h>

#include "unique_handle.h"

namespace advapi {

struct RegistryKey {
  using Handle = HKEY;
  static Handle empty() noexcept { return nullptr; }
  static bool is_open(Handle key) noexcept { return key != nullptr; }
  static void close(Handle key) noexcept { RegCloseKey(key); }
};

struct ServiceHandle {
  using Handle = SC_HANDLE;
  static Handle empty() noexcept { return nullptr; }
  static bool is_open(Handle h) noexcept { return h != nullptr; }
  static void close(Handle h) noexcept { CloseServiceHandle(h); }
};

using UniqueKey = k32::Owned<RegistryKey>;
using UniqueServiceHandle = k32::Owned<ServiceHandle>;

}  // namespace advapi
