// A stand-in for a program of the suite that is not built yet. Installed
// under that program's name, it writes one line to the machine's "programs"
// log, "<its path> started: <its command line>", and ends.
#include <windows.h>

#include <string>

#include "machine.h"

int main() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  const char* command = GetCommandLineA();
  machine::log("programs", std::string(path) + " started: " + (command ? command : ""));
  return 0;
}
