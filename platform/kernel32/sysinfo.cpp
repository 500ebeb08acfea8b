// What the machine says about itself: Windows XP Service Pack 2, in the
// language machine.ini gives ([locale] language, a language identifier such
// as 0x0412; US English, 0x0409, when not given).
#include <cstring>
#include <string>

#include "environment.h"
#include "handles.h"
#include "machine.h"

namespace k32 {
namespace {

constexpr DWORD kMajor = 5, kMinor = 1, kBuild = 2600;
constexpr LANGID kUsEnglish = 0x0409;

// The extended form of OSVERSIONINFOA, which callers may pass instead.
struct VersionInfoEx {
  OSVERSIONINFOA base;
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};

}  // namespace
}  // namespace k32

using k32::fail;

extern "C" {

LANGID WINAPI GetSystemDefaultLangID(void) {
  try {
    long long id = machine::settings().get_int("locale", "language", k32::kUsEnglish);
    if (id > 0 && id <= 0xFFFF) return static_cast<LANGID>(id);
  } catch (const std::exception&) {
    // An unreadable machine.ini or a language that is no number leaves US English.
  }
  return k32::kUsEnglish;
}
LANGID WINAPI GetUserDefaultLangID(void) { return GetSystemDefaultLangID(); }

DWORD WINAPI GetVersion(void) { return k32::kMajor | (k32::kMinor << 8) | (k32::kBuild << 16); }

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(k32::VersionInfoEx))
    return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = k32::kMajor;
  info->dwMinorVersion = k32::kMinor;
  info->dwBuildNumber = k32::kBuild;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::strcpy(info->szCSDVersion, "Service Pack 2");
  if (size == sizeof(k32::VersionInfoEx)) {
    auto* ex = reinterpret_cast<k32::VersionInfoEx*>(info);
    ex->wServicePackMajor = 2;
    ex->wSuiteMask = 0x0100;  // single-user terminal services, as every XP reports
    ex->wProductType = 1;     // a workstation
  }
  return TRUE;
}

BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (!size) return fail(ERROR_INVALID_PARAMETER, FALSE);
  std::string name = k32::computer_name();
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    return fail(ERROR_BUFFER_OVERFLOW, FALSE);
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

}  // extern "C"
