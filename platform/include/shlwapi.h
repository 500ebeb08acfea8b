/* Shell helper calls. */
#pragma once

#include "windows.h"

WIN_BEGIN_DECLS

/* Deletes a key with all its subkeys and values; the deepest go first. */
__attribute__((visibility("default"))) DWORD WINAPI SHDeleteKeyA(HKEY hkey, LPCSTR pszSubKey);

WIN_END_DECLS
