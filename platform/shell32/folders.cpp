// SHGetFolderPathA: the special folders of the machine's one user and of the
// system, as Windows XP lays them out in English.
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "paths.h"

namespace {

constexpr const char* kProfile = "C:\\Documents and Settings\\User";

const char* folder_of(int csidl) {
  switch (csidl) {
    case CSIDL_PERSONAL: return "C:\\Documents and Settings\\User\\My Documents";
    case CSIDL_APPDATA: return "C:\\Documents and Settings\\User\\Application Data";
    case CSIDL_LOCAL_APPDATA: return "C:\\Documents and Settings\\User\\Local Settings\\Application Data";
    case CSIDL_INTERNET_CACHE: return "C:\\Documents and Settings\\User\\Local Settings\\Temporary Internet Files";
    case CSIDL_COMMON_APPDATA: return "C:\\Documents and Settings\\All Users\\Application Data";
    case CSIDL_PROGRAMS: return "C:\\Documents and Settings\\User\\Start Menu\\Programs";
    case CSIDL_WINDOWS: return k32::kWindowsDirectory;
    case CSIDL_SYSTEM: return k32::kSystemDirectory;
    case CSIDL_PROGRAM_FILES: return "C:\\Program Files";
    case CSIDL_PROFILE: return kProfile;
    default: return nullptr;
  }
}

}  // namespace

extern "C" {

HRESULT WINAPI SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
  if (!path) return E_INVALIDARG;
  path[0] = '\0';
  const char* folder = folder_of(csidl & 0xFF);
  if (!folder) return E_INVALIDARG;
  DWORD error = 0;
  auto host = k32::host_path(folder, &error);
  if (!host) return E_FAIL;
  std::error_code ec;
  if (!std::filesystem::is_directory(*host, ec)) {
    // A folder that does not exist yet is made only when asked for.
    if (!(csidl & CSIDL_FLAG_CREATE) || !std::filesystem::create_directories(*host, ec))
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  std::snprintf(path, MAX_PATH, "%s", folder);
  return S_OK;
}

}  // extern "C"
