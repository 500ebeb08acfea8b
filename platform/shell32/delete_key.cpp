// SHDeleteKeyA: a key with everything below it, the deepest keys first. A
// key that cannot be deleted ends the walk with its error; what was deleted
// before stays deleted, as on Windows.
#include <shlwapi.h>

#include <string>
#include <vector>

namespace {

LONG delete_tree(HKEY parent, const std::string& name) {
  HKEY key;
  LONG e = RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ | DELETE, &key);
  if (e != ERROR_SUCCESS) return e;
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    char child[256];
    DWORD length = sizeof child;
    e = RegEnumKeyExA(key, i, child, &length, nullptr, nullptr, nullptr, nullptr);
    if (e != ERROR_SUCCESS) break;
    children.emplace_back(child, length);
  }
  e = ERROR_SUCCESS;
  for (const auto& child : children) {
    e = delete_tree(key, child);
    if (e != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  if (e != ERROR_SUCCESS) return e;
  return RegDeleteKeyA(parent, name.c_str());
}

}  // namespace

extern "C" {

DWORD WINAPI SHDeleteKeyA(HKEY hkey, LPCSTR sub_key) {
  if (!sub_key || !*sub_key) return ERROR_INVALID_PARAMETER;
  return static_cast<DWORD>(delete_tree(hkey, sub_key));
}

}  // extern "C"
