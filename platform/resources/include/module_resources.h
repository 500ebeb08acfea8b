// The resources compiled into the program and its libraries, found by module.
//
// Each program or library built with add_resources() carries one resource
// block (see resource_format.h) and hands it over when it is loaded, from
// code the resource compiler writes. A module handle then names the block:
// null or GetModuleHandleA(NULL) the program's, a library's handle its own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "resource_format.h"

extern "C" {
// Called once for each block as its program or library is loaded.
__attribute__((visibility("default"))) void resources_register_block(const void* block, size_t size);
}

namespace resources {

// A name as the Windows calls take it: MAKEINTRESOURCE(n), "#123" (the
// ordinal 123) or a string. Nullopt for a null pointer, an ordinal of 0 or a
// string that cannot be a resource name.
std::optional<Name> name_from(LPCSTR name);

// A module's blocks (a program may carry more than one: its own and those of
// the static parts linked into it), searched in the order they were loaded.
std::vector<const Directory*> directories_of(HMODULE module, DWORD* error);
// The first resource block of a module; nullptr with *error set to
// ERROR_RESOURCE_DATA_NOT_FOUND when the module has none (or its block is
// damaged, which is logged), ERROR_MOD_NOT_FOUND for a handle that names no module.
const Directory* directory_of(HMODULE module, DWORD* error);

// One resource's bytes; nullopt with *error set as Windows sets it
// (ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND, or one of the above).
std::optional<std::span<const uint8_t>> find(HMODULE module, uint16_t type, const Name& name, DWORD* error);

}  // namespace resources
