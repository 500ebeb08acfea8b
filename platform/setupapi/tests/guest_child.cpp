// A process of the test machine that tries what only administrators may:
// deleting a machine key (and its subkeys), opening one to change it; then
// what everyone may: reading it, and making a key of the user's own. Prints
// the four errors in that order.
#include <shlwapi.h>
#include <windows.h>

#include <cstdio>

int main() {
  const char* const service = "SYSTEM\\CurrentControlSet\\Services\\Svc";
  const DWORD removed = SHDeleteKeyA(HKEY_LOCAL_MACHINE, service);
  HKEY key = nullptr;
  const LONG changed = RegOpenKeyExA(HKEY_LOCAL_MACHINE, service, 0, KEY_SET_VALUE, &key);
  if (changed == ERROR_SUCCESS) RegCloseKey(key);
  const LONG read = RegOpenKeyExA(HKEY_LOCAL_MACHINE, service, 0, KEY_READ, &key);
  if (read == ERROR_SUCCESS) RegCloseKey(key);
  const LONG own = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Mine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                   nullptr);
  if (own == ERROR_SUCCESS) RegCloseKey(key);
  std::printf("%lu %ld %ld %ld\n", static_cast<unsigned long>(removed), static_cast<long>(changed),
              static_cast<long>(read), static_cast<long>(own));
  return 0;
}
