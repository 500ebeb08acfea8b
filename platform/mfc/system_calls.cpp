// Binding the window manager's calls by name.
#include "system_calls.h"

#include <dlfcn.h>

namespace afx_sys {

void* find_symbol(const char* name) { return ::dlsym(RTLD_DEFAULT, name); }

}  // namespace afx_sys
