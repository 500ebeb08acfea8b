/*
 * Takes an installed package apart through registry, file and process calls; the functions share
 * no state of their own. LocateInstallation fills an Installation from the machine and leaves the
 * string work to DeriveInstallation, which touches neither registry nor disk. CopyRunOnceHelper
 * and StartRunOnceHelper take that struct, while the registry steps work on fixed keys under
 * HKEY_LOCAL_MACHINE. What RemoveServiceKeys leaves behind matters later: PackageStillRemoved in
 * the helper looks at the same service key before files are deleted.
 */
#include "remove_steps.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "unique_key.h"

namespace {

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Quen Manager";
constexpr const char* kServicesKey = "System\\CurrentControlSet\\Services";
constexpr const char* kDrivers32Key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
constexpr const char* kUserInstallableKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Userinstallable.drivers";
// Relative to an open "System" key, while the paths above start at HKEY_LOCAL_MACHINE.
constexpr const char* kMediaClassKey = "CurrentControlSet\\Control\\Class\\{4D36E96C-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char* kRunOnceValue = "Quenalto UnInstall";
constexpr const char* kDriverName = "quenlink.dll";
// Given as the buffer size; the arrays are one byte longer, so that even 255 bytes of data end in
// a NUL.
constexpr DWORD kValueBytes = 255;

// The value holds exactly "quenlink.dll" (its NUL compared too).
bool names_our_driver(HKEY key, const char* value, bool* exists) {
  char data[kValueBytes + 1] = {};
  DWORD size = kValueBytes, type = 0;
  // A value too long for the buffer gives ERROR_MORE_DATA: it exists, so a walk goes on past it,
  // but it cannot be ours.
  LONG e = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  *exists = e == ERROR_SUCCESS || e == ERROR_MORE_DATA;
  // The size must be 13, twelve characters and the NUL, so a longer name that only begins like
  // ours does not count.
  if (e != ERROR_SUCCESS || size != std::strlen(kDriverName) + 1) return false;
  return std::memcmp(data, kDriverName, size) == 0;
}

// "wave", then wave1, wave2, ... until the first that is missing or cannot be deleted.
void remove_numbered(HKEY key, const char* base) {
  bool exists = false;
  if (names_our_driver(key, base, &exists) && RegDeleteValueA(key, base) != ERROR_SUCCESS) return;
  // exists tells how things stood before the delete, so a base value just removed still lets the
  // walk go on to the numbers.
  if (!exists) return;
  // With wave1 of another driver, wave2 ours and no wave3, this passes wave1, deletes wave2 and
  // ends at 3.
  for (int n = 1;; ++n) {
    CString name;
    name.Format("%s%d", base, n);
    if (!names_our_driver(key, name, &exists)) {
      if (!exists) return;
      continue;
    }
    if (RegDeleteValueA(key, name) != ERROR_SUCCESS) return;
  }
}

// Opens the key but never creates it, so a deleted service does not come back. The error itself is
// returned because RemoveServiceKeys takes ERROR_FILE_NOT_FOUND for success.
LONG set_start_disabled(const char* service) {
  CString path;
  path.Format("%s\\%s", kServicesKey, service);
  advapi::UniqueKey key;
  const LONG e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_SET_VALUE, key.put());
  if (e != ERROR_SUCCESS) return e;
  const DWORD disabled = SERVICE_DISABLED;
  return RegSetValueExA(key.get(), "Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&disabled), sizeof disabled);
}

}  // namespace

