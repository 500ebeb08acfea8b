// The application's profile: values under HKEY_CURRENT_USER\Software\<key>\<name>.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <winreg.h>

#include "afxwin.h"

namespace {

// Stores an application's settings in the registry, one key per section below Software, the
// registry key name and the profile name. SetRegistryKey must come first: until both names are
// set, no key can be opened, reads give their defaults and writes give FALSE. Each read or write
// opens the section through GetSectionKey, does its one task and closes the handle again.
char* duplicate(const char* text) { return text ? strdup(text) : nullptr; }

}  // namespace

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey) {
  if (lpszRegistryKey == nullptr) return;
  // Both names are freed with free, so whatever is stored in these members must come from malloc
  // or strdup, not from a literal or new.
  std::free(const_cast<char*>(m_pszRegistryKey));
  m_pszRegistryKey = duplicate(lpszRegistryKey);
  std::free(const_cast<char*>(m_pszProfileName));
  m_pszProfileName = duplicate(m_pszAppName ? m_pszAppName : AfxGetAppName());
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
  CString key;
  if (key.LoadString(nIDRegistryKey)) SetRegistryKey(key);
}

// The caller owns the returned key and must close it with RegCloseKey; null means that no names
// are set or the registry refused.
HKEY CWinApp::GetAppRegistryKey() {
  if (m_pszRegistryKey == nullptr || m_pszProfileName == nullptr) return nullptr;
  std::string path = std::string("Software\\") + m_pszRegistryKey + "\\" + m_pszProfileName;
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
      ERROR_SUCCESS)
    return nullptr;
  return key;
}

HKEY CWinApp::GetSectionKey(LPCSTR lpszSection) {
  if (lpszSection == nullptr) return nullptr;
  HKEY app = GetAppRegistryKey();
  if (app == nullptr) return nullptr;
  HKEY key = nullptr;
  DWORD disposition = 0;
  // The create call opens an existing section or makes a new one, so even reading a value leaves
  // an empty section key behind if there was none.
  LONG e = RegCreateKeyExA(app, lpszSection, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  RegCloseKey(app);
  return e == ERROR_SUCCESS ? key : nullptr;
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
  if (lpszEntry == nullptr) return static_cast<UINT>(nDefault);
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr) return static_cast<UINT>(nDefault);
  DWORD value = 0, type = 0, size = sizeof value;
  LONG e = RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A value of another type or width counts as missing, so a string stored under this name gives
  // nDefault. A negative number survives the trip: -1 is written as 0xFFFFFFFF and returned as
  // that UINT.
  if (e != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return static_cast<UINT>(nDefault);
  return value;
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
  if (lpszEntry == nullptr) return FALSE;
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr) return FALSE;
  DWORD value = static_cast<DWORD>(nValue);
  LONG e = RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return e == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
  CString fallback(lpszDefault ? lpszDefault : "");
  if (lpszEntry == nullptr) return fallback;
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr) return fallback;
  DWORD type = 0, size = 0;
  // The first query has no buffer and only asks for the size in bytes; the second fetches the
  // data.
  LONG e = RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size);
  CString out = fallback;
  if (e == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // Registry strings need not end in a NUL, so a spare zero byte follows the data. For a stored
    // "abc" with its terminator size is 4, and the CString constructor stops at the NUL, leaving 3
    // characters.
    std::vector<char> data(size + 1, '\0');
    DWORD got = size;
    if (RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) == ERROR_SUCCESS)
      out = CString(data.data(), static_cast<int>(std::min<DWORD>(got, size)));
  }
  RegCloseKey(key);
  return out;
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
  if (lpszSection == nullptr) return FALSE;
  // A null entry deletes the whole section, while a null value further down deletes just that
  // entry.
  if (lpszEntry == nullptr) {
    HKEY app = GetAppRegistryKey();
    if (app == nullptr) return FALSE;
    LONG e = RegDeleteKeyA(app, lpszSection);
    RegCloseKey(app);
    return e == ERROR_SUCCESS;
  }
  HKEY key = GetSectionKey(lpszSection);
  if (key == nullptr) return FALSE;
  LONG e;
  if (lpszValue == nullptr)
    e = RegDeleteValueA(key, lpszEntry);
  else
    e = RegSetValueExA(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                       static_cast<DWORD>(std::strlen(lpszValue) + 1));
  RegCloseKey(key);
  return e == ERROR_SUCCESS;
}
