// The screen of the machine and the classic metrics of everything drawn on
// it: borders, captions, menus, icons. The sizes that follow the font size
// (captions, caption buttons, menu bars) grow with the logical DPI as "large
// fonts" make them grow; the frames stay as they are.
//
// The machine's DPI is also written where Windows keeps it for programs that
// read it from the registry: HKEY_CURRENT_CONFIG "Display\Settings",
// value "DPILogicalX" (and "DPILogicalY"), as a decimal string.
#include <windows.h>
#include <winreg.h>
#include <winuser.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "handles.h"
#include "machine.h"
#include "metrics.h"
#include "surface_dc.h"

namespace user32::metrics {

namespace {

int scaled(int pixels_at_96, int dpi) { return pixels_at_96 * dpi / 96; }

bool asian_language(LANGID id) {
  switch (id & 0x3FF) {
    case 0x04:  // Chinese
    case 0x11:  // Japanese
    case 0x12:  // Korean
      return true;
    default:
      return false;
  }
}

}  // namespace

Screen screen() {
  gdi::ScreenSettings s = gdi::screen_settings();
  return Screen{s.width, s.height, s.bits_per_pixel, s.dpi};
}

int caption_bar(int dpi) { return scaled(18, dpi); }
int small_caption_bar(int dpi) { return scaled(14, dpi); }
int menu_bar(int dpi) { return scaled(18, dpi) + 1; }

int get(int index) {
  Screen s = screen();
  switch (index) {
    case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return s.width;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return s.height;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: return 0;
    case SM_CXFULLSCREEN: return s.width;
    case SM_CYFULLSCREEN: return s.height - caption_bar(s.dpi) - 1;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return caption_bar(s.dpi) + 1;
    case SM_CYSMCAPTION: return small_caption_bar(s.dpi) + 1;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return menu_bar(s.dpi);
    case SM_CXSIZE: case SM_CYSIZE: return caption_bar(s.dpi);
    case SM_CXSMSIZE: return scaled(12, s.dpi);
    case SM_CYSMSIZE: return small_caption_bar(s.dpi);
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return caption_bar(s.dpi);
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return caption_bar(s.dpi) + 9;
    case SM_CXMAXTRACK: return s.width + 12;
    case SM_CYMAXTRACK: return s.height + 12;
    case SM_CXMAXIMIZED: return s.width + 8;
    case SM_CYMAXIMIZED: return s.height + 8;
    case SM_CXMINIMIZED: case SM_CXMINSPACING: return 160;
    case SM_CYMINIMIZED: case SM_CYMINSPACING: return caption_bar(s.dpi) + 6;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_CMONITORS: case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_DBCSENABLED: return asian_language(GetSystemDefaultLangID()) ? 1 : 0;
    case SM_ARRANGE: return 8;  // ARW_HIDE: minimized windows are not arranged on the screen
    default: return 0;  // SM_DEBUG, SM_SWAPBUTTON, SM_CYKANJIWINDOW, SM_SECURE, ... and unknown indexes
  }
}

void publish_dpi() {
  static std::mutex mutex;
  static std::string done_for;  // the machine it was written for
  std::lock_guard guard(mutex);
  std::string root = machine::root().string();
  if (root.empty() || root == done_for) return;
  done_for = root;
  {
    char text[16];
    std::snprintf(text, sizeof text, "%d", screen().dpi);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      machine::log("user32", "cannot open HKEY_CURRENT_CONFIG\\Display\\Settings to record the DPI");
      return;
    }
    for (const char* name : {"DPILogicalX", "DPILogicalY"}) {
      char current[16] = {};
      DWORD size = sizeof current - 1, type = 0;
      bool same = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(current), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_SZ && std::strcmp(current, text) == 0;
      if (!same)
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1));
    }
    RegCloseKey(key);
  }
}

namespace {
// Programs that read the registry before they make a window find the value too.
__attribute__((constructor)) void publish_at_load() { publish_dpi(); }
}  // namespace

}  // namespace user32::metrics

using namespace user32;

extern "C" {

int WINAPI GetSystemMetrics(int nIndex) {
  metrics::publish_dpi();
  return metrics::get(nIndex);
}

UINT WINAPI GetDoubleClickTime(void) { return metrics::kDoubleClickMs; }

BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) {
  switch (uiAction) {
    case SPI_GETWORKAREA: {
      if (pvParam == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
      metrics::Screen s = metrics::screen();
      *static_cast<RECT*>(pvParam) = RECT{0, 0, s.width, s.height};
      return TRUE;
    }
    default:
      return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  }
}

BOOL WINAPI EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, DEVMODEA* lpDevMode) {
  if (lpDevMode == nullptr) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  if (iModeNum != ENUM_CURRENT_SETTINGS && iModeNum != ENUM_REGISTRY_SETTINGS && iModeNum != 0)
    return FALSE;  // the machine's screen has one mode
  metrics::publish_dpi();
  metrics::Screen s = metrics::screen();
  DEVMODEA d{};
  std::strncpy(reinterpret_cast<char*>(d.dmDeviceName), "DISPLAY", CCHDEVICENAME - 1);
  d.dmSpecVersion = 0x0401;
  d.dmSize = sizeof d;
  d.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
  d.dmLogPixels = static_cast<WORD>(s.dpi);
  d.dmBitsPerPel = static_cast<DWORD>(s.bits_per_pixel);
  d.dmPelsWidth = static_cast<DWORD>(s.width);
  d.dmPelsHeight = static_cast<DWORD>(s.height);
  d.dmDisplayFrequency = 60;
  // The caller's structure may be shorter (an older DEVMODE) but never less than up to the frequency.
  size_t size = lpDevMode->dmSize;
  if (size < offsetof(DEVMODEA, dmICMMethod) || size > sizeof d) size = sizeof d;
  WORD extra = lpDevMode->dmDriverExtra;
  std::memcpy(lpDevMode, &d, size);
  lpDevMode->dmSize = static_cast<WORD>(size);
  lpDevMode->dmDriverExtra = extra;
  return TRUE;
}

}  // extern "C"
