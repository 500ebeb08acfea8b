// FindResourceA, LoadResource, LockResource, SizeofResource and
// FreeResource over the resource blocks of the modules.
//
// A found resource's handle names a record kept for the life of the process
// (blocks are never unloaded); its loaded handle is the address of its bytes,
// which LockResource hands back.
#include <windows.h>

#include <deque>
#include <map>
#include <mutex>

#include "module_resources.h"

namespace resources {
namespace {

struct Found {
  const uint8_t* data;
  DWORD size;
};

// One record per resource, made the first time it is found.
HRSRC record_of(std::span<const uint8_t> bytes) {
  static std::mutex mutex;
  static std::deque<Found> records;
  static std::map<const uint8_t*, Found*> by_data;
  std::lock_guard lock(mutex);
  auto [it, fresh] = by_data.try_emplace(bytes.data(), nullptr);
  if (fresh) it->second = &records.emplace_back(Found{bytes.data(), static_cast<DWORD>(bytes.size())});
  return reinterpret_cast<HRSRC>(it->second);
}

const Found* found_of(HRSRC resource) { return reinterpret_cast<const Found*>(resource); }

}  // namespace
}  // namespace resources

extern "C" {

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  auto name = resources::name_from(lpName);
  if (!name) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Types are numbers here (RT_BITMAP, RT_DIALOG, ...): a named type is never found.
  if (lpType == nullptr || !IS_INTRESOURCE(lpType)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  DWORD error = 0;
  auto bytes = resources::find(hModule, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(lpType)), *name, &error);
  if (!bytes) {
    SetLastError(error);
    return nullptr;
  }
  return resources::record_of(*bytes);
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
  if (hResInfo == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<uint8_t*>(resources::found_of(hResInfo)->data);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
  if (hResInfo == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return resources::found_of(hResInfo)->size;
}

BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

}  // extern "C"
