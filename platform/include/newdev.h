/* Driver installation for the Plug and Play devices of a hardware id. */
#pragma once

#include "windows.h"

#define INSTALLFLAG_FORCE 0x00000001
#define INSTALLFLAG_READONLY 0x00000002
#define INSTALLFLAG_NONINTERACTIVE 0x00000004

WIN_BEGIN_DECLS

__attribute__((visibility("default"))) BOOL WINAPI UpdateDriverForPlugAndPlayDevicesW(
    HWND hwndParent, LPCWSTR HardwareId, LPCWSTR FullInfPath, DWORD InstallFlags, PBOOL bRebootRequired);

WIN_END_DECLS
