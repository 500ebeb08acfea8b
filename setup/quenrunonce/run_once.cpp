/*
 * Does the helper's work in two separate roads, chosen by its WinMain. With arguments,
 * ParseRunCommand splits them into a RunCommand, which RunAndWait starts and waits for. Without
 * them, PackageStillRemoved is asked first and DeletePackageFiles then walks the list built by
 * PackageFiles. DeletePackageFiles does not check the service key itself, so the order of those
 * two calls is what protects a package installed again.
 */
#include "run_once.h"

#include <windows.h>

#include "unique_key.h"

namespace {

// Eight-plus-three names, 20-byte records, as the remover has always listed them.
struct FileName {
  char name[20];
};

const FileName kSystemFiles[] = {
    {"QUENALTO.EXE"},
    {"QUENALTA.ARC"}, {"QUENMIRA.ARC"}, {"QUENPLUS.ARC"}, {"QUENVIRE.ARC"}, {"QUENVNOV.ARC"}, {"QUENHOST.ARC"},
    {"QUENALTA.QNE"}, {"QUENMIRA.QNE"}, {"QUENPLUS.QNE"}, {"QUENVIRE.QNE"}, {"QUENVNOV.QNE"}, {"QUENHOST.QNE"},
    {"QUENALTA.QVL"}, {"QUENMIRA.QVL"}, {"QUENPLUS.QVL"}, {"QUENVIRE.QVL"}, {"QUENVNOV.QVL"}, {"QUENHOST.QVL"},
    {"QUENALTA.301"}, {"QUENMIRA.301"}, {"QUENPLUS.301"}, {"QUENVIRE.301"}, {"QUENVNOV.301"}, {"QUENHOST.301"},
    {"QUENHOST.VXD"}, {"QUENLINK.DLL"}, {"QUENTHK.DLL"},
};

// QUENHOST.VXD is in both lists because it is looked for in both folders.
const FileName kDriverFiles[] = {{"QUENPHYS.SYS"}, {"QUENHOST.SYS"}, {"QUENWDM.SYS"}, {"QUENHOST.VXD"}};

// The key RemoveServiceKeys deletes or disables; the two paths have to stay the same.
constexpr const char* kServiceKey = "System\\CurrentControlSet\\Services\\Quenaltopm";

}  // namespace

bool ParseRunCommand(const CString& text, RunCommand* out) {
  CString rest = text;
  int f = rest.Find("/f");
  if (f >= 0) {
    int cut = f + 2;
    if (cut < rest.GetLength() && rest[cut] == ' ') ++cut;
    rest = rest.Mid(cut);
  }
  // "/l" at the start or after a blank, so a "/l" inside a path does not split it.
  int l = rest.Find("/l") == 0 ? 0 : -1;
  // In "C:\A\UNWISE.EXE  /l C:\A\Install.log" the blank before "/l" is at 16, so l is 17; trimming
  // the 17 characters in front gives the program, and the arguments start at 20.
  if (l < 0) {
    int blank = rest.Find(" /l");
    if (blank >= 0) l = blank + 1;
  }
  if (l < 0) return false;
  CString program = rest.Left(l);
  program.TrimRight();
  program.TrimLeft();
  if (program.IsEmpty()) return false;
  int args = l + 2;
  if (args < rest.GetLength() && rest[args] == ' ') ++args;
  // Written only once both parts are known, so a false return leaves the caller's struct as it
  // was.
  out->program = program;
  out->arguments = args < rest.GetLength() ? rest.Mid(args) : CString();
  return true;
}

bool RunAndWait(const RunCommand& command) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  CString line = command.arguments;
  // CreateProcessA may write into its command line, hence a buffer of our own copy.
  if (!CreateProcessA(command.program, line.GetBuffer(line.GetLength()), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process))
    return false;
  const k32::UniqueHandle thread(process.hThread), child(process.hProcess);
  WaitForSingleObject(child.get(), INFINITE);
  return true;
}

std::vector<CString> PackageFiles(const CString& system_folder) {
  std::vector<CString> out;
  for (const auto& f : kSystemFiles) {
    CString path;
    path.Format("%s\\%s", static_cast<LPCSTR>(system_folder), f.name);
    out.push_back(path);
  }
  for (const auto& f : kDriverFiles) {
    CString path;
    path.Format("%s\\drivers\\%s", static_cast<LPCSTR>(system_folder), f.name);
    out.push_back(path);
  }
  return out;
}

bool PackageStillRemoved() {
  advapi::UniqueKey key;
  // Failure to open the key for whatever reason counts as removed, not just a missing key.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServiceKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return true;
  DWORD start = 0, type = 0, size = sizeof start;
  const LONG e = RegQueryValueExA(key.get(), "Start", nullptr, &type, reinterpret_cast<BYTE*>(&start), &size);
  // A key whose "Start" is missing, of another type or not 4 means the package is in use, and its
  // files stay.
  return e == ERROR_SUCCESS && type == REG_DWORD && start == SERVICE_DISABLED;
}

void DeletePackageFiles(const CString& system_folder) {
  for (const CString& path : PackageFiles(system_folder)) {
    // A missing file reports every attribute bit, read-only among them.
    if (GetFileAttributesA(path) & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    // The result is ignored, so a file that cannot be deleted does not hold up those after it.
    DeleteFileA(path);
  }
}
