/* The shell's special folders. */
#pragma once

#include "windows.h"

/* SHGetFolderPathA takes no buffer length, so pszPath must have room for MAX_PATH characters
   whichever folder is asked for. */
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
/* Combined with a folder number to create the folder if it is missing: CSIDL_APPDATA |
   CSIDL_FLAG_CREATE is 0x801A. */
#define CSIDL_FLAG_CREATE 0x8000

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

WIN_BEGIN_DECLS

__attribute__((visibility("default"))) HRESULT WINAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken,
                                                                       DWORD dwFlags, LPSTR pszPath);

WIN_END_DECLS
