// simpc sc: the machine's services, in the shape of Windows' sc command.
//   sc query [NAME]            the service's status; without a name, every
//                              running service's
//   sc start NAME [ARGS...]    starts it; returns once it reports RUNNING
//   sc stop NAME               stops it; returns once it is STOPPED
#include <windows.h>
#include <winsvc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "scm/client.h"
#include "unique_key.h"

namespace simpc {
namespace {

// Queries, starts or stops one service through the Windows service API and prints its status as
// text. cmd_sc checks the words first, then opens the service manager and the service, and each
// command leaves its result in one SERVICE_STATUS that print_status shows at the end. Wrong usage
// is thrown as UsageError, while a failing API call is printed by failed, whose return value
// becomes the exit code. The Handle objects close what was opened on every way out.
constexpr DWORD kStopWaitMs = 60000;

const char* state_name(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED: return "STOPPED";
    case SERVICE_START_PENDING: return "START_PENDING";
    case SERVICE_STOP_PENDING: return "STOP_PENDING";
    case SERVICE_RUNNING: return "RUNNING";
    case SERVICE_CONTINUE_PENDING: return "CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING: return "PAUSE_PENDING";
    case SERVICE_PAUSED: return "PAUSED";
    default: return "UNKNOWN";
  }
}

// The interactive flag is combined with the type by OR, so it is masked off before the switch and
// added back as a suffix: 0x110 gives "WIN32_OWN_PROCESS (interactive)". A value that combines
// several types matches no case and shows as UNKNOWN.
std::string type_name(DWORD type) {
  std::string name;
  switch (type & ~static_cast<DWORD>(SERVICE_INTERACTIVE_PROCESS)) {
    case SERVICE_KERNEL_DRIVER: name = "KERNEL_DRIVER"; break;
    case SERVICE_FILE_SYSTEM_DRIVER: name = "FILE_SYSTEM_DRIVER"; break;
    case SERVICE_WIN32_OWN_PROCESS: name = "WIN32_OWN_PROCESS"; break;
    case SERVICE_WIN32_SHARE_PROCESS: name = "WIN32_SHARE_PROCESS"; break;
    default: name = "UNKNOWN"; break;
  }
  if (type & SERVICE_INTERACTIVE_PROCESS) name += " (interactive)";
  return name;
}

void print_status(const std::string& name, const SERVICE_STATUS& s, const char* display_name = nullptr) {
  std::printf("\nSERVICE_NAME: %s\n", name.c_str());
  if (display_name) std::printf("DISPLAY_NAME: %s\n", display_name);
  std::printf("        TYPE               : %lx  %s\n", static_cast<unsigned long>(s.dwServiceType),
              type_name(s.dwServiceType).c_str());
  std::printf("        STATE              : %lu  %s\n", static_cast<unsigned long>(s.dwCurrentState),
              state_name(s.dwCurrentState));
  std::printf("                                (%s, %s, %s)\n",
              (s.dwControlsAccepted & SERVICE_ACCEPT_STOP) ? "STOPPABLE" : "NOT_STOPPABLE",
              (s.dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE) ? "PAUSABLE" : "NOT_PAUSABLE",
              (s.dwControlsAccepted & SERVICE_ACCEPT_SHUTDOWN) ? "ACCEPTS_SHUTDOWN" : "IGNORES_SHUTDOWN");
  std::printf("        WIN32_EXIT_CODE    : %lu  (0x%lx)\n", static_cast<unsigned long>(s.dwWin32ExitCode),
              static_cast<unsigned long>(s.dwWin32ExitCode));
  std::printf("        SERVICE_EXIT_CODE  : %lu  (0x%lx)\n", static_cast<unsigned long>(s.dwServiceSpecificExitCode),
              static_cast<unsigned long>(s.dwServiceSpecificExitCode));
  std::printf("        CHECKPOINT         : 0x%lx\n", static_cast<unsigned long>(s.dwCheckPoint));
  std::printf("        WAIT_HINT          : 0x%lx\n", static_cast<unsigned long>(s.dwWaitHint));
}

// "[SC] StartService FAILED 1053:" and the error's text, as sc prints it.
int failed(const char* call) {
  // Taken before any other call, as a later one could replace the error being reported.
  DWORD e = GetLastError();
  // Zeroed so that an error number without a system text prints an empty line rather than leftover
  // bytes.
  char text[512] = {};
  // System texts may contain placeholders such as %1; as no values are passed for them, they must
  // be left unexpanded.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, e, 0, text, sizeof text, nullptr);
  std::printf("[SC] %s FAILED %lu:\n\n%s\n", call, static_cast<unsigned long>(e), text);
  std::fflush(stdout);
  return kExitFailure;
}

using Handle = advapi::UniqueServiceHandle;

}  // namespace

// Every running Win32 service, as `sc query` without a name lists them.
int list_services() {
  Handle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
  if (!manager) return failed("OpenSCManager");
  std::vector<unsigned char> buffer(4096);
  DWORD resume = 0;
  for (;;) {
    DWORD needed = 0, returned = 0;
    auto* entries = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
    const BOOL done = EnumServicesStatusA(manager.get(), SERVICE_WIN32, SERVICE_ACTIVE, entries,
                                          static_cast<DWORD>(buffer.size()), &needed, &returned, &resume);
    if (!done && GetLastError() != ERROR_MORE_DATA) return failed("EnumServicesStatus");
    for (DWORD i = 0; i < returned; ++i)
      print_status(entries[i].lpServiceName, entries[i].ServiceStatus, entries[i].lpDisplayName);
    if (done) return 0;
    if (returned == 0) buffer.resize(buffer.size() + needed);
  }
}

int cmd_sc(const Args& args) {
  if (args.size() == 1 && args[0] == "query") return list_services();
  if (args.size() < 2) throw UsageError("sc needs a command and a service name");
  const std::string& command = args[0];
  const std::string& name = args[1];
  if (command != "query" && command != "start" && command != "stop") throw UsageError("unknown sc command " + command);
  if (command != "start" && args.size() != 2) throw UsageError("sc " + command + " takes one service name");

  Handle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return failed("OpenSCManager");
  Handle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_ALL_ACCESS));
  if (!service) return failed("OpenService");
  SERVICE_STATUS status{};

  if (command == "query") {
    if (!QueryServiceStatus(service.get(), &status)) return failed("QueryService");
  } else if (command == "start") {
    std::vector<const char*> argv;
    for (size_t i = 2; i < args.size(); ++i) argv.push_back(args[i].c_str());
    if (!StartServiceA(service.get(), static_cast<DWORD>(argv.size()), argv.empty() ? nullptr : argv.data()))
      return failed("StartService");
    if (!QueryServiceStatus(service.get(), &status)) return failed("QueryService");
  } else {
    if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) return failed("ControlService");
    if (status.dwCurrentState != SERVICE_STOPPED &&
        !scm::wait_for_state(service.get(), SERVICE_STOPPED, kStopWaitMs, &status)) {
      print_status(name, status);
      return failed("ControlService");
    }
  }
  print_status(name, status);
  return 0;
}

}  // namespace simpc