// system_folder must be filled in before the call: without an entry the drive comes from its first
// three characters, so "C:\WINDOWS\system32" gives "C:\Program Files\Quenalto".
void DeriveInstallation(const char* uninstall_string, Installation* out) {
  out->uninstall_command.Empty();
  out->log_path.Empty();
  if (!uninstall_string) {
    out->installation_folder = out->system_folder.Left(3) + "Program Files\\Quenalto";
    return;
  }
  CString copy = uninstall_string;
  copy.TrimLeft();
  if (!copy.IsEmpty() && copy[0] == '"') copy = copy.Mid(1);
  // The markers are in capitals, so the text has to be too; the folder and the paths built from it
  // therefore come out upper-cased.
  copy.MakeUpper();
  int at = copy.Find("QUENREMOVE");
  if (at < 0) at = copy.Find("UNWISE");
  if (at < 0) at = copy.Find("QUENRE~1");
  // Position 0 is refused like -1: no backslash stands before the marker, and the cut below would
  // get a negative length.
  if (at <= 0) {
    // Nothing names the folder: no uninstall program is run.
    out->installation_folder = copy;
    return;
  }
  // For "C:\PROGRAM FILES\QUENALTO\QUENREMOVE.EXE" the marker is at 26, and the 25 characters kept
  // leave out the backslash.
  out->installation_folder = copy.Left(at - 1);
  out->log_path = out->installation_folder + "\\Install.log";
  out->uninstall_command = out->installation_folder + "\\UNWISE.EXE ";
}

Installation LocateInstallation() {
  Installation where;
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, 255);
  where.system_folder = folder;
  // The helper goes where only administrators can write: the Windows folder.
  folder[0] = '\0';
  // Success with an empty path also falls back; clearing the buffer first keeps the system folder
  // from passing as the answer.
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, 0, folder)) || !folder[0])
    GetWindowsDirectoryA(folder, sizeof folder);
  where.helper_folder = folder;

  advapi::UniqueKey key;
  char value[kValueBytes + 1] = {};
  bool found = false;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    DWORD size = kValueBytes, type = 0;
    // A value too long for the buffer, or not text, counts as missing.
    found = RegQueryValueExA(key.get(), "UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ;
    // Registry text may lack its NUL, so one is put after the bytes read. For a value too long,
    // size is the length needed, say 300, and the index is held at 255, the array's last byte.
    value[size < kValueBytes ? size : kValueBytes] = '\0';
  }
  DeriveInstallation(found ? value : nullptr, &where);
  return where;
}

bool FileContainsText(const CString& path, const CString& text) {
  CString all;
  {
    const k32::UniqueHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    char buffer[4096];
    DWORD got = 0;
    // Ends at the end of the file or on a read error; what was read until then is still searched.
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
      all += CString(buffer, static_cast<int>(got));
  }
  // Line by line, each read in pieces of at most 499 bytes, as fgets with 500 reads them.
  for (int at = 0; at < all.GetLength();) {
    int end = all.Find('\n', at);
    int stop = end < 0 ? all.GetLength() : end + 1;
    // A line of 1000 bytes is searched from 0, 499 and 998, so a text lying across one of these
    // cuts is not found.
    for (int piece = at; piece < stop; piece += 499)
      if (all.Mid(piece, std::min(499, stop - piece)).Find(text) >= 0) return true;
    at = stop;
  }
  return false;
}

void DeleteMatchingInfFiles(const CString& folder, const CString& pattern, const CString& text) {
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(folder + "\\" + pattern + ".inf", &data);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // In a do loop, continue jumps to the condition, so a skipped entry still moves on to the next
    // file.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    CString inf = folder + "\\" + data.cFileName;
    if (!FileContainsText(inf, text)) continue;
    // DeleteFileA refuses a read-only file, so that bit is taken off first and the other
    // attributes stay.
    DWORD attributes = GetFileAttributesA(inf);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesA(inf, attributes & ~FILE_ATTRIBUTE_READONLY);
    DeleteFileA(inf);
    // Swaps the last three letters, oem7.inf to oem7.pnf, and is tried even if the first delete
    // failed.
    DeleteFileA(inf.Left(inf.GetLength() - 3) + "pnf");
  } while (FindNextFileA(h, &data));
  FindClose(h);
}

