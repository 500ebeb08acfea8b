// A process of the test machine that asks the service manager for what
// everyone may (querying a service, listing the services) and then for what
// only administrators may: creating a service (NEW, run as the system
// account), stopping the running service TARGET, starting it again, changing
// its display name and deleting it. Prints each call's error (0: done) in
// that order.
#include <windows.h>
#include <winsvc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scm/client.h"

namespace {

DWORD outcome(BOOL done) { return done ? ERROR_SUCCESS : GetLastError(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TARGET NEW\n", argv[0]);
    return 2;
  }
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE target = manager ? OpenServiceA(manager, argv[1], SERVICE_ALL_ACCESS) : nullptr;
  if (!target) {
    std::printf("cannot open %s: %lu\n", argv[1], static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  std::vector<DWORD> errors;
  SERVICE_STATUS status{};
  errors.push_back(outcome(QueryServiceStatus(target, &status)));
  std::vector<char> listing(65536);
  DWORD needed = 0, returned = 0;
  errors.push_back(outcome(EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_STATE_ALL,
                                               reinterpret_cast<LPENUM_SERVICE_STATUSA>(listing.data()),
                                               static_cast<DWORD>(listing.size()), &needed, &returned, nullptr)));
  SC_HANDLE made = CreateServiceA(manager, argv[2], argv[2], SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                  SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "C:\\WINDOWS\\system32\\svctest.exe",
                                  nullptr, nullptr, nullptr, "LocalSystem", nullptr);
  errors.push_back(outcome(made != nullptr));
  if (made) {
    DeleteService(made);
    CloseServiceHandle(made);
  }
  const BOOL stopped = ControlService(target, SERVICE_CONTROL_STOP, &status);
  errors.push_back(outcome(stopped));
  if (stopped) scm::wait_for_state(target, SERVICE_STOPPED, 30000, &status);
  errors.push_back(outcome(StartServiceA(target, 0, nullptr)));
  errors.push_back(outcome(ChangeServiceConfigA(target, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Changed")));
  errors.push_back(outcome(DeleteService(target)));
  std::string line;
  for (DWORD e : errors) line += (line.empty() ? "" : " ") + std::to_string(e);
  std::printf("%s\n", line.c_str());
  CloseServiceHandle(target);
  CloseServiceHandle(manager);
  return 0;
}
