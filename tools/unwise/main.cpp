// UNWISE: a stand-in for the outside installer's uninstall program. It
// writes its command line, as it got it, into the machine's "unwise" log,
// then undoes what the installation log it is given (its whole command
// line) lists: "Device ID" lines through pnpinst's Remove, "Key KEY" lines
// deleted with their subkeys, "File PATH" lines deleted (read-only ones too;
// files of the system folder in use stay, for the package's run-once
// remover; those of the installation folder go at the next boot). The log
// goes last, then the folders the installation made.
#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "machine.h"
#include "paths.h"

namespace {

std::vector<std::string> read_lines(const std::string& windows_path) {
  std::vector<std::string> lines;
  auto host = k32::host_path(windows_path);
  if (!host) return lines;
  std::ifstream in(*host);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

HKEY root_of(std::string* key) {
  const std::pair<const char*, HKEY> roots[] = {{"HKLM\\", HKEY_LOCAL_MACHINE}, {"HKCU\\", HKEY_CURRENT_USER},
                                                {"HKCR\\", HKEY_CLASSES_ROOT}};
  for (const auto& [prefix, root] : roots)
    if (machine::iequals(key->substr(0, 5), prefix)) {
      *key = key->substr(5);
      return root;
    }
  return nullptr;
}

using FnInst = int (*)(int);

void remove_devices(const std::vector<std::string>& ids, const std::string& folder) {
  if (ids.empty()) return;
  HMODULE installer = LoadLibraryA((folder + "\\pnpinst.dll").c_str());
  auto fn_inst = installer ? reinterpret_cast<FnInst>(reinterpret_cast<void*>(GetProcAddress(installer, "fnInst")))
                           : nullptr;
  if (!fn_inst) {
    machine::log("unwise", "pnpinst.dll cannot be loaded from " + folder + "; the cards keep their driver");
    return;
  }
  for (const auto& id : ids) {
    SetEnvironmentVariableA("InstSetupDevice", id.c_str());
    int r = fn_inst(1);
    machine::log("unwise", "removed the devices of " + id + ": pnpinst code " + std::to_string(r));
  }
  FreeLibrary(installer);
}

}  // namespace

int main() {
  std::string line = GetCommandLineA() ? GetCommandLineA() : "";
  machine::log("unwise", "command line: [" + line + "]");
  std::string log_path = line;
  while (!log_path.empty() && log_path.back() == ' ') log_path.pop_back();
  auto lines = read_lines(log_path);
  if (lines.empty()) return 0;
  std::string folder = log_path.substr(0, log_path.find_last_of('\\'));

  std::vector<std::string> devices;
  for (const auto& l : lines)
    if (l.rfind("Device ", 0) == 0) devices.push_back(l.substr(7));
  remove_devices(devices, folder);
  for (const auto& l : lines) {
    if (l.rfind("Key ", 0) == 0) {
      std::string key = l.substr(4);
      if (HKEY root = root_of(&key)) SHDeleteKeyA(root, key.c_str());
    } else if (l.rfind("File ", 0) == 0) {
      std::string file = l.substr(5);
      DWORD attributes = GetFileAttributesA(file.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A file of the installation folder in use (this program, for one) goes at the next boot; the
      // system folder's are the run-once remover's.
      if (!DeleteFileA(file.c_str()) && GetLastError() == ERROR_ACCESS_DENIED &&
          machine::iequals(file.substr(0, folder.size() + 1), folder + "\\"))
        MoveFileExA(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
  }
  DeleteFileA(log_path.c_str());
  // The folders the installation made, deepest first; one still holding a file in use goes at the next boot, after it.
  std::vector<std::string> folders;
  for (const auto& l : lines)
    if (l.rfind("File ", 0) == 0) {
      std::string parent = l.substr(5, l.find_last_of('\\') - 5);
      if (machine::iequals(parent.substr(0, folder.size()), folder) &&
          std::find_if(folders.begin(), folders.end(), [&](const std::string& f) { return machine::iequals(f, parent); }) ==
              folders.end())
        folders.push_back(parent);
    }
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const auto& f : folders)
    if (!RemoveDirectoryA(f.c_str())) MoveFileExA(f.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return 0;
}
