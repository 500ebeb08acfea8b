// Zw* registry calls. Kernel strings are UTF-16; the machine's registry
// keeps strings as 8-bit text, so string values are converted both ways.
#include "registry.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace ntos::registry {
namespace {

// Implements the kernel registry calls on top of the advapi32 ANSI functions. Opening or creating
// a key resolves the kernel name to a root and a path, then stores the resulting HKEY in a table
// under a numeric kernel handle; the query, set and close calls find the HKEY again through that
// number. One mutex guards the table and its counter. String values are widened when read and
// narrowed when written, so the sizes callers see are those of the UTF-16 form.
struct KeyTable {
  std::mutex mutex;
  std::map<uint32_t, HKEY> keys;
  uint32_t next = 1;
};
KeyTable& table() {
  static KeyTable* t = new KeyTable;
  return *t;
}

// Kernel handles carry the top bit, so they never look like a process's handles.
constexpr uint32_t kKernelHandleBit = 0x80000000u;

// Gives null for a number that is not in the table; callers turn that into STATUS_INVALID_HANDLE.
HKEY lookup(HANDLE handle) {
  auto v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
  std::lock_guard lock(table().mutex);
  auto it = table().keys.find(v);
  return it == table().keys.end() ? nullptr : it->second;
}

bool is_string_type(ULONG type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Splits a kernel key name into a root and a path under it.
NTSTATUS resolve(POBJECT_ATTRIBUTES attributes, HKEY* root, std::string* path) {
  if (!attributes || !attributes->ObjectName) return STATUS_INVALID_PARAMETER;
  std::string name = narrow(attributes->ObjectName);
  if (attributes->RootDirectory) {
    *root = lookup(attributes->RootDirectory);
    if (!*root) return STATUS_INVALID_HANDLE;
    // A name relative to an open key must not be absolute. An empty name is allowed and refers to
    // the root key itself.
    if (!name.empty() && name[0] == '\\') return STATUS_OBJECT_NAME_INVALID;
    *path = name;
    return STATUS_SUCCESS;
  }
  struct Root {
    const char* prefix;
    HKEY key;
  };
  static const Root roots[] = {{"\\registry\\machine", HKEY_LOCAL_MACHINE}, {"\\registry\\user", HKEY_USERS}};
  // Only the comparison uses the lowered copy; the path is cut from the original name and keeps
  // its case.
  std::string l = lower(name);
  for (const Root& r : roots) {
    size_t n = std::strlen(r.prefix);
    // The prefix must end at a backslash or at the end of the name, so \Registry\Machinery does
    // not match. \Registry\Machine\SYSTEM matches with n = 17 and leaves SYSTEM as the path.
    if (l.compare(0, n, r.prefix) == 0 && (l.size() == n || l[n] == '\\')) {
      *root = r.key;
      *path = l.size() == n ? std::string() : name.substr(n + 1);
      return STATUS_SUCCESS;
    }
  }
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

}  // namespace

// Takes over the key, which ZwClose later closes. Handles go up in steps of 4 below the kernel
// bit: the first is 0x80000004, the next 0x80000008.
HANDLE insert_key(HKEY key) {
  std::lock_guard lock(table().mutex);
  uint32_t v = kKernelHandleBit | (table().next++ * 4);
  table().keys[v] = key;
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v));
}

// Errors without a case of their own become STATUS_UNSUCCESSFUL, so a caller that must tell
// another error apart needs a new case here.
NTSTATUS status_of(LONG error) {
  switch (error) {
    case ERROR_SUCCESS: return STATUS_SUCCESS;
    case ERROR_FILE_NOT_FOUND: return STATUS_OBJECT_NAME_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND: return STATUS_OBJECT_PATH_NOT_FOUND;
    case ERROR_ACCESS_DENIED: return STATUS_ACCESS_DENIED;
    case ERROR_INVALID_HANDLE: return STATUS_INVALID_HANDLE;
    case ERROR_INVALID_PARAMETER: return STATUS_INVALID_PARAMETER;
    case ERROR_MORE_DATA: return STATUS_BUFFER_OVERFLOW;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return STATUS_INSUFFICIENT_RESOURCES;
    case ERROR_KEY_DELETED: return STATUS_DELETE_PENDING;
    default: return STATUS_UNSUCCESSFUL;
  }
}

