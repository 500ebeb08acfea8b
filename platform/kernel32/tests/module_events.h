// The test libraries' record of their DllMain calls: a comma-separated list
// in the Windows environment variable TEST_MODULE_EVENTS.
#pragma once

#include <windows.h>

#include <string>

inline void note_module_event(const char* event) {
  char old[256] = "";
  GetEnvironmentVariableA("TEST_MODULE_EVENTS", old, sizeof old);
  std::string events = old;
  if (!events.empty()) events += ",";
  SetEnvironmentVariableA("TEST_MODULE_EVENTS", (events + event).c_str());
}
