#include "handles.h"

#include <mutex>
#include <unordered_map>

namespace k32 {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<uint32_t, std::shared_ptr<Object>> entries;
  uint32_t next = 4;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: handles may be closed from atexit paths
  return *t;
}

uint32_t key_of(HANDLE h) {
  auto v = reinterpret_cast<uintptr_t>(h);
  if (v == 0 || v > 0xFFFFFFFFu || (v & 3) != 0) return 0;
  return static_cast<uint32_t>(v);
}

thread_local DWORD t_last_error = 0;

}  // namespace

HANDLE insert_handle(std::shared_ptr<Object> object) {
  if (!object) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // Values are reused like Windows reuses them, but only after the whole
  // 32-bit space below the pseudo-handles has been walked once.
  for (;;) {
    uint32_t v = t.next;
    t.next = (t.next >= 0x7FFFFFF8u) ? 4 : t.next + 4;
    if (!t.entries.count(v)) {
      t.entries.emplace(v, std::move(object));
      return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v));
    }
  }
}

std::shared_ptr<Object> lookup_handle(HANDLE handle) {
  uint32_t k = key_of(handle);
  if (!k) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(k);
  return it == t.entries.end() ? nullptr : it->second;
}

bool remove_handle(HANDLE handle) {
  uint32_t k = key_of(handle);
  if (!k) return false;
  std::shared_ptr<Object> doomed;  // released outside the lock: destructors may close other handles
  Table& t = table();
  {
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(k);
    if (it == t.entries.end()) return false;
    doomed = std::move(it->second);
    t.entries.erase(it);
  }
  return true;
}

size_t handle_count() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return t.entries.size();
}

}  // namespace k32

extern "C" {

DWORD WINAPI GetLastError(void) { return k32::t_last_error; }
void WINAPI SetLastError(DWORD code) { k32::t_last_error = code; }

BOOL WINAPI CloseHandle(HANDLE h) {
  if (h == k32::kCurrentProcess || h == k32::kCurrentThread) return TRUE;
  if (!k32::remove_handle(h)) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, LPHANDLE target,
                            DWORD access, BOOL inherit, DWORD options) {
  // Only the calling process's own handles can be duplicated, into itself.
  if (source_process != k32::kCurrentProcess || target_process != k32::kCurrentProcess)
    return k32::fail(ERROR_NOT_SUPPORTED, FALSE);
  if (!target) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  auto object = k32::lookup_handle(source);
  if (!object) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  *target = k32::insert_handle(object);
  if (options & DUPLICATE_CLOSE_SOURCE) k32::remove_handle(source);
  return TRUE;
}

}  // extern "C"
