// The library the module tests load: it records its DllMain calls in the
// Windows environment (TEST_MODULE_EVENTS) and refuses to attach when
// TEST_MODULE_REFUSE is set.
#include <windows.h>

#include <string>

#include "module_events.h"

extern "C" int test_dependency_value(void);

namespace {
HINSTANCE g_instance;
}  // namespace

extern "C" DECLSPEC_EXPORT int test_module_add(int a, int b) { return a + b; }
extern "C" DECLSPEC_EXPORT int test_module_through_dependency(void) { return test_dependency_value(); }
extern "C" DECLSPEC_EXPORT HINSTANCE test_module_instance(void) { return g_instance; }

// Built twice: with the entry named DllMain, and named DllEntryPoint.
#ifndef TEST_MODULE_ENTRY
#define TEST_MODULE_ENTRY DllMain
#endif

extern "C" DECLSPEC_EXPORT BOOL WINAPI TEST_MODULE_ENTRY(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    note_module_event("attach");
    char refuse[8];
    if (GetEnvironmentVariableA("TEST_MODULE_REFUSE", refuse, sizeof refuse)) return FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) note_module_event("detach");
  return TRUE;
}
