// OutputDebugStringA: one line in the machine's debug log.
#include <cstdio>
#include <string>

#include <windows.h>

#include "machine.h"

extern "C" void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';  // one call, one line
  if (machine::root().empty()) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  machine::log("debug", line);
}
