// quenrunonce: finishes an uninstallation. Started by the uninstaller with
// "/f PROGRAM /l ARGUMENTS" it runs the outside installer's uninstall
// program and waits for it; started at the next logon without arguments it
// deletes the package's files, unless the package was installed again in
// the meantime, and leaves its own copy to be deleted at the next boot.
#include <windows.h>

#include <string>

#include "command_line.h"
#include "run_once.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  CString arguments = command_line;
  if (!arguments.IsEmpty()) {
    RunCommand command;
    if (ParseRunCommand(arguments, &command)) RunAndWait(command);
    return 0;
  }
  if (!PackageStillRemoved()) return 0;
  char system_folder[MAX_PATH] = {};
  GetSystemDirectoryA(system_folder, sizeof system_folder);
  DeletePackageFiles(system_folder);
  char self[MAX_PATH] = {};
  if (GetModuleFileNameA(nullptr, self, sizeof self)) MoveFileExA(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return 0;
}

int main() {
  std::string arguments(k32::command_line_arguments(GetCommandLineA() ? GetCommandLineA() : ""));
  return WinMain(GetModuleHandleA(nullptr), nullptr, arguments.data(), SW_SHOWDEFAULT);
}
