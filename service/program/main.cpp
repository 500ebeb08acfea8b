// quenalto: the persistence service "Quenalto Persistence Manager".
#include <windows.h>
#include <winsvc.h>

#include <cstdio>

#include "quen/client_protocol.h"
#include "service_program.h"
#include "service_status.h"

namespace {

// Global because the control handler is registered without a context pointer and must reach the
// same status and event as service_main.
quenalto::ServiceStatus g_status;
HANDLE g_stop_event = nullptr;

void WINAPI control_handler(DWORD control) {
  if (control == SERVICE_CONTROL_STOP) {
    // Reported before the event is set; the other way round, the service thread could already have
    // reported stopped and this would follow it.
    g_status.report(SERVICE_STOP_PENDING, NO_ERROR, quenalto::ServiceStatus::kStopWaitMs);
    SetEvent(g_stop_event);
  } else {
    g_status.repeat();
  }
}

void WINAPI service_main(DWORD, LPSTR*) {
  SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerA(quen::SERVICE_NAME, control_handler);
  if (handle == nullptr) return;
  g_status.attach(handle);
  // Start pending accepts no stop, so the handler is not asked to set the event before it exists.
  g_status.report(SERVICE_START_PENDING, NO_ERROR, quenalto::ServiceStatus::kStartWaitMs);
  // Manual reset: once set it stays set, however late the main loop looks at it.
  g_stop_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (g_stop_event == nullptr) {
    g_status.report(SERVICE_STOPPED, GetLastError(), quenalto::ServiceStatus::kStopWaitMs);
    return;
  }
  g_status.report(SERVICE_START_PENDING, NO_ERROR, quenalto::ServiceStatus::kStartWaitMs);
  const quenalto::ServiceProgram::Exit exit = quenalto::ServiceProgram(g_status, g_stop_event).run();
  quenalto::status_text("stopped");
  g_status.report(SERVICE_STOPPED, exit.win32, quenalto::ServiceStatus::kStopWaitMs, exit.specific);
  CloseHandle(g_stop_event);
}

}  // namespace

int main() {
  static char name[] = "Quenalto Persistence Manager";
  const SERVICE_TABLE_ENTRYA table[] = {{name, service_main}, {nullptr, nullptr}};
  // Blocks until the service has stopped; it fails when the program is started by hand.
  if (!StartServiceCtrlDispatcherA(table)) {
    std::fprintf(stderr, "quenalto: runs as a service of the machine only (error %lu)\n",
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  return 0;
}
