/*
 * Looks up a resource by name and numeric type and gives back a pointer to its bytes and their
 * count, both cleared first so that a failure leaves null and zero.
 */
#include "resource_lookup.h"

#include "handles.h"
#include "module_resources.h"
#include "winuser.h"

namespace user32 {

bool find_resource_data(HINSTANCE instance, LPCSTR name, LPCSTR type, const void** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  auto n = resources::name_from(name);
  // Types given as strings are refused.
  if (!n || type == nullptr || !IS_INTRESOURCE(type)) return k32::fail(ERROR_RESOURCE_NAME_NOT_FOUND, false);
  DWORD error = 0;
  auto found = resources::find(reinterpret_cast<HMODULE>(instance),
                               static_cast<uint16_t>(reinterpret_cast<uintptr_t>(type)), *n, &error);
  if (!found) return k32::fail(error, false);
  *data = found->data();
  *size = found->size();
  return true;
}

}  // namespace user32
