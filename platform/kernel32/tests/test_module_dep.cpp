// A library that comes in with the test module (its import), with a DllMain
// of its own.
#include <windows.h>

#include <string>

#include "module_events.h"

extern "C" DECLSPEC_EXPORT int test_dependency_value(void) { return 42; }

extern "C" DECLSPEC_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) note_module_event("dep-attach");
  if (reason == DLL_PROCESS_DETACH) note_module_event("dep-detach");
  return TRUE;
}
