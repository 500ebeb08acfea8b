#include "resource_lookup.h"

#include "handles.h"

namespace user32 {

// Modules carry no resources yet: every name is missing.
bool find_resource_data(HINSTANCE, LPCSTR, LPCSTR, const void** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  return k32::fail(ERROR_RESOURCE_NAME_NOT_FOUND, false);
}

}  // namespace user32