LONG RemoveMmeDriverEntries() {
  advapi::UniqueKey key;
  LONG e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDrivers32Key, 0, KEY_ALL_ACCESS, key.put());
  if (e != ERROR_SUCCESS) return e;
  remove_numbered(key.get(), "wave");
  remove_numbered(key.get(), "midi");

  e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUserInstallableKey, 0, KEY_ALL_ACCESS, key.put());
  if (e != ERROR_SUCCESS) return e;
  remove_numbered(key.get(), "wave");

  {
    advapi::UniqueKey system;
    e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System", 0, KEY_READ, system.put());
    if (e != ERROR_SUCCESS) return e;
    // The opened class key stays valid after its parent is closed at the end of this block.
    e = RegOpenKeyExA(system.get(), kMediaClassKey, 0, KEY_ALL_ACCESS, key.put());
  }
  if (e != ERROR_SUCCESS) return e;
  for (const char* kind : {"midi", "wave"})
    for (int n = 0; n <= 49; ++n) {
      CString sub;
      // Number 7 with "midi" gives "0007\Drivers\midi\quenlink.dll".
      sub.Format("%04d\\Drivers\\%s\\quenlink.dll", n, kind);
      // The result is ignored, since a number without such a key is no error here.
      RegDeleteKeyA(key.get(), sub);
    }
  return ERROR_SUCCESS;
}

bool RemoveServiceKeys() {
  CString service, driver;
  service.Format("%s\\Quenaltopm", kServicesKey);
  driver.Format("%s\\QuenPhys", kServicesKey);
  // If the service key cannot be deleted, the driver key is not tried; both then go to the
  // disabling below.
  if (SHDeleteKeyA(HKEY_LOCAL_MACHINE, service) == ERROR_SUCCESS &&
      SHDeleteKeyA(HKEY_LOCAL_MACHINE, driver) == ERROR_SUCCESS)
    return true;
  // What is left of either key (a partial delete included) is disabled.
  LONG a = set_start_disabled("Quenaltopm");
  // Both calls are made before either result is judged, so trouble with the service does not keep
  // the driver enabled.
  LONG b = set_start_disabled("QuenPhys");
  auto done = [](LONG e) { return e == ERROR_SUCCESS || e == ERROR_FILE_NOT_FOUND; };
  return done(a) && done(b);
}

bool SetRunOnceEntry(const CString& path) {
  advapi::UniqueKey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS)
    return false;
  // Quoted, so that the blanks of a path cannot split it into another program.
  CString value = "\"" + path + "\"";
  // The length counts the NUL, as REG_SZ requires. The value carries no arguments, and that is
  // what sends the helper to its file deletion.
  return RegSetValueExA(key.get(), kRunOnceValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(value)),
                        static_cast<DWORD>(value.GetLength() + 1)) == ERROR_SUCCESS;
}

bool StartRunOnceHelper(const CString& helper, const Installation& where) {
  // The helper's own name is not in the line, so "/f" stands where a program name would and the
  // helper's startup code takes it off. With no uninstall command the rest is still not empty, but
  // ParseRunCommand finds no program and nothing is run.
  CString line = "/f " + where.uninstall_command + " /l " + where.log_path;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(helper, line.GetBuffer(line.GetLength()), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                      nullptr, nullptr, &startup, &process))
    return false;
  // Not waited for: the helper goes on after this program ends.
  const k32::UniqueHandle thread(process.hThread), helper_process(process.hProcess);
  return true;
}

CString CopyRunOnceHelper(const Installation& where) {
  char self[MAX_PATH] = {};
  if (!GetModuleFileNameA(nullptr, self, sizeof self)) return CString();
  CString source = self;
  source = source.Left(source.ReverseFind('\\') + 1) + "quenrunonce.exe";
  CString target = where.helper_folder + "\\quenrunonce.exe";
  // CopyFileA cannot overwrite a read-only file, so an older copy is made writable first.
  DWORD attributes = GetFileAttributesA(target);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
  if (!CopyFileA(source, target, FALSE)) return CString();
  return target;
}
