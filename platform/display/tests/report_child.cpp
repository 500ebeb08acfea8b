// Writes what a program of the machine learns of its screen and language to
// the machine's "report_child" log as one line, then ends.
#include <windows.h>
#include <wingdi.h>
#include <winreg.h>
#include <winuser.h>

#include <cstdio>

#include "machine.h"

int main() {
  HDC screen = GetDC(nullptr);
  char dpi_value[16] = "?";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD size = sizeof dpi_value - 1, type = 0;
    RegQueryValueExA(key, "DPILogicalX", nullptr, &type, reinterpret_cast<BYTE*>(dpi_value), &size);
    RegCloseKey(key);
  }
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  char line[256];
  std::snprintf(line, sizeof line, "screen=%dx%d bits=%lu logpixels=%d registry_dpi=%s language=0x%04x dbcs=%d caption=%d",
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), static_cast<unsigned long>(mode.dmBitsPerPel),
                GetDeviceCaps(screen, LOGPIXELSX), dpi_value, GetSystemDefaultLangID(), GetSystemMetrics(SM_DBCSENABLED),
                GetSystemMetrics(SM_CYCAPTION));
  ReleaseDC(nullptr, screen);
  machine::log("report_child", line);
  return 0;
}
