// Functions of other components that the library binds by name when first
// used, for those a machine may not have (COM's library).
#pragma once

#include <windows.h>

namespace afx_sys {

// The address of an exported function of the process, or null.
void* find_symbol(const char* name);

}  // namespace afx_sys
