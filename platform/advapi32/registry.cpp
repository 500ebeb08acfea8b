// The registry calls: argument checks, key handles and the buffer rules of
// Windows, over the machine's registry database.
#include <windows.h>

#include <cstring>
#include <optional>

#include "account.h"
#include "accounts.h"
#include "handles.h"
#include "registry_store.h"
#include "registry_transaction.h"

namespace {

// An open key in the process's handle table.
struct OpenKey : k32::Object {
  // The access is fixed when the handle is made, and later calls test this stored mask. A null
  // transaction means that value changes go straight to the database.
  OpenKey(reg::KeyRef k, REGSAM a, bool m, std::shared_ptr<reg::Transaction> t)
      : key(k), access(a), machine_wide(m), transaction(std::move(t)) {}
  const char* type_name() const override { return "Key"; }
  reg::KeyRef key;
  REGSAM access;
  bool machine_wide;  // below HKEY_LOCAL_MACHINE
  std::shared_ptr<reg::Transaction> transaction;  // its value changes wait there
};

// What a call needs to know of its key, whether it came as a predefined key or as a handle. The
// fields are copies, and the shared pointer keeps the transaction alive until the call is done,
// even if another thread closes the handle meanwhile.
struct Resolved {
  reg::KeyRef key;
  REGSAM access = 0;
  bool machine_wide = false;
  std::shared_ptr<reg::Transaction> transaction;
};

// The machine's keys are changed by administrators only, as the keys of a
// Windows machine are by default; other accounts may read them.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// The account is asked for only when the key is machine-wide; other keys skip that lookup.
bool may_change(bool machine_wide) { return !machine_wide || machine::is_administrator(k32::accounts::own_account()); }

// The predefined keys, also when their value went through a 32-bit word and
// lost its sign extension.
std::optional<int64_t> predefined(HKEY h) {
  // HKEY_LOCAL_MACHINE sign-extended is 0xFFFFFFFF80000002, and after a trip through 32 bits it is
  // 0x80000002. Both forms pass, as the upper half may be all ones or zero; any other upper half
  // cannot be a predefined key.
  auto v = reinterpret_cast<uintptr_t>(h);
  uintptr_t high = v >> 32;
  if (high != 0 && high != 0xFFFFFFFFu) return std::nullopt;
  switch (static_cast<uint32_t>(v)) {
    case 0x80000000u: return reg::kClassesRoot;
    case 0x80000001u: return reg::kCurrentUser;
    case 0x80000002u: return reg::kLocalMachine;
    case 0x80000005u: return reg::kCurrentConfig;
    default: return std::nullopt;  // HKEY_USERS and the performance keys are not kept
  }
}

// Predefined keys are recognised by value before the handle table is asked. They have no stored
// access, so it is worked out anew on each call: full access when the account may change the key,
// else KEY_READ. Generation 0 makes the reference valid in every database. An empty result means
// the handle is not a key, which callers answer with ERROR_INVALID_HANDLE.
std::optional<Resolved> resolve(HKEY h) {
  if (auto hive = predefined(h)) {
    bool machine_wide = *hive == reg::kLocalMachine;
    return Resolved{reg::KeyRef{*hive, 0}, may_change(machine_wide) ? KEY_ALL_ACCESS : KEY_READ, machine_wide};
  }
  auto open = k32::lookup_as<OpenKey>(reinterpret_cast<HANDLE>(h));
  if (!open) return std::nullopt;
  return Resolved{open->key, open->access, open->machine_wide, open->transaction};
}

// Turns generic rights into registry rights, since the later checks test only specific bits such
// as KEY_SET_VALUE. Bits outside KEY_ALL_ACCESS, the WOW64 view flags among them, are dropped
// without an error. MAXIMUM_ALLOWED counts as everything here; open_common takes away what the
// account may not have.
REGSAM granted(REGSAM desired) {
  REGSAM rights = desired & KEY_ALL_ACCESS;
  if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED)) rights |= KEY_ALL_ACCESS;
  if (desired & GENERIC_READ) rights |= KEY_READ;
  if (desired & GENERIC_WRITE) rights |= KEY_WRITE;
  if (desired & GENERIC_EXECUTE) rights |= KEY_EXECUTE;
  return rights;
}

