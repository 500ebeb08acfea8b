// A library that comes in with the test module (its import), with a DllMain
// of its own.
#include <windows.h>

#include <string>

namespace {
void note(const char* event) {
  char old[256] = "";
  GetEnvironmentVariableA("TEST_MODULE_EVENTS", old, sizeof old);
  std::string events = old;
  if (!events.empty()) events += ",";
  SetEnvironmentVariableA("TEST_MODULE_EVENTS", (events + event).c_str());
}
}  // namespace

extern "C" DECLSPEC_EXPORT int test_dependency_value(void) { return 42; }

extern "C" DECLSPEC_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) note("dep-attach");
  if (reason == DLL_PROCESS_DETACH) note("dep-detach");
  return TRUE;
}