// A kernel handle for the key that `open` (RegOpenKeyExA or RegCreateKeyExA on
// the resolved root and path) gives; `*handle` is null unless it succeeds.
template <class Open>
NTSTATUS open_handle(PHANDLE handle, POBJECT_ATTRIBUTES attributes, Open open) {
  if (!handle) return STATUS_INVALID_PARAMETER;
  *handle = nullptr;
  HKEY root;
  std::string path;
  NTSTATUS s = resolve(attributes, &root, &path);
  if (!NT_SUCCESS(s)) return s;
  HKEY key = nullptr;
  LONG e = open(root, path, &key);
  if (e != ERROR_SUCCESS) return status_of(e);
  *handle = insert_key(key);
  return STATUS_SUCCESS;
}

}  // namespace ntos::registry

extern "C" {

NTSTATUS NTAPI ZwOpenKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes) {
  return ntos::registry::open_handle(KeyHandle, ObjectAttributes, [&](HKEY root, const std::string& path, HKEY* key) {
    return RegOpenKeyExA(root, path.c_str(), 0, DesiredAccess ? DesiredAccess : KEY_READ, key);
  });
}

NTSTATUS NTAPI ZwCreateKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes,
                           ULONG TitleIndex, PUNICODE_STRING Class, ULONG CreateOptions, PULONG Disposition) {
  DWORD disposition = 0;
  auto create = [&](HKEY root, const std::string& path, HKEY* key) {
    return RegCreateKeyExA(root, path.c_str(), 0, nullptr, CreateOptions & REG_OPTION_VOLATILE,
                           DesiredAccess ? DesiredAccess : KEY_ALL_ACCESS, nullptr, key, &disposition);
  };
  NTSTATUS s = ntos::registry::open_handle(KeyHandle, ObjectAttributes, create);
  if (NT_SUCCESS(s) && Disposition) *Disposition = disposition;
  return s;
}

NTSTATUS NTAPI ZwClose(HANDLE Handle) {
  auto v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Handle));
  HKEY key = nullptr;
  {
    auto& t = ntos::registry::table();
    std::lock_guard lock(t.mutex);
    auto it = t.keys.find(v);
    if (it == t.keys.end()) return STATUS_INVALID_HANDLE;
    key = it->second;
    t.keys.erase(it);
  }
  // Runs after the table lock is released. The entry is already gone, so a second ZwClose of the
  // same handle gets STATUS_INVALID_HANDLE.
  RegCloseKey(key);
  return STATUS_SUCCESS;
}

