/*
 * Looks a resource up through the system's resource calls and hands out a pointer to its bytes and
 * their size, both zeroed first so failure leaves nothing stale.
 */
#include "resource_lookup.h"

#include "handles.h"
#include "module_resources.h"
#include "winuser.h"

namespace user32 {

bool find_resource_data(HINSTANCE instance, LPCSTR name, LPCSTR type, const void** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  auto module = reinterpret_cast<HMODULE>(instance);
  HRSRC found = FindResourceA(module, name, type);
  if (found == nullptr) return false;
  *data = LockResource(LoadResource(module, found));
  *size = SizeofResource(module, found);
  return *data != nullptr;
}

}  // namespace user32
