// The entry of a program built on the class library: its application
// object (a global CWinApp) runs through AfxWinMain with the command line
// after the program's name.
#include <string>

#include "afxwin.h"
#include "command_line.h"

int main() {
  std::string arguments(k32::command_line_arguments(GetCommandLineA() ? GetCommandLineA() : ""));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
  return AfxWinMain(GetModuleHandleA(nullptr), nullptr, arguments.data(), show);
}
