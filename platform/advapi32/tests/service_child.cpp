// A sample service program the service tests install in their machines. Its
// command line's first word says how it behaves:
//   normal          start pending, then running once the machine's event
//                   "<service>.gate" is set (when it exists); stops on STOP
//   never-running   reports start pending and nothing more
//   crash-start     ends by a crash while start pending
//   crash-running   runs; crashes on the user control 128
//   stubborn        runs; ignores STOP and SIGTERM
//   spawner         runs with a helper process of its own ("linger") beside it
// Each report it makes, and the account it runs as (its token's SID), go to the machine's "svctest" log.
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <windows.h>
#include <winsvc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "token_user.h"

#include "machine.h"

extern char** environ;

namespace {

std::string g_mode;
SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stop = nullptr;
DWORD g_check_point = 1;

void report(DWORD state, DWORD accepted, DWORD wait_hint = 0) {
  SERVICE_STATUS s{};
  s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  s.dwCurrentState = state;
  s.dwControlsAccepted = accepted;
  s.dwCheckPoint = (state == SERVICE_RUNNING || state == SERVICE_STOPPED) ? 0 : g_check_point++;
  s.dwWaitHint = wait_hint;
  machine::log("svctest", g_mode + " reports state " + std::to_string(state));
  SetServiceStatus(g_status, &s);
}

void WINAPI Handler(DWORD control) {
  if (control == 128 && g_mode == "crash-running") raise(SIGSEGV);
  if (control == SERVICE_CONTROL_STOP && g_mode != "stubborn") {
    report(SERVICE_STOP_PENDING, 0, 3000);
    SetEvent(g_stop);
  }
}

void start_helper() {
  std::string self = "/proc/self/exe";
  char target[4096] = {};
  ssize_t n = readlink(self.c_str(), target, sizeof target - 1);
  if (n <= 0) return;
  char mode[] = "linger";
  char* argv[] = {target, mode, nullptr};
  pid_t pid;
  posix_spawn(&pid, target, nullptr, nullptr, argv, environ);
}

void WINAPI ServiceMain(DWORD argc, LPSTR* argv) {
  g_status = RegisterServiceCtrlHandlerA(argv[0], Handler);
  if (!g_status) return;
  g_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  report(SERVICE_START_PENDING, 0, 3000);
  if (g_mode == "never-running") {
    WaitForSingleObject(g_stop, INFINITE);
    return;
  }
  if (g_mode == "crash-start") raise(SIGSEGV);
  if (HANDLE gate = OpenEventA(SYNCHRONIZE, FALSE, (std::string(argv[0]) + ".gate").c_str())) {
    WaitForSingleObject(gate, INFINITE);
    CloseHandle(gate);
  }
  if (g_mode == "stubborn") signal(SIGTERM, SIG_IGN);
  if (g_mode == "spawner") start_helper();
  machine::log("svctest", g_mode + " " + argv[0] + " runs as " + token_user(GetCurrentProcess()) + " with " +
                              std::to_string(argc) + " argument(s)" +
                              (argc > 1 ? std::string(", the second ") + argv[1] : ""));
  report(SERVICE_RUNNING, SERVICE_ACCEPT_STOP);
  WaitForSingleObject(g_stop, INFINITE);
  report(SERVICE_STOPPED, 0);
}

}  // namespace

int main(int argc, char** argv) {
  g_mode = argc > 1 ? argv[1] : "normal";
  if (g_mode == "linger") {
    signal(SIGTERM, SIG_IGN);
    for (;;) pause();
  }
  char name[] = "SampleService";
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherA(table)) {
    std::fprintf(stderr, "service_child: dispatcher failed: %lu\n", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  return 0;
}