// Splits a subkey path into its names. Trailing backslashes are accepted, as
// Windows accepts them; a leading one or an empty name in the middle is not.
LONG split_path(LPCSTR sub_key, std::vector<std::string>* names) {
  names->clear();
  // A null path, like one made only of backslashes, gives an empty list, which stands for the
  // starting key itself.
  if (!sub_key) return ERROR_SUCCESS;
  std::string_view rest(sub_key);
  while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (rest.empty()) return ERROR_SUCCESS;
  if (rest.front() == '\\') return ERROR_BAD_PATHNAME;
  // "Software\Acme\" has lost its last backslash by now and gives "Software" and "Acme".
  // "Software\\Acme", with two backslashes in the middle, gives an empty second name and is
  // refused.
  for (;;) {
    size_t cut = rest.find('\\');
    std::string_view name = rest.substr(0, cut);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    // The limits hold for each name (255 characters) and for the number of names in this one path
    // (512), not for the depth of the starting key.
    if (name.size() > reg::kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    names->emplace_back(name);
    if (names->size() > reg::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return ERROR_SUCCESS;
}

// A null name and an empty one mean the same value. The view points into the caller's string, so
// it must be copied before it is kept beyond the call, as the transacted paths do.
LONG value_name(LPCSTR name, std::string_view* out) {
  *out = name ? std::string_view(name) : std::string_view();
  return out->size() > reg::kMaxValueNameLength ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

LONG new_handle(reg::KeyRef key, REGSAM access, bool machine_wide, PHKEY result,
                std::shared_ptr<reg::Transaction> transaction = nullptr) {
  // The handle table shares ownership of the new object. *result is written only once the
  // insertion has worked, so a failure leaves the caller's variable as it was.
  HANDLE h = k32::insert_handle(std::make_shared<OpenKey>(key, access, machine_wide, std::move(transaction)));
  if (!h) return ERROR_NOT_ENOUGH_MEMORY;
  *result = reinterpret_cast<HKEY>(h);
  return ERROR_SUCCESS;
}

// Copies a name with its NUL into a buffer of *count characters; on success
// *count is the length without the NUL. ERROR_MORE_DATA when it does not fit.
LONG copy_name(const std::string& name, LPSTR buffer, LPDWORD count) {
  // The count includes room for the NUL: "Run" needs 4, and a count of 3 is refused with buffer
  // and count unchanged. On success the count becomes 3.
  if (name.size() + 1 > *count) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *count = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Windows' rule for value data: no buffer asks for the size; a short buffer
// gets ERROR_MORE_DATA and the size it needs.
LONG copy_data(const std::string& data, LPBYTE buffer, LPDWORD size) {
  if (!size) return ERROR_SUCCESS;
  // The room must be read before *size is overwritten with the real length. With 10 bytes of data
  // and room for 4, the caller gets ERROR_MORE_DATA, a size of 10 and an untouched buffer.
  DWORD room = *size;
  *size = static_cast<DWORD>(data.size());
  // A size query is a success, not ERROR_MORE_DATA, and the size is already set.
  if (!buffer) return ERROR_SUCCESS;
  if (data.size() > room) return ERROR_MORE_DATA;
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return ERROR_SUCCESS;
}

void set_filetime(PFILETIME out, int64_t ticks) {
  if (!out) return;
  // The cast keeps the low 32 bits and the shift gives the high ones: 0x0000000500000007 ticks
  // become a low part of 7 and a high part of 5.
  out->dwLowDateTime = static_cast<DWORD>(ticks);
  out->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
}

// A change through a transacted key waits in its transaction.
LONG keep(reg::Transaction& t, reg::ValueChange change) {
  // The test of ended and the push share one lock, so the transaction cannot be marked as ended
  // under this mutex between them.
  std::lock_guard lock(t.mutex);
  if (t.ended) return ERROR_TRANSACTION_NOT_ACTIVE;
  t.changes.push_back(std::move(change));
  return ERROR_SUCCESS;
}

// Stores through an optional out pointer; callers may pass null for results they do not want.
void set(LPDWORD out, DWORD v) {
  if (out) *out = v;
}

// Keys opened from a transacted key belong to its transaction.
LONG open_common(HKEY key, LPCSTR sub_key, REGSAM desired, PHKEY result,
                 std::shared_ptr<reg::Transaction> transaction = nullptr) {
  if (!result) return ERROR_INVALID_PARAMETER;
  auto from = resolve(key);
  if (!from) return ERROR_INVALID_HANDLE;
  // A transaction given by the caller takes precedence over the one of the starting key.
  if (!transaction) transaction = from->transaction;
  std::vector<std::string> names;
  if (LONG e = split_path(sub_key, &names)) return e;
  REGSAM access = granted(desired);
  // For an account that may not change machine keys, KEY_READ passes and KEY_WRITE is refused.
  // MAXIMUM_ALLOWED instead drops the write rights from KEY_ALL_ACCESS, which leaves exactly
  // KEY_READ, so the open succeeds read-only. Handles below HKEY_LOCAL_MACHINE thus carry write
  // rights only if the account had them at the open.
  if (!may_change(from->machine_wide) && (access & kWriteRights)) {
    if (!(desired & MAXIMUM_ALLOWED)) return ERROR_ACCESS_DENIED;
    access &= ~kWriteRights;
  }
  reg::KeyRef found;
  if (LONG e = reg::open_key(from->key, names, &found)) return e;
  // The machine-wide mark is inherited from the starting key, so it follows every handle opened
  // further down the tree.
  return new_handle(found, access, from->machine_wide, result, std::move(transaction));
}

LONG create_common(HKEY key, LPCSTR sub_key, LPCSTR class_name, DWORD options, REGSAM desired, PHKEY result,
                   LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  // REG_OPTION_VOLATILE is the one option accepted; any other bit fails the call rather than being
  // ignored.
  if (options & ~static_cast<DWORD>(REG_OPTION_VOLATILE)) return ERROR_INVALID_PARAMETER;
  auto from = resolve(key);
  if (!from) return ERROR_INVALID_HANDLE;
  // Transactions hold value changes only (reg::ValueChange), so a key cannot be created through a
  // transacted key.
  if (from->transaction) return ERROR_NOT_SUPPORTED;
  // The right to create is judged by account and place in the tree, not by the access mask of
  // hKey. It applies even if the key already exists and would merely be opened.
  if (!may_change(from->machine_wide)) return ERROR_ACCESS_DENIED;
  std::vector<std::string> names;
  if (LONG e = split_path(sub_key, &names)) return e;
  reg::KeyRef made;
  bool created = false;
  if (LONG e = reg::create_key(from->key, names, class_name ? class_name : "", &made, &created)) return e;
  // The key is already in the database at this point. If no handle can be made, the call fails but
  // the key stays, and the disposition is not set.
  if (LONG e = new_handle(made, granted(desired), from->machine_wide, result)) return e;
  set(disposition, created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY);
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                            REGSAM samDesired, struct _SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
  // Volatile keys are kept like the others: the machine's registry is one file.
  return create_common(hKey, lpSubKey, lpClass, dwOptions, samDesired, phkResult, lpdwDisposition);
}

LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  // No second handle is made in this case, so closing the result of a non-predefined key closes
  // hKey too.
  if (!lpSubKey || !*lpSubKey) {
    // The old call hands back the key it was given.
    if (!resolve(hKey)) return ERROR_INVALID_HANDLE;
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  // MAXIMUM_ALLOWED gives the handle full access; create_common has by then refused accounts that
  // may not change the key.
  return create_common(hKey, lpSubKey, nullptr, 0, MAXIMUM_ALLOWED, phkResult, nullptr);
}

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return open_common(hKey, lpSubKey, samDesired, phkResult);
}

LONG WINAPI RegOpenKeyTransactedA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult,
                                  HANDLE hTransaction, PVOID pExtendedParameter) {
  if (pExtendedParameter) return ERROR_INVALID_PARAMETER;
  // The lookup is by type, so a handle to any other kind of object is refused. The opened key then
  // shares ownership of the transaction.
  auto transaction = k32::lookup_as<reg::Transaction>(hTransaction);
  if (!transaction) return ERROR_INVALID_HANDLE;
  return open_common(hKey, lpSubKey, samDesired, phkResult, std::move(transaction));
}

LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (!lpSubKey || !*lpSubKey) {
    if (!resolve(hKey)) return ERROR_INVALID_HANDLE;
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  // As this call names no rights, MAXIMUM_ALLOWED lets an ordinary account open a machine key for
  // reading instead of being denied.
  return open_common(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult);
}

LONG WINAPI RegCloseKey(HKEY hKey) {
  // Predefined keys are not in the handle table, so closing one succeeds and changes nothing; it
  // stays usable.
  if (predefined(hKey)) return ERROR_SUCCESS;
  auto h = reinterpret_cast<HANDLE>(hKey);
  // The type check keeps this call from closing handles of other objects, such as a transaction.
  if (!k32::lookup_as<OpenKey>(h)) return ERROR_INVALID_HANDLE;
  k32::remove_handle(h);
  return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                           DWORD cbData) {
  auto key = resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string_view name;
  if (LONG e = value_name(lpValueName, &name)) return e;
  // A null pointer is accepted only with a length of 0, which stores a value without data.
  if (!lpData && cbData) return ERROR_NOACCESS;
  // The data is kept exactly as given: a string without its NUL reads back without one.
  std::string_view data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
  // Name and data are copied into the change, because the caller's buffers need only last for this
  // call while the change waits for the transaction.
  if (key->transaction) return keep(*key->transaction, {key->key, std::string(name), false, dwType, std::string(data)});
  return reg::set_value(key->key, name, dwType, data);
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData) {
  auto key = resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  // A data buffer without a size is refused, as its room would be unknown. Both may be null when
  // the caller wants only the type or to know whether the value exists.
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::string_view name;
  if (LONG e = value_name(lpValueName, &name)) return e;
  reg::Value value;
  if (LONG e = reg::query_value(key->key, name, &value)) return e;
  set(lpType, value.type);
  return copy_data(value.data, lpData, lpcbData);
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                          LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  auto key = resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  reg::Value value;
  if (LONG e = reg::value_at(key->key, dwIndex, &value)) return e;
  // The name is copied first: if it does not fit, the call ends with ERROR_MORE_DATA before the
  // type, data or data size are touched.
  if (LONG e = copy_name(value.name, lpValueName, lpcchValueName)) return e;
  set(lpType, value.type);
  return copy_data(value.data, lpData, lpcbData);
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                          LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  auto key = resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  if (!(key->access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  reg::SubKey sub;
  if (LONG e = reg::subkey_at(key->key, dwIndex, &sub)) return e;
  // The name is already written and its count updated when a class buffer that is too short ends
  // the call with ERROR_MORE_DATA.
  if (LONG e = copy_name(sub.name, lpName, lpcchName)) return e;
  if (lpClass)
    if (LONG e = copy_name(sub.class_name, lpClass, lpcchClass)) return e;
  set_filetime(lpftLastWriteTime, sub.written);
  return ERROR_SUCCESS;
}

LONG WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  // RegEnumKeyExA writes the name's length back through the pointer; here it goes to a local copy,
  // as this call has no way to return it.
  DWORD count = cchName;
  return RegEnumKeyExA(hKey, dwIndex, lpName, &count, nullptr, nullptr, nullptr, nullptr);
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  auto key = resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string_view name;
  if (LONG e = value_name(lpValueName, &name)) return e;
  if (key->transaction) {
    // A value is there when the transaction's last change of it set it, or it has none and the value is committed.
    reg::Transaction& t = *key->transaction;
    // Three states: true when the last waiting change sets the value, false when it deletes it,
    // empty when the transaction has not touched it.
    std::optional<bool> pending;
    {
      std::lock_guard lock(t.mutex);
      // Names are compared folded, so a waiting change to "Path" is found when "PATH" is deleted.
      const std::string folded = reg::fold(name);
      // The search runs from the newest change and stops at the first match. After a set and then
      // a delete of the same name, it finds the delete, and a second delete answers
      // ERROR_FILE_NOT_FOUND.
      for (auto c = t.changes.rbegin(); c != t.changes.rend() && !pending; ++c)
        if (c->key.id == key->key.id && reg::fold(c->name) == folded) pending = !c->remove;
    }
    reg::Value committed;
    // The database is queried in either case, as value_or evaluates its argument first, but that
    // result counts only when no change is waiting.
    if (!pending.value_or(reg::query_value(key->key, name, &committed) == ERROR_SUCCESS)) return ERROR_FILE_NOT_FOUND;
    return keep(t, {key->key, std::string(name), true, REG_NONE, {}});
  }
  return reg::delete_value(key->key, name);
}

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  auto key = resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  // A transaction cannot hold the deletion of a key, only changes of values.
  if (key->transaction) return ERROR_NOT_SUPPORTED;
  // The account decides here, not the handle's access: a key opened with KEY_READ can serve as the
  // starting point of a deletion.
  if (!may_change(key->machine_wide)) return ERROR_ACCESS_DENIED;
  std::vector<std::string> names;
  if (LONG e = split_path(lpSubKey, &names)) return e;
  // Only the last name of a longer path goes, and only when it has no subkeys.
  return reg::delete_key(key->key, names);
}

LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                             LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                             LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                             PFILETIME lpftLastWriteTime) {
  auto key = resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  reg::KeyInfo info;
  if (LONG e = reg::key_info(key->key, &info)) return e;
  if (lpClass) {
    // copy_name leaves the count alone when the class does not fit, so the length is set here. It
    // excludes the NUL: a class of 5 characters answers 5 and needs a buffer of 6. The other
    // results are not filled in then.
    if (LONG e = copy_name(info.class_name, lpClass, lpcchClass)) {
      *lpcchClass = static_cast<DWORD>(info.class_name.size());
      return e;
    }
  } else {
    set(lpcchClass, static_cast<DWORD>(info.class_name.size()));
  }
  set(lpcSubKeys, info.subkeys);
  set(lpcbMaxSubKeyLen, info.max_subkey_name);
  set(lpcbMaxClassLen, info.max_subkey_class);
  set(lpcValues, info.values);
  set(lpcbMaxValueNameLen, info.max_value_name);
  set(lpcbMaxValueLen, info.max_value_data);
  set(lpcbSecurityDescriptor, sizeof(SECURITY_DESCRIPTOR));
  // Like the counts above, the time is optional, and set_filetime skips a null pointer.
  set_filetime(lpftLastWriteTime, info.written);
  return ERROR_SUCCESS;
}

LONG WINAPI RegFlushKey(HKEY hKey) {
  // The key is only checked for validity; the flush covers the whole database, not just this key.
  if (!resolve(hKey)) return ERROR_INVALID_HANDLE;
  return reg::flush();
}

}  // extern "C"
