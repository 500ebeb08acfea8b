// The bytes of a resource of a module, for the loaders of dialogs, menus and
// accelerator tables.
#pragma once

#include <windows.h>

#include <cstddef>

namespace user32 {

// The data of resource `name` of `type` in `instance` (a string, "#123" or
// MAKEINTRESOURCE). False with the last error set when there is none.
bool find_resource_data(HINSTANCE instance, LPCSTR name, LPCSTR type, const void** data, size_t* size);

}  // namespace user32
