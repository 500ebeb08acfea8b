// The library the module tests load: it records its DllMain calls in the
// Windows environment (TEST_MODULE_EVENTS) and refuses to attach when
// TEST_MODULE_REFUSE is set.
#include <windows.h>

#include <string>

extern "C" int test_dependency_value(void);

namespace {
void note(const char* event) {
  char old[256] = "";
  GetEnvironmentVariableA("TEST_MODULE_EVENTS", old, sizeof old);
  std::string events = old;
  if (!events.empty()) events += ",";
  SetEnvironmentVariableA("TEST_MODULE_EVENTS", (events + event).c_str());
}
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
    note("attach");
    char refuse[8];
    if (GetEnvironmentVariableA("TEST_MODULE_REFUSE", refuse, sizeof refuse)) return FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) note("detach");
  return TRUE;
}