// Builds the complete answer in a local buffer first, then copies as much as the caller's Length
// allows. This way the three layouts share one set of size checks at the end.
NTSTATUS NTAPI ZwQueryValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName,
                               KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass, PVOID KeyValueInformation,
                               ULONG Length, PULONG ResultLength) {
  if (!ResultLength || (Length && !KeyValueInformation)) return STATUS_INVALID_PARAMETER;
  HKEY key = ntos::registry::lookup(KeyHandle);
  if (!key) return STATUS_INVALID_HANDLE;
  std::string name = ntos::narrow(ValueName);
  DWORD type = 0, size = 0;
  // The first query only learns the size. If the value grows before the second one, that call
  // fails with ERROR_MORE_DATA, which is returned as STATUS_BUFFER_OVERFLOW.
  LONG e = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (e != ERROR_SUCCESS) return ntos::registry::status_of(e);
  std::vector<uint8_t> data(size);
  e = RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &size);
  if (e != ERROR_SUCCESS) return ntos::registry::status_of(e);
  data.resize(size);
  if (ntos::registry::is_string_type(type)) {
    std::string text(data.begin(), data.end());
    // Single strings get a terminator if the stored text lacks one, so a stored abc of 3 bytes
    // becomes 4 characters, 8 bytes. A REG_MULTI_SZ is converted as it stands.
    if (type != REG_MULTI_SZ && (text.empty() || text.back() != '\0')) text += '\0';
    std::u16string wide = ntos::widen(text);
    data.assign(reinterpret_cast<const uint8_t*>(wide.data()),
                reinterpret_cast<const uint8_t*>(wide.data() + wide.size()));
  }
  std::u16string wide_name = ntos::widen(name);
  ULONG name_bytes = static_cast<ULONG>(wide_name.size() * sizeof(WCHAR));
  ULONG data_bytes = static_cast<ULONG>(data.size());

  std::vector<uint8_t> out;
  auto put32 = [&](ULONG v) { out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  // Size of the header before the variable part, the least a caller must offer for the chosen
  // class.
  ULONG fixed = 0;
  switch (KeyValueInformationClass) {
    case KeyValuePartialInformation:
      fixed = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
      put32(0);
      put32(type);
      put32(data_bytes);
      out.insert(out.end(), data.begin(), data.end());
      break;
    case KeyValueBasicInformation:
      fixed = offsetof(KEY_VALUE_BASIC_INFORMATION, Name);
      put32(0);
      put32(type);
      put32(name_bytes);
      out.insert(out.end(), reinterpret_cast<const uint8_t*>(wide_name.data()),
                 reinterpret_cast<const uint8_t*>(wide_name.data()) + name_bytes);
      break;
    case KeyValueFullInformation: {
      fixed = offsetof(KEY_VALUE_FULL_INFORMATION, Name);
      // The data starts at the next multiple of 4 after the name. For the name Start, 20 + 10
      // bytes end at 30, so the data goes to 32 and the resize below fills the two-byte gap with
      // zeros.
      ULONG data_offset = (fixed + name_bytes + 3) & ~3u;
      put32(0);
      put32(type);
      put32(data_offset);
      put32(data_bytes);
      put32(name_bytes);
      out.insert(out.end(), reinterpret_cast<const uint8_t*>(wide_name.data()),
                 reinterpret_cast<const uint8_t*>(wide_name.data()) + name_bytes);
      out.resize(data_offset, 0);
      out.insert(out.end(), data.begin(), data.end());
      break;
    }
    default:
      return STATUS_INVALID_INFO_CLASS;
  }
  *ResultLength = static_cast<ULONG>(out.size());
  // The needed size is already in *ResultLength, so a caller may probe with Length 0 and allocate
  // from the answer. Below the header size nothing is copied.
  if (Length < fixed) return STATUS_BUFFER_TOO_SMALL;
  ULONG n = Length < out.size() ? Length : static_cast<ULONG>(out.size());
  std::memcpy(KeyValueInformation, out.data(), n);
  // A cut-off answer is still delivered: a partial query needing 20 bytes with Length 16 gets the
  // header, 4 bytes of data and STATUS_BUFFER_OVERFLOW.
  return n < out.size() ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS;
}

NTSTATUS NTAPI ZwSetValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName, ULONG TitleIndex, ULONG Type, PVOID Data,
                             ULONG DataSize) {
  HKEY key = ntos::registry::lookup(KeyHandle);
  if (!key) return STATUS_INVALID_HANDLE;
  if (DataSize && !Data) return STATUS_INVALID_PARAMETER;
  std::string name = ntos::narrow(ValueName);
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + DataSize);
  if (ntos::registry::is_string_type(Type)) {
    // DataSize counts bytes, so it is halved. Converting by count rather than up to a terminator
    // keeps the zeros that separate REG_MULTI_SZ entries.
    std::string text = ntos::narrow(reinterpret_cast<const char16_t*>(Data), DataSize / sizeof(WCHAR));
    bytes.assign(text.begin(), text.end());
  }
  LONG e = RegSetValueExA(key, name.c_str(), 0, Type, bytes.data(), static_cast<DWORD>(bytes.size()));
  return ntos::registry::status_of(e);
}

NTSTATUS NTAPI ZwDeleteValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName) {
  HKEY key = ntos::registry::lookup(KeyHandle);
  if (!key) return STATUS_INVALID_HANDLE;
  return ntos::registry::status_of(RegDeleteValueA(key, ntos::narrow(ValueName).c_str()));
}

}  // extern "C"
