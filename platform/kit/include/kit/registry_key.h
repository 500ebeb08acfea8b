// A key of the kernel registry, e.g. "Parameters" under a driver's service key.
#pragma once

#include <wdm.h>

#include "pool_object.h"

namespace kit {

class RegistryKey : public PoolObject {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens `subkey` (when given) under the kernel registry path `path`
  // ("\Registry\Machine\..."), creating it when `create`.
  NTSTATUS Initialize(PCUNICODE_STRING path, PCWSTR subkey = nullptr, ACCESS_MASK access = KEY_READ,
                      BOOLEAN create = FALSE);
  VOID Close();
  BOOLEAN IsOpen() const { return handle_ != nullptr; }
  HANDLE Handle() const { return handle_; }

  // A REG_DWORD value.
  NTSTATUS QueryValue(PCWSTR name, ULONG* value);
  // Any value: *length is the buffer's size in, the data's size out.
  NTSTATUS QueryValue(PCWSTR name, PVOID buffer, ULONG* length, ULONG* type);
  NTSTATUS WriteValue(PCWSTR name, ULONG value);
  NTSTATUS WriteValue(PCWSTR name, ULONG type, const VOID* data, ULONG size);

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace kit
