/*
 * Opens one registry key and reads or writes its values through the Zw calls. Initialize joins
 * path and subkey into a single name and closes any key held before. The typed ULONG overloads run
 * on top of the raw ones, which refuse to work without an open key.
 */
#include "kit/registry_key.h"

#include <cstring>
#include <vector>

namespace kit {

RegistryKey::~RegistryKey() { Close(); }

NTSTATUS RegistryKey::Initialize(PCUNICODE_STRING path, PCWSTR subkey, ACCESS_MASK access, BOOLEAN create) {
  Close();
  if (!path || !path->Buffer) return STATUS_INVALID_PARAMETER;
  // Length is in bytes and need not cover a terminator, so the characters are copied by count.
  std::vector<WCHAR> full(path->Buffer, path->Buffer + path->Length / sizeof(WCHAR));
  if (subkey && *subkey) {
    full.push_back(u'\\');
    for (PCWSTR p = subkey; *p; ++p) full.push_back(*p);
  }
  // Keeps the byte count within the USHORT fields below. A 40-character path plus "Parameters" is
  // 51 characters with the backslash, or 102 bytes.
  if (full.size() * sizeof(WCHAR) > 0xFFF0) return STATUS_OBJECT_NAME_INVALID;
  UNICODE_STRING name{static_cast<USHORT>(full.size() * sizeof(WCHAR)), static_cast<USHORT>(full.size() * sizeof(WCHAR)),
                      full.data()};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
  if (create) {
    ULONG disposition = 0;
    return ZwCreateKey(&handle_, access, &attributes, 0, nullptr, 0, &disposition);
  }
  return ZwOpenKey(&handle_, access, &attributes);
}

VOID RegistryKey::Close() {
  if (handle_) ZwClose(handle_);
  handle_ = nullptr;
}

NTSTATUS RegistryKey::QueryValue(PCWSTR name, PVOID buffer, ULONG* length, ULONG* type) {
  if (!handle_) return STATUS_INVALID_HANDLE;
  if (!length) return STATUS_INVALID_PARAMETER;
  UNICODE_STRING value;
  RtlInitUnicodeString(&value, name);
  const ULONG header = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
  // The kernel puts a header before the data, so the temporary buffer is that much larger than the
  // caller's.
  std::vector<UCHAR> info(header + *length);
  ULONG needed = 0;
  NTSTATUS status = ZwQueryValueKey(handle_, &value, KeyValuePartialInformation, info.data(),
                                    static_cast<ULONG>(info.size()), &needed);
  auto* partial = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(info.data());
  if (status == STATUS_BUFFER_OVERFLOW || status == STATUS_BUFFER_TOO_SMALL) {
    *length = needed > header ? needed - header : 0;
    // *length now holds the data size without the header, so the caller can retry with a buffer
    // that large.
    return STATUS_BUFFER_TOO_SMALL;
  }
  if (!NT_SUCCESS(status)) return status;
  if (type) *type = partial->Type;
  *length = partial->DataLength;
  // A null buffer still yields type and size when *length was large enough.
  if (buffer) std::memcpy(buffer, partial->Data, partial->DataLength);
  return STATUS_SUCCESS;
}

NTSTATUS RegistryKey::QueryValue(PCWSTR name, ULONG* value) {
  if (!value) return STATUS_INVALID_PARAMETER;
  ULONG data = 0, length = sizeof data, type = 0;
  NTSTATUS status = QueryValue(name, &data, &length, &type);
  if (!NT_SUCCESS(status)) return status;
  // Rejects other types and short data; *value is left untouched on every failure.
  if (type != REG_DWORD || length != sizeof data) return STATUS_OBJECT_TYPE_MISMATCH;
  *value = data;
  return STATUS_SUCCESS;
}

NTSTATUS RegistryKey::WriteValue(PCWSTR name, ULONG type, const VOID* data, ULONG size) {
  if (!handle_) return STATUS_INVALID_HANDLE;
  UNICODE_STRING value;
  RtlInitUnicodeString(&value, name);
  return ZwSetValueKey(handle_, &value, 0, type, const_cast<VOID*>(data), size);
}

NTSTATUS RegistryKey::WriteValue(PCWSTR name, ULONG value) { return WriteValue(name, REG_DWORD, &value, sizeof value); }

}  // namespace kit
