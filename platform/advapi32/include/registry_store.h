// The machine's registry: one SQLite database, ROOT/registry.db, shared by
// every process and thread of the machine. Keys form a tree of rows; values
// belong to keys. Both are looked up by their lower-cased name and listed in
// the order they were created.
//
// Every call runs in one transaction of its own and answers a Win32 error
// code. A process without a machine root gets a private in-memory registry,
// so that plain unit tests of other components can use the registry calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reg {

// Row ids of the top-level keys. HKEY_CLASSES_ROOT and HKEY_CURRENT_CONFIG
// are the keys Windows links them to: HKLM\SOFTWARE\Classes and
// HKLM\SYSTEM\CurrentControlSet\Hardware Profiles\Current.
enum : int64_t {
  kLocalMachine = 1,
  kCurrentUser = 2,
  kClassesRoot = 3,
  kCurrentConfig = 4,
};

inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;
inline constexpr size_t kMaxKeyDepth = 512;

// A key as a handle sees it: its row and the database it lives in. A handle
// made before the process moved to another machine no longer refers to anything.
struct KeyRef {
  int64_t id = 0;
  uint64_t generation = 0;  // 0: a top-level key, valid in every database
};

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

struct SubKey {
  std::string name;
  std::string class_name;
  int64_t written = 0;  // FILETIME ticks
};

struct KeyInfo {
  std::string class_name;
  DWORD subkeys = 0;
  DWORD max_subkey_name = 0;   // characters, without the terminating NUL
  DWORD max_subkey_class = 0;
  DWORD values = 0;
  DWORD max_value_name = 0;
  DWORD max_value_data = 0;    // bytes
  int64_t written = 0;
};

// The lower-case form names are compared by.
std::string fold(std::string_view name);

// Every function answers ERROR_SUCCESS or the Win32 error of the failure:
// ERROR_INVALID_HANDLE for a key of an earlier database, ERROR_KEY_DELETED for
// a key deleted since it was opened, ERROR_REGISTRY_CORRUPT for a damaged
// database file (also written to the machine's "registry" log),
// ERROR_REGISTRY_IO_FAILED when the file cannot be read or written.

// Follows `path` (names of nested subkeys) down from `from`.
LONG open_key(KeyRef from, const std::vector<std::string>& path, KeyRef* out);
// The same, creating the keys that are missing; `created` tells whether the last one was.
LONG create_key(KeyRef from, const std::vector<std::string>& path, std::string_view class_name, KeyRef* out,
                bool* created);
// Deletes the key at `path` below `from` (itself when `path` is empty) with its
// values. ERROR_ACCESS_DENIED when it has subkeys or is a top-level key.
LONG delete_key(KeyRef from, const std::vector<std::string>& path);

LONG set_value(KeyRef key, std::string_view name, DWORD type, std::string_view data);
LONG query_value(KeyRef key, std::string_view name, Value* out);  // ERROR_FILE_NOT_FOUND when missing
LONG delete_value(KeyRef key, std::string_view name);
// The index-th value or subkey in creation order; ERROR_NO_MORE_ITEMS past the end.
LONG value_at(KeyRef key, DWORD index, Value* out);
LONG subkey_at(KeyRef key, DWORD index, SubKey* out);
LONG key_info(KeyRef key, KeyInfo* out);
// A value change kept for a transaction: set (with its type and data) or deleted.
struct ValueChange {
  KeyRef key;
  std::string name;
  bool remove = false;
  DWORD type = REG_NONE;
  std::string data;
};
// Makes every change in order, all in one database transaction: all of them or
// none (a crash or a failure in between leaves the database as it was). A
// deletion of a value that is missing by then changes nothing.
LONG apply(const std::vector<ValueChange>& changes);

// Makes every write so far durable in the database file itself.
LONG flush();

// Checks the machine's database file for damage. ERROR_SUCCESS, or the error
// with a description of the damage in `detail`.
LONG check_database(std::string* detail);

}  // namespace reg
