// winver: says which Windows the machine runs, from inside it.
//   winver [/exit N] [ARGS...]   ends with exit code N (0 without it); other
//                                arguments only show in the command line it prints
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int exit_code = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "/exit") == 0 && i + 1 < argc) exit_code = std::atoi(argv[++i]);
  }
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) {
    std::fprintf(stderr, "winver: GetVersionExA failed (error %u)\n", GetLastError());
    return 1;
  }
  char system[MAX_PATH] = {};
  if (!GetSystemDirectoryA(system, sizeof system)) {
    std::fprintf(stderr, "winver: GetSystemDirectoryA failed (error %u)\n", GetLastError());
    return 1;
  }
  std::printf("Windows %u.%u (build %u) %s\n", version.dwMajorVersion, version.dwMinorVersion,
              version.dwBuildNumber, version.szCSDVersion);
  std::printf("System directory: %s\n", system);
  std::printf("Tick count: %u\n", GetTickCount());
  std::printf("Command line: %s\n", GetCommandLineA());
  return exit_code;
}
